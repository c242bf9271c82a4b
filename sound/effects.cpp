// Sound effects: the 128 sound slots, the channel records, the speed effect
// that the mixer runs on its audio thread, and the sound built-ins.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MOX_RESAMPLE_AVX2 1
#endif

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "resources/resources.h"
#include "sound/sound.h"

channel_record snd_channels[channel_record_count];

namespace {

struct sound_slot {
  uint8_t loaded;    // 1 while the slot holds a sound
  Mix_Chunk *chunk;  // the sound in the mixer's output format
  uint8_t loop;      // 1: the sound repeats
};
sound_slot sound_slots[sound_slot_count];

constexpr auto relaxed = std::memory_order_relaxed;

// Frames of the output format: 16-bit stereo.
constexpr int frame_bytes = 4;

// The mixer's effect for every started channel: the channel's sound read
// at the channel's speed. A sound that does not loop and has ended is left
// to expire at the mixer's next pass: halting the channel here would free
// the effect list the mixer is walking.
void speed_effect(int channel, void *stream, int len, void *) {
  if (channel < 0 || channel >= channel_record_count || len <= 0) return;
  channel_record &r = snd_channels[channel];
  auto *out = static_cast<int16_t *>(stream);
  const int frames = len / frame_bytes;
  std::memset(static_cast<uint8_t *>(stream) + frames * frame_bytes, 0, size_t(len % frame_bytes));
  const int32_t slot = r.sound_no.load(relaxed);
  const Mix_Chunk *chunk = slot >= 0 && slot < sound_slot_count ? sound_slots[slot].chunk : nullptr;
  if (!chunk) {
    std::memset(stream, 0, size_t(len));
    return;
  }
  if (resample_channel(r, reinterpret_cast<const int16_t *>(chunk->abuf), chunk->alen / frame_bytes,
                       sound_slots[slot].loop == 1, out, frames))
    Mix_ExpireChannel(channel, 1);
}

#ifdef MOX_RESAMPLE_AVX2
// The widest speed whose eight output frames always lie within sixteen
// source frames: the last one is at most (255 + 7 * speed) / 256 frames
// after the first. Four frames fit in sixteen up to speed 1195, beyond the
// largest speed.
constexpr uint32_t widest_speed_for_eight = 548;

bool cpu_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

// One group of `group` (8 or 4) output frames at `out` from the sixteen
// frames at `window`, frame i of the group being the one at offsets[i]
// (0..15): both halves of the window go through one lane permutation each,
// and each lane keeps the half that bit 3 of its offset names.
template <int group>
[[gnu::target("avx2"), gnu::always_inline]] inline void copy_frame_group(const int16_t *window, __m256i offsets,
                                                                        int16_t *out) {
  const auto *halves = reinterpret_cast<const __m256i *>(window);
  const __m256i low = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(halves), offsets);
  const __m256i high = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(halves + 1), offsets);
  const __m256 from_high = _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28));
  const __m256i frames =
      _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high), from_high));
  if constexpr (group == 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), frames);
  else
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(frames));
}

// Output frames 0, 1, ... of the speed reading (frame k is frame k * speed
// / 256 of `from`) `group` at a time, while the group lies among the first
// `count` and its sixteen-frame window among the `available` frames of
// `from`. Answers the number of output frames written (a multiple of the
// group).
template <int group>
[[gnu::target("avx2")]] uint64_t resample_groups_avx2(const int16_t *from, uint64_t available, uint32_t speed,
                                                     int16_t *out, uint64_t count) {
  const __m256i lane_steps =
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(speed)));
  const uint32_t group_step = group * speed;  // in 256ths of a frame
  uint64_t k = 0, base = 0;                   // first output frame of the group and its source frame
  uint32_t fraction = 0;                      // k * speed = base * 256 + fraction
  if ((group_step & 255) == 0) {
    // Every group starts on a whole frame: one pattern of offsets for all.
    const __m256i offsets = _mm256_srli_epi32(lane_steps, 8);
    for (; k + group <= count && base + 16 <= available; k += group, base += group_step >> 8)
      copy_frame_group<group>(from + 2 * base, offsets, out + 2 * k);
  } else {
    for (; k + group <= count && base + 16 <= available; k += group) {
      const __m256i offsets = _mm256_srli_epi32(_mm256_add_epi32(lane_steps, _mm256_set1_epi32(int(fraction))), 8);
      copy_frame_group<group>(from + 2 * base, offsets, out + 2 * k);
      fraction += group_step;
      base += fraction >> 8;
      fraction &= 255;
    }
  }
  return k;
}
#endif

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

