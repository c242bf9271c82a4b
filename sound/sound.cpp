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

// The mixer's pass after every channel and the music: the player's
// volume, then the capture.
void final_mix_pass(void *, Uint8 *stream, int len) {
  scale_final_mix(reinterpret_cast<int16_t *>(stream), len / 2);
  capture_final_mix(reinterpret_cast<const int16_t *>(stream), len / 2);
}

// MOX_SOUND_HASH: the frames still to hash (0: none or done), whether the
// mix has left silence, and the hash so far. Only the audio thread writes
// them once the game runs.
std::atomic<long> hash_frames_left{0};
long hash_frames_wanted = 0;
std::atomic<bool> hash_started{false};
uint32_t mix_hash = 2166136261u;

// Waits up to two seconds for a capture that has begun (or has sounds
// playing that will begin it) to be complete, so that a short run still
// prints its hash; says how far an incomplete one got.
void finish_capture() {
  if (hash_frames_left.load() == 0) return;
#ifndef __EMSCRIPTEN__  // the browser's audio runs between frames only: no use waiting there
  for (int i = 0; i < 200 && hash_frames_left.load() > 0 && (hash_started || Mix_Playing(-1) > 0); i++) SDL_Delay(10);
#endif
  SDL_LockAudio();
  const long left = hash_frames_left.exchange(0);
  SDL_UnlockAudio();
  if (left > 0) {
    std::printf("Sound hash: incomplete, %ld of %ld frames\n", hash_frames_wanted - left, hash_frames_wanted);
    std::fflush(stdout);
  }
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

void capture_final_mix(const int16_t *samples, int count) {
  long left = hash_frames_left.load(std::memory_order_relaxed);
  if (left <= 0) return;
  for (int i = 0; i + 1 < count && left > 0; i += 2) {
    if (!hash_started && samples[i] == 0 && samples[i + 1] == 0) continue;
    hash_started = true;
    for (int k = 0; k < 2; k++) {
      const uint16_t v = uint16_t(samples[i + k]);
      mix_hash = (mix_hash ^ (v & 0xffu)) * 16777619u;
      mix_hash = (mix_hash ^ (v >> 8)) * 16777619u;
    }
    left--;
  }
  if (left == 0) {
    std::printf("Sound hash: 0x%08x\n", unsigned(mix_hash));
    std::fflush(stdout);
  }
  hash_frames_left.store(left, std::memory_order_relaxed);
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
  if (const char *setting = std::getenv("MOX_SOUND_HASH")) {
    char *end = nullptr;
    const long frames = std::strtol(setting, &end, 10);
    if (*setting && *end == 0 && frames > 0 && frames <= 100000000) {
      hash_frames_wanted = frames, hash_started = false, mix_hash = 2166136261u;
      hash_frames_left.store(frames);
    } else {
      diagnostic("MOX_SOUND_HASH=%s ignored: not a number of frames from 1 to 100000000\n", setting);
    }
  }
  const int wanted = MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLUIDSYNTH;
  const int flags = Mix_Init(wanted);
  if ((flags & wanted) != wanted) diagnostic("Mix_Init error: %s\n", SDL_GetError());
  // Samples in the host's byte order: the mixing code (the resampler of the
  // speed effect, the final volume) reads and writes them as int16_t.
  bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
#ifdef __EMSCRIPTEN__
  // The browser's mixer plays the songs; the sound effects have their own.
  opened = opened && open_effect_mixer() == 0;
#endif
  if (!opened) {
    std::fprintf(stderr, "Unable to initialize audio: %s\n", SDL_GetError());
  } else {
    snd_audio_open = true, audio_owner = getpid();
    Mix_SetPostMix(final_mix_pass, nullptr);
  }
  print_init_flags(flags);
}

void sound_end() {
  if (snd_audio_open && getpid() == audio_owner) finish_capture();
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
