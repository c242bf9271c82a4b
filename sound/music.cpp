// Songs: the 128 song slots and the music built-ins. One song plays at a
// time, on the mixer's music channel; position and state are not tracked.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "sound/sound.h"

namespace {

struct song_slot {
  uint8_t *data;     // the slot's own copy of the song file, null = slot free
  int32_t loop;      // not 0: the song repeats without end
  int32_t spare;     // unused
  Mix_Music *music;  // the decoded song, streamed from `rw`
  SDL_RWops *rw;     // reader over `data`
};
song_slot song_slots[song_slot_count];

void play_song(int slot) {
  if (slot < 0 || slot >= song_slot_count || !song_slots[slot].data) return;
  Mix_HaltMusic();
  if (song_slots[slot].music) Mix_PlayMusic(song_slots[slot].music, song_slots[slot].loop ? -1 : 0);
}

// What the mixer's own WAV song reader would be handed, which is not safe on
// a damaged file: RIFF/WAVE files and the "FORM" files it takes for AIFF.
bool goes_to_mixers_wav_reader(const uint8_t *bytes, size_t size) {
  return is_wav_image(bytes, size) || (size >= 4 && std::memcmp(bytes, "FORM", 4) == 0);
}

}  // namespace

int load_song(const uint8_t *bytes, size_t size, int loop) {
  // A WAV song reaches the mixer as a plain WAV image rebuilt from what the
  // sound file reader finds in it; a damaged one it cannot read, an empty
  // one and an AIFF file are refused. So does a FLAC song the mixer would
  // not play, decoded here.
  std::vector<uint8_t> decoded, clean;
  pcm_sound pcm;
  bool rebuilt = false;
  if (flac_needs_decoding(bytes, size)) {
    if (!decode_flac(bytes, size, &decoded, &pcm)) return -1;
    rebuilt = true;
  } else if (goes_to_mixers_wav_reader(bytes, size)) {
    const char *why = nullptr;
    if (!is_wav_image(bytes, size) || !read_sound_file(bytes, size, &pcm, &why) || pcm.bytes == 0 ||
        pcm.bytes > 0x7fff0000u)
      return -1;
    rebuilt = true;
  }
  if (rebuilt) {
    try {
      clean = wav_image(pcm);
    } catch (const std::bad_alloc &) {
      return -1;
    }
    bytes = clean.data();
    size = clean.size();
  }
  if (size > 0x7fffffff) return -1;
  // The mixer reads a song while it plays: the slot keeps its own copy.
  auto *data = static_cast<uint8_t *>(std::malloc(size ? size : 1));
  if (!data) return -1;
  std::memcpy(data, bytes, size);
  SDL_RWops *rw = SDL_RWFromMem(data, int(size));
  Mix_Music *music = rw ? Mix_LoadMUS_RW(rw) : nullptr;
  int slot = 0;
  while (slot < song_slot_count && song_slots[slot].data) slot++;
  if (!music || slot == song_slot_count) {
    if (music) Mix_FreeMusic(music);
    if (rw) SDL_FreeRW(rw);
    std::free(data);
    return -1;
  }
  song_slots[slot] = {data, loop, 0, music, rw};
  return slot;
}

void unload_song(int slot) {
  if (slot < 0 || slot >= song_slot_count || !song_slots[slot].data) return;
  song_slot &s = song_slots[slot];
  Mix_FreeMusic(s.music);  // stops it when it plays
  SDL_FreeRW(s.rw);
  std::free(s.data);
  s = {};
}

void unload_all_songs() {
  for (int i = 0; i < song_slot_count; i++) unload_song(i);
}

int songs_loaded() {
  int n = 0;
  for (const song_slot &s : song_slots) n += s.data != nullptr;
  return n;
}

// load_song(name, loop): song slot or -1
void builtin_load_song() {
  BUILTIN_ARGUMENTS(load_song);
  run_load_builtin(args, game::error_song_not_valid, load_song);
}

// unload_song(slot)
void builtin_unload_song() {
  BUILTIN_ARGUMENTS(unload_song);
  unload_song(args[1]);
}

// song(slot): plays it, stopping the song before
void builtin_song() {
  BUILTIN_ARGUMENTS(song);
  play_song(args[1]);
}

// stop_song(): 0
void builtin_stop_song() {
  BUILTIN_ARGUMENTS(stop_song);
  if (snd_audio_open) Mix_HaltMusic();
  args.result(0);
}

// set_song_pos(position): positions are not tracked
void builtin_set_song_pos() {}

// get_song_pos(), get_song_line(), is_playing_song(): not tracked; always 0
void builtin_get_song_pos() {
  BUILTIN_ARGUMENTS(get_song_pos);
  args.result(0);
}
void builtin_get_song_line() {
  BUILTIN_ARGUMENTS(get_song_line);
  args.result(0);
}
void builtin_is_playing_song() {
  BUILTIN_ARGUMENTS(is_playing_song);
  args.result(0);
}