int fetch_sound_file(char *name, int notfound_error, uint8_t **bytes, size_t *len) {
  if (res_packfile_entries) {
    const int r = read_packfile(name);
    if (r == -2) return game_error(game::error_out_of_memory), 0;
    if (r > 0) {
      *bytes = res_packfile_member, *len = size_t(r);
      res_packfile_member = nullptr;
      return 1;
    }
    if (r != -1) return game_error(game::error_damaged_file), 0;
  }
  FILE *f = mox_open_file(name);
  if (!f) return game_error(notfound_error), -1;
  const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::rewind(f);
  *bytes = size >= 0 ? static_cast<uint8_t *>(std::malloc(size_t(size) + 1)) : nullptr;
  if (!*bytes) {
    std::fclose(f);
    return game_error(game::error_out_of_memory), 0;
  }
  *len = std::fread(*bytes, 1, size_t(size), f);
  std::fclose(f);
  return 1;
}

bool resample_channel(channel_record &record, const int16_t *source, uint32_t source_frames, bool loop,
                      int16_t *out, int out_frames) {
  int32_t freq = record.freq.load(relaxed);
  if (freq > 1024 || freq < 0) record.freq.store(freq = freq < 0 ? 0 : 1024, relaxed);
  const uint32_t speed = uint32_t(freq);  // source frames per output frame, in 256ths
  const uint32_t start = uint32_t(record.pos.load(relaxed)) / 2;
  // Output frame k takes source frame start + k * speed / 256 (the nearest
  // lower one) while that lies inside the sound.
  uint64_t count = 0;
  if (out_frames > 0 && start < source_frames) {
    const uint64_t left = source_frames - start;
    count = speed ? ((left << 8) + speed - 1) / speed : uint64_t(out_frames);
    if (count > uint64_t(out_frames)) count = uint64_t(out_frames);
    const int16_t *from = source + size_t(start) * 2;
    if (speed == 256) {
      std::memcpy(out, from, size_t(count) * 2 * sizeof(int16_t));
    } else {
      uint64_t k = 0;
#ifdef MOX_RESAMPLE_AVX2
      if (snd_resample_in_groups && cpu_has_avx2())
        k = speed <= widest_speed_for_eight ? resample_groups_avx2<8>(from, left, speed, out, count)
                                            : resample_groups_avx2<4>(from, left, speed, out, count);
#endif
      uint64_t at = k * speed;  // position in 256ths of a frame
      for (; k < count; k++, at += speed) std::memcpy(out + 2 * k, from + 2 * (at >> 8), 2 * sizeof(int16_t));
    }
  }
  if (int64_t(count) < out_frames) std::memset(out + 2 * count, 0, size_t(uint64_t(out_frames) - count) * 2 * sizeof(int16_t));
  uint64_t next = start + ((count * speed) >> 8);
  bool ended = false;
  if (next >= source_frames) {
    if (loop) next = 0;
    else ended = true;
  }
  record.pos.store(int32_t(uint32_t(next) * 2), relaxed);
  return ended;
}

int sound_slots_in_use() {
  int n = 0;
  for (const sound_slot &s : sound_slots) n += s.loaded;
  return n;
}

void unload_all_sounds() {
  for (int i = 0; i < sound_slot_count; i++) unload_sound(i);
}

// ---- internal operations ----

int load_sound(const uint8_t *data, size_t length, int loop) {
  int slot = 0;
  while (slot < sound_slot_count && sound_slots[slot].loaded) slot++;
  if (slot == sound_slot_count) return -1;
  pcm_sound pcm;
  const char *why = nullptr;
  if (!read_sound_file(data, length, &pcm, &why)) {
    diagnostic("Mix_LoadWAV: %s\n", why);
    return -1;
  }
  if (pcm.bytes > 0x7fff0000u) return -1;  // more than a WAV image can say
#ifdef __EMSCRIPTEN__
  Mix_Chunk *chunk = mixer_chunk(pcm);
#else
  std::vector<uint8_t> image;
  try {
    image = wav_image(pcm);
  } catch (const std::bad_alloc &) {
    return -1;  // no memory for the work buffer
  }
  Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromMem(image.data(), int(image.size())), 1);
#endif
  const bool empty = chunk && chunk->alen < unsigned(frame_bytes);
  if (empty) {
    // nothing to play: the mixer would spin on an empty looping chunk
    Mix_FreeChunk(chunk);
    chunk = nullptr;
    SDL_SetError("empty sound");
  }
  if (!chunk) {
    diagnostic("Mix_LoadWAV: %s\n", SDL_GetError());
    return -1;
  }
  SDL_LockAudio();
  sound_slots[slot] = {1, chunk, uint8_t(loop)};
  SDL_UnlockAudio();
  return slot;
}

