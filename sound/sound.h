// Sound effects, channels, music and CD audio. SDL_mixer is used only here.
// Depends on the core and on resources (sounds and songs are looked up as
// files and packfile members).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/builtin_arguments.h"

// ---- start-up and shutdown (sound.cpp) ----
void init_sound();    // mark sound and song slots empty, start sound and CD (init step 25)
// Stop every channel and the music, free every sound and song, close the
// audio device (shutdown and the game's exit). Safe to call again.
void sound_end();
extern bool snd_audio_open;      // the mixer's audio device is open
extern void (*snd_process_sound)();  // plug-in hook point of the sound subsystem; null unless a plug-in has it

// ---- the player's volume over the final mix (sound.cpp) ----
// Percent of the final mix (effects and music, after the game's own
// volumes) that reaches the device: MOX_VOLUME, 0..100, read at start-up.
extern std::atomic<int> snd_player_volume;
extern std::atomic<bool> snd_muted;  // Ctrl+Alt+M: nothing reaches the device
// The player's volume from a MOX_VOLUME text: 0..100, or -1 when the text
// is not a whole number in that range (and is then ignored).
int parse_player_volume(const char *text);
void toggle_mute();  // mute or unmute, with a diagnostic line saying which
// Scales `count` 16-bit samples of the final mix by the player's volume
// (silence when muted); runs on the audio thread after the mixer's pass.
void scale_final_mix(int16_t *samples, int count);
// MOX_SOUND_HASH=N, read at start-up: N stereo frames of the final mix (after
// the player's volume), from its first frame that is not silence, are hashed
// (32-bit FNV-1a over the samples as little-endian 16-bit values) and
// "Sound hash: 0x........" is printed once they are all in. Runs on the
// audio thread with the mix's `count` samples.
void capture_final_mix(const int16_t *samples, int count);

// ---- sound effects and channels (effects.cpp) ----
constexpr int sound_slot_count = 128;    // sound slots 0..127
constexpr int channel_record_count = 64;  // channel records, indexed by mixer channel
// A playing channel's state, shared with the speed effect on the audio
// thread: each word is atomic (relaxed loads and stores, one aligned 32-bit
// word each, as before).
struct channel_record {
  std::atomic<int32_t> freq;      // speed, 256 natural; the effect keeps it within 0..1024
  std::atomic<int32_t> volume;    // game volume 0..511
  std::atomic<int32_t> channel;   // mixer channel number (the record's index)
  std::atomic<int32_t> sound_no;  // sound slot being played
  std::atomic<int32_t> pos;       // read position in 16-bit values, always at a frame start
};
extern channel_record snd_channels[channel_record_count];

// Speed resampling of one stereo 16-bit stream, whole frames at a time:
// fills out_frames frames of `out` from the sound `source` (source_frames
// frames) starting at the record's position, at its speed (nearest lower
// source frame), zeroes what is left of `out` when the sound ends in it, and
// moves the position on (back to 0 at the end when `loop`). True when a
// sound that does not loop has reached its end.
bool resample_channel(channel_record &record, const int16_t *source, uint32_t source_frames, bool loop,
                      int16_t *out, int out_frames);
// resample_channel takes frames eight (or four) at a time with vector
// instructions where the processor has them; false: frame by frame always.
inline bool snd_resample_in_groups = true;
int sound_slots_in_use();  // loaded sound slots
// A sound file's bytes as a new sound: the lowest free slot, or -1 (no free
// slot, not a playable sound, no audio).
int load_sound(const uint8_t *data, size_t length, int loop);
void unload_sound(int slot);  // free the slot's sound, stopping its channels; any slot number
void unload_all_sounds();
// Start the slot's sound on the first free mixer channel: the channel, or -1.
int play_sound(int slot, int volume, int freq);
// The whole file `name` from the packfile or disk for a loader: 1 with
// *bytes (malloc'd, the caller's) and *len; otherwise the loader's result
// after the error reported: -1 when no file opens (error notfound_error),
// 0 when memory ran out (100) or the packfile member is bad (200).
int fetch_sound_file(char *name, int notfound_error, uint8_t **bytes, size_t *len);
// The body of load_pcm and load_song (name, loop): the file fetched and
// handed to `load`, whose answer is the result.
void run_load_builtin(builtin_arguments<builtin_argument_count_load_pcm> args, int notfound_error,
                      int (*load)(const uint8_t *bytes, size_t len, int loop));

// ---- songs (music.cpp) ----
constexpr int song_slot_count = 128;  // song slots 0..127
int load_song(const uint8_t *bytes, size_t size, int loop);  // a new song slot, or -1
void unload_song(int slot);  // free the slot's song (stopping it when it plays); any slot number
void unload_all_songs();
int songs_loaded();  // song slots in use

// ---- WAV images (wav_image.cpp) ----
// The sample format and data of a sound file.
struct pcm_sound {
  int channels = 1;        // 1 or 2
  int rate = 11025;        // samples per second
  int bits = 8;            // 8 (unsigned) or 16 (signed)
  const uint8_t *data = nullptr;
  size_t bytes = 0;        // whole sample frames only
};
// Bytes 0..3 "RIFF" and 8..11 "WAVE".
bool is_wav_image(const uint8_t *file, size_t len);
// Reads a file as a sound: a WAV image is walked chunk by chunk within len
// (uncompressed PCM, 8 or 16 bits, mono or stereo; lying chunk sizes are cut
// to what the file holds); any other file is raw unsigned 8-bit mono PCM at
// 11025 Hz. False, with the reason in *why, when a WAV image holds no
// playable sound.
bool read_sound_file(const uint8_t *file, size_t len, pcm_sound *out, const char **why);
// A plain 44-byte-header WAV image of the sound.
std::vector<uint8_t> wav_image(const pcm_sound &s);
// The sound's samples as the mixer holds them, 44100 Hz 16-bit stereo,
// converted as the native mixer's loader converts a WAV image: 8-bit
// samples moved to the high byte, mono doubled, the rate doubled (or
// halved) while that keeps it at or under (over) 44100 Hz, any remaining
// difference of rate left as it is. Whole frames only.
std::vector<int16_t> mixer_samples(const pcm_sound &s);

#ifdef __EMSCRIPTEN__
// ---- the browser build's mixer of sound effects (mixer_web.cpp) ----
// The chunk functions of the mixer's interface, mixing in the browser's
// audio callback as the native mixer does; songs stay with the browser.
struct Mix_Chunk;
Mix_Chunk *mixer_chunk(const pcm_sound &s);  // a new chunk of the sound's mixer samples, or null
int open_effect_mixer();                     // after Mix_OpenAudio: 0, or -1 with SDL's error
#endif

// ---- FLAC songs the mixer cannot stream (flac_song.cpp) ----
// True for a FLAC file the mixer's reader would stop at once (it streams
// 16-bit stereo files that state their length, and nothing else).
bool flac_needs_decoding(const uint8_t *bytes, size_t size);
// Decodes a whole FLAC file into 16-bit PCM in *pcm_bytes (the front two
// channels of a larger file; damaged frames skipped) described by *pcm.
// False when nothing decodes, the format changes midway or the PCM would
// pass 256 MiB.
bool decode_flac(const uint8_t *bytes, size_t size, std::vector<uint8_t> *pcm_bytes, pcm_sound *pcm);
