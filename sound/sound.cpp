// Audio start-up and shutdown, and the CD built-ins (there is no CD drive:
// nothing ever plays).
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/builtin_table.h"
#include "core/core.h"
#include "sound/sound.h"

bool audio_open = false;
void (*process_sound)() = nullptr;

namespace {

bool started = false;  // the start-up has run (it runs once)
pid_t audio_owner = 0;  // the process that opened the audio device

// The decoders the mixer found, as one line.
void print_init_flags(int flags) {
  static const char *const names[] = {"FLAC ", "MOD ", "MP3 ", "OGG ", "FLUIDSYNTH "};
  char line[64] = "";
  for (int bit = 0; bit < 5; bit++)
    if (flags & (1 << bit)) std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), "%s", names[bit]);
  diagnostic("%s\n", flags ? line : "None");
}

}  // namespace

void init_sound() {
  if (started) {
    // A second game in the same process: the slots are emptied again.
    if (audio_open) Mix_HaltChannel(-1);
    unload_all_sounds();
    unload_all_songs();
    return;
  }
  started = true;
  const int wanted = MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLUIDSYNTH;
  const int flags = Mix_Init(wanted);
  if ((flags & wanted) != wanted) diagnostic("Mix_Init error: %s\n", SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0)
    std::fprintf(stderr, "Unable to initialize audio: %s\n", SDL_GetError());
  else
    audio_open = true, audio_owner = getpid();
  print_init_flags(flags);
}

void sound_end() {
  if (audio_open && getpid() != audio_owner) {
    // A forked copy of the program: the device and the mixer's lock belong
    // to the parent (whose audio thread this copy does not have).
    audio_open = false, started = false;
    return;
  }
  if (audio_open) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  unload_all_sounds();
  unload_all_songs();
  if (audio_open) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_open = false;
  }
  // No Mix_Quit: this mixer frees its list of sound fonts there without
  // forgetting it, and a later start-up in the same process would read the
  // freed list. The decoders stay loaded until the program ends.
  started = false;
}

// play_cd(track, mode): no drive
void builtin_play_cd() { builtin_return(2, arg(2, 1)); }
// stop_cd(): 0
void builtin_stop_cd() { builtin_return(0, 0); }
// is_playing_cd(): nothing is ever playing
void builtin_is_playing_cd() { builtin_return(0, 0); }