void unload_sound(int slot) {
  if (slot < 0 || slot >= sound_slot_count || !sound_slots[slot].chunk) return;
  SDL_LockAudio();
  // Halted first: freeing the chunk alone stops its channels but leaves
  // their speed effects registered, and the next sound on such a channel
  // would run through two of them.
  for (int channel = 0; channel < channel_record_count; channel++)
    if (snd_channels[channel].sound_no.load(relaxed) == slot && Mix_Playing(channel)) Mix_HaltChannel(channel);
  Mix_FreeChunk(sound_slots[slot].chunk);
  sound_slots[slot] = {};
  SDL_UnlockAudio();
}

int play_sound(int slot, int volume, int freq) {
  if (slot < 0 || slot >= sound_slot_count || !sound_slots[slot].chunk || !snd_audio_open) return -1;
  // The channel starts, gets its record and its effect in one piece: no
  // mixer pass sees it half set up.
  SDL_LockAudio();
  const int loops = -1;  // the speed effect ends the sound
  const int channel = Mix_PlayChannelTimed(-1, sound_slots[slot].chunk, loops, -1);
  if (channel >= 0 && channel < channel_record_count) {
    channel_record &r = snd_channels[channel];
    r.pos.store(0, relaxed);
    r.freq.store(freq, relaxed);
    r.volume.store(volume, relaxed);
    r.sound_no.store(slot, relaxed);
    r.channel.store(channel, relaxed);
    Mix_RegisterEffect(channel, speed_effect, nullptr, nullptr);
    Mix_Volume(channel, volume / 2);
  } else if (channel >= 0) {
    Mix_HaltChannel(channel);  // a channel with no record never plays
  }
  SDL_UnlockAudio();
  return channel < channel_record_count ? channel : -1;
}

// ---- built-ins ----

void run_load_builtin(builtin_arguments<builtin_argument_count_load_pcm> args, int notfound_error,
                      int (*load)(const uint8_t *, size_t, int)) {
  char *name = string_at(args[1]);
  const int loop = args[2];
  args.result(0);
  uint8_t *bytes = nullptr;
  size_t len = 0;
  const int got = fetch_sound_file(name, notfound_error, &bytes, &len);
  vm_eval_stack[vm_sp] = got == 1 ? load(bytes, len, loop) : got;
  std::free(bytes);
}

// load_pcm(name, loop): sound slot or -1
void builtin_load_pcm() {
  BUILTIN_ARGUMENTS(load_pcm);
  run_load_builtin(args, game::error_sound_not_valid, load_sound);
}

// unload_pcm(slot)
void builtin_unload_pcm() {
  BUILTIN_ARGUMENTS(unload_pcm);
  unload_sound(args[1]);
}

// sound(slot, volume, speed): mixer channel or -1
void builtin_sound() {
  BUILTIN_ARGUMENTS(sound);
  const int slot = args[1], volume = clamp(args[2], 0, 511), freq = args[3] < 8 ? 8 : args[3];
  args.result(play_sound(slot, volume, freq));
}

// stop_sound(channel): 0; -1 stops every channel
void builtin_stop_sound() {
  BUILTIN_ARGUMENTS(stop_sound);
  const int channel = args[1];
  if (snd_audio_open && channel >= -1 && channel < channel_record_count && Mix_Playing(channel)) Mix_HaltChannel(channel);
  args.result(0);
}

// change_sound(channel, volume, speed): the speed is taken up at the
// effect's next pass
void builtin_change_sound() {
  BUILTIN_ARGUMENTS(change_sound);
  const int channel = args[1], volume = clamp(args[2], 0, 511), freq = args[3] < 8 ? 8 : args[3];
  args.result(channel);
  if (channel < 0 || channel >= channel_record_count) return;
  snd_channels[channel].freq.store(freq, relaxed);
  if (snd_audio_open) Mix_Volume(channel, volume / 2);
}

// change_channel(channel, volume, panning): no panning on this platform
void builtin_change_channel() {
  BUILTIN_ARGUMENTS(change_channel);
  args.result(args[1]);
}

// is_playing_sound(channel): 1 or 0; with -1 the number of playing channels
void builtin_is_playing_sound() {
  BUILTIN_ARGUMENTS(is_playing_sound);
  const int channel = args[1];
  args.result(snd_audio_open && channel >= -1 && channel < channel_record_count ? Mix_Playing(channel) : 0);
}

// reset_sound(): nothing to reset
void builtin_reset_sound() {
  BUILTIN_ARGUMENTS(reset_sound);
  args.result(0);
}

// set_volume(): the three setup volumes kept within 0..15; there is no
// mixer hardware to hand them to, and the channels keep their volumes
void builtin_set_volume() {
  BUILTIN_ARGUMENTS(set_volume);
  for (int word : {5, 6, 7}) {
    game_word &v = vm_mem[gw::setup + word];
    v = clamp(v, 0, 15);
  }
  args.result(0);
}
