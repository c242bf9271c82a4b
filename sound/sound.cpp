// Audio start-up and shutdown, and the CD built-ins (there is no CD drive:
// nothing ever plays).
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "sound/sound.h"

bool snd_audio_open = false;
void (*snd_process_sound)() = nullptr;
std::atomic<int> snd_player_volume{100};
std::atomic<bool> snd_muted{false};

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

// The mixer's pass after every channel and the music: the player's volume.
void final_mix_pass(void *, Uint8 *stream, int len) {
  scale_final_mix(reinterpret_cast<int16_t *>(stream), len / 2);
}

}  // namespace

int parse_player_volume(const char *text) {
  if (!text || !*text) return -1;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return *end == 0 && v >= 0 && v <= 100 ? int(v) : -1;
}

void toggle_mute() {
  const bool now = !snd_muted.load();
  snd_muted.store(now);
  diagnostic("%s\n", now ? "Sound muted" : "Sound on");
}

void scale_final_mix(int16_t *samples, int count) {
  const int volume = snd_muted.load(std::memory_order_relaxed) ? 0 : snd_player_volume.load(std::memory_order_relaxed);
  if (volume >= 100) return;
  for (int i = 0; i < count; i++) samples[i] = int16_t(samples[i] * volume / 100);
}

void init_sound() {
  if (started) {
    // A second game in the same process: the slots are emptied again.
    if (snd_audio_open) Mix_HaltChannel(-1);
    unload_all_sounds();
    unload_all_songs();
    return;
  }
  started = true;
  if (const char *setting = std::getenv("MOX_VOLUME")) {
    const int volume = parse_player_volume(setting);
    if (volume >= 0) snd_player_volume.store(volume);
    else diagnostic("MOX_VOLUME=%s ignored: not a whole number from 0 to 100\n", setting);
  }
  const int wanted = MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLUIDSYNTH;
  const int flags = Mix_Init(wanted);
  if ((flags & wanted) != wanted) diagnostic("Mix_Init error: %s\n", SDL_GetError());
  // Samples in the host's byte order: the mixing code (the resampler of the
  // speed effect, the final volume) reads and writes them as int16_t.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    std::fprintf(stderr, "Unable to initialize audio: %s\n", SDL_GetError());
  } else {
    snd_audio_open = true, audio_owner = getpid();
    Mix_SetPostMix(final_mix_pass, nullptr);
  }
  print_init_flags(flags);
}

void sound_end() {
  if (snd_audio_open && getpid() != audio_owner) {
    // A forked copy of the program: the device and the mixer's lock belong
    // to the parent (whose audio thread this copy does not have).
    snd_audio_open = false, started = false;
    return;
  }
  if (snd_audio_open) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  unload_all_sounds();
  unload_all_songs();
  if (snd_audio_open) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    snd_audio_open = false;
  }
  // No Mix_Quit: this mixer frees its list of sound fonts there without
  // forgetting it, and a later start-up in the same process would read the
  // freed list. The decoders stay loaded until the program ends.
  started = false;
}

// play_cd(track, mode): no drive
void builtin_play_cd() {
  BUILTIN_ARGUMENTS(play_cd);
  args.result(args[1]);
}
// stop_cd(): 0
void builtin_stop_cd() {
  BUILTIN_ARGUMENTS(stop_cd);
  args.result(0);
}
// is_playing_cd(): nothing is ever playing
void builtin_is_playing_cd() {
  BUILTIN_ARGUMENTS(is_playing_cd);
  args.result(0);
}
