// The speed effect on buffers against hand-computed output, the sound
// file reader on well-formed, truncated and lying WAV images, the sound
// built-ins, and the mute key.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/layout.h"
#include "core/little_endian.h"
#include "input/input.h"
#include "sound/sound.h"
#include "tests/builtins_fixture.h"
#include "tests/harness.h"

namespace {

// A stereo sound of n frames whose left value at frame i is 100 + i and
// whose right value is its negative: any bleed between the channels shows.
std::vector<int16_t> stereo_ramp(int n) {
  std::vector<int16_t> v;
  for (int i = 0; i < n; i++) v.push_back(int16_t(100 + i)), v.push_back(int16_t(-100 - i));
  return v;
}

struct EffectCase {
  const char *what;
  int freq, start_frame;
  bool loop;
  int out_frames;
  std::vector<int> left;  // expected left values; the right ones are their negatives (0: silence)
  int end_frame;          // the record's position afterwards, in frames
  bool ended;
  int freq_after;
};

TEST(SoundEffect, ResamplesWholeFramesAtTheChannelSpeed) {
  const int n = 10;
  const std::vector<int16_t> sound = stereo_ramp(n);
  const EffectCase cases[] = {
      {"natural speed copies frame by frame and fills the whole buffer", 256, 0, false, 4, {100, 101, 102, 103}, 4, false, 256},
      {"natural speed, the end inside the buffer: the rest is silent", 256, 8, false, 4, {108, 109, 0, 0}, 10, true, 256},
      {"a looping sound starts again at the next call", 256, 8, true, 4, {108, 109, 0, 0}, 0, false, 256},
      {"speed 8 holds each frame for 32 output frames", 8, 0, false, 40,
       {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100,
        100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 101, 101, 101, 101, 101, 101, 101, 101},
       1, false, 8},
      {"speed 384 takes the nearest lower frame", 384, 0, false, 8, {100, 101, 103, 104, 106, 107, 109, 0}, 10, true, 384},
      {"speed 1024 takes every fourth frame", 1024, 1, false, 4, {101, 105, 109, 0}, 13, true, 1024},
      {"a speed above 1024 plays at 1024 and is written back", 5000, 0, true, 4, {100, 104, 108, 0}, 0, false, 1024},
      {"a negative speed holds the frame and is written back as 0", -7, 3, false, 3, {103, 103, 103}, 3, false, 0},
      {"a position past the end gives silence", 256, 12, false, 2, {0, 0}, 12, true, 256},
      {"the buffer ends exactly with the sound", 256, 6, false, 4, {106, 107, 108, 109}, 10, true, 256},
  };
  for (const EffectCase &c : cases) {
    channel_record r;
    r.freq = c.freq;
    r.pos = c.start_frame * 2;
    std::vector<int16_t> out(size_t(c.out_frames) * 2, 0x5555);
    const bool ended = resample_channel(r, sound.data(), n, c.loop, out.data(), c.out_frames);
    std::vector<int> left, right_negated;
    for (int k = 0; k < c.out_frames; k++) left.push_back(out[2 * k]), right_negated.push_back(-out[2 * k + 1]);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(right_negated, c.left) << c.what;
    EXPECT_EQ(r.pos.load(), c.end_frame * 2) << c.what;
    EXPECT_EQ(ended, c.ended) << c.what;
    EXPECT_EQ(r.freq.load(), c.freq_after) << c.what;
  }
}

TEST(SoundEffect, SpeedCarriesOverBuffersWithoutTheFraction) {
  // 384 over buffers of 3 frames: 0, 1, 3 then (advance 4) 4, 5, 7.
  const std::vector<int16_t> sound = stereo_ramp(20);
  channel_record r;
  r.freq = 384;
  r.pos = 0;
  int16_t out[6];
  resample_channel(r, sound.data(), 20, false, out, 3);
  EXPECT_EQ(r.pos.load(), 8);
  resample_channel(r, sound.data(), 20, false, out, 3);
  EXPECT_EQ(std::vector<int>({out[0], out[2], out[4]}), std::vector<int>({104, 105, 107}));
}

// The effect read plainly, one output frame at a time with its own bounds
// test: frame k is source frame start + k * speed / 256 while that lies
// inside the sound, silence after it.
struct PlainResult {
  std::vector<int16_t> out;
  uint32_t pos;
  bool ended;
};
PlainResult plain_resample(const std::vector<int16_t> &source, uint32_t pos, int freq, bool loop, int out_frames) {
  const uint64_t speed = uint64_t(freq < 0 ? 0 : freq > 1024 ? 1024 : freq);
  const uint64_t frames = source.size() / 2, start = pos / 2;
  PlainResult r{std::vector<int16_t>(size_t(out_frames) * 2, 0), pos, false};
  uint64_t written = 0;
  for (int k = 0; k < out_frames; k++) {
    const uint64_t at = start + uint64_t(k) * speed / 256;
    if (at >= frames) break;
    r.out[2 * size_t(k)] = source[2 * at], r.out[2 * size_t(k) + 1] = source[2 * at + 1];
    written++;
  }
  uint64_t next = start + written * speed / 256;
  if (start >= frames) next = start;
  if (next >= frames) {
    if (loop) next = 0;
    else r.ended = true;
  }
  r.pos = uint32_t(next * 2);
  return r;
}

TEST(SoundEffect, MatchesThePlainReadingForEverySpeedLengthAndPosition) {
  // Sounds of exactly their length (a read past the end shows under the
  // address sanitizer), played over several buffers in a row so that the
  // position carries over, ends inside a buffer and wraps.
  const int speeds[] = {-3, 0, 8, 99, 100, 255, 256, 257, 300, 383, 384, 385, 511, 512, 513, 547, 548, 549, 640, 777, 1000, 1023, 1024, 4000};
  const uint32_t lengths[] = {1, 2, 7, 16, 17, 33, 100, 1500, 5000};
  const int buffers[] = {1, 3, 8, 15, 16, 17, 64, 1023, 1024};
  // Frames in groups where the processor allows, then frame by frame always
  // (what a processor without those instructions runs).
  for (bool groups : {true, false}) {
    snd_resample_in_groups = groups;
    for (uint32_t length : lengths) {
      std::vector<int16_t> sound(size_t(length) * 2);
      for (size_t i = 0; i < sound.size(); i++) sound[i] = int16_t(i * 40503u + 7);
      for (int freq : speeds)
        for (int frames : buffers)
          for (bool loop : {false, true})
            for (uint32_t start : {0u, length / 3, length - 1, length + 4}) {
              channel_record r;
              r.freq = freq;
              r.pos = int32_t(start * 2);
              uint32_t plain_pos = start * 2;
              for (int call = 0; call < 4; call++) {
                const PlainResult want = plain_resample(sound, plain_pos, freq, loop, frames);
                std::vector<int16_t> out(size_t(frames) * 2 + 2, 0x5555);
                const bool ended = resample_channel(r, sound.data(), length, loop, out.data(), frames);
                const std::string where = std::string(groups ? "" : "frame by frame, ") + "length " +
                                          std::to_string(length) + " speed " + std::to_string(freq) + " buffer " + std::to_string(frames) + " loop " + std::to_string(loop) +
                                          " start " + std::to_string(start) + " call " + std::to_string(call);
                ASSERT_TRUE(std::equal(want.out.begin(), want.out.end(), out.begin())) << where;
                ASSERT_EQ(out[out.size() - 2], 0x5555) << where << ": written past the buffer";
                ASSERT_EQ(uint32_t(r.pos.load()), want.pos) << where;
                ASSERT_EQ(ended, want.ended) << where;
                if (ended) break;
                plain_pos = want.pos;
              }
            }
    }
  }
  snd_resample_in_groups = true;
}

// ---- the sound file reader ----

struct Chunk {
  std::string id;
  std::vector<uint8_t> body;
  int64_t claimed = -1;  // the size written in its header; -1: the true one
};
std::vector<uint8_t> fmt_body(int format, int channels, int rate, int bits) {
  std::vector<uint8_t> b;
  append_le16(b, unsigned(format));
  append_le16(b, unsigned(channels));
  append_le32(b, uint32_t(rate));
  append_le32(b, uint32_t(rate * channels * bits / 8));
  append_le16(b, unsigned(channels * bits / 8));
  append_le16(b, unsigned(bits));
  return b;
}
std::vector<uint8_t> riff(const std::vector<Chunk> &chunks) {
  std::vector<uint8_t> v{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Chunk &c : chunks) {
    v.insert(v.end(), c.id.begin(), c.id.end());
    append_le32(v, uint32_t(c.claimed >= 0 ? c.claimed : int64_t(c.body.size())));
    v.insert(v.end(), c.body.begin(), c.body.end());
  }
  write_le32(v.data() + 4, uint32_t(v.size() - 8));
  return v;
}

TEST(SoundFile, RawBytesAreEightBitMonoPcm) {
  const uint8_t two[] = {0x80, 0xff};
  pcm_sound s;
  const char *why = nullptr;
  ASSERT_TRUE(read_sound_file(two, 2, &s, &why));
  EXPECT_EQ(s.bytes, 2u);
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.rate, 11025);
  EXPECT_EQ(s.bits, 8);
  // "RIFF", 4 bytes, "WAV" and no E is no WAV image: raw too.
  const uint8_t almost[] = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'X'};
  ASSERT_TRUE(read_sound_file(almost, sizeof almost, &s, &why));
  EXPECT_EQ(s.bytes, sizeof almost);
  // The image made for the mixer: the 44-byte header, then the bytes.
  const std::vector<uint8_t> img = wav_image(pcm_sound{1, 11025, 8, two, 2});
  ASSERT_EQ(img.size(), 46u);
  EXPECT_EQ(read_le32(img.data() + 4), 38u);
  EXPECT_EQ(read_le32(img.data() + 24), 11025u);
  EXPECT_EQ(read_le32(img.data() + 40), 2u);
  EXPECT_EQ(img[45], 0xff);
}

struct WavCase {
  const char *what;
  std::vector<uint8_t> file;
  bool ok;       // a playable sound
  size_t bytes;  // of sample data
};
// Well-formed, truncated and lying WAV images.
std::vector<WavCase> wav_cases() {
  const std::vector<uint8_t> frames(12, 7);  // three 16-bit stereo frames
  const auto fmt = fmt_body(1, 2, 22050, 16);
  std::vector<uint8_t> cut_mid_frame = riff({{"fmt ", fmt}, {"data", frames}});
  cut_mid_frame.resize(cut_mid_frame.size() - 3);
  std::vector<uint8_t> fmt_cut = riff({{"fmt ", fmt}});
  fmt_cut.resize(fmt_cut.size() - 4);
  std::vector<WavCase> cases = {
      {"well formed", riff({{"fmt ", fmt}, {"data", frames}}), true, 12},
      {"an odd chunk before the format is skipped with its pad byte",
       riff({{"LIST", {1, 2, 3, 0}, 3}, {"fmt ", fmt}, {"data", frames}}), true, 12},
      {"data claiming more than the file holds is cut", riff({{"fmt ", fmt}, {"data", frames, 1000}}), true, 12},
      {"data claiming 4 GB is cut", riff({{"fmt ", fmt}, {"data", frames, 0xFFFFFFFF}}), true, 12},
      {"data truncated inside a frame keeps whole frames", cut_mid_frame, true, 8},
      {"a format chunk claiming 4 GB hides the data", riff({{"fmt ", fmt, 0xFFFFFFF8}, {"data", frames}}), false, 0},
      {"a format chunk cut short", fmt_cut, false, 0},
      {"no data chunk", riff({{"fmt ", fmt}}), false, 0},
      {"no format chunk", riff({{"data", frames}}), false, 0},
      {"nothing after WAVE", riff({}), false, 0},
      {"compressed samples", riff({{"fmt ", fmt_body(2, 2, 22050, 4)}, {"data", frames}}), false, 0},
      {"no channels", riff({{"fmt ", fmt_body(1, 0, 22050, 16)}, {"data", frames}}), false, 0},
      {"a rate of 0", riff({{"fmt ", fmt_body(1, 1, 0, 16)}, {"data", frames}}), false, 0},
      {"a rate of 4 GHz", riff({{"fmt ", fmt_body(1, 1, -1, 16)}, {"data", frames}}), false, 0},
      {"12-bit samples", riff({{"fmt ", fmt_body(1, 1, 22050, 12)}, {"data", frames}}), false, 0},
  };
  // every truncation of the well-formed image
  const std::vector<uint8_t> whole = riff({{"fmt ", fmt}, {"data", frames}});
  for (size_t len = 12; len < whole.size(); len++)
    cases.push_back({"a truncation", std::vector<uint8_t>(whole.begin(), whole.begin() + long(len)), len >= 44,
                     len >= 44 ? (len - 44) / 4 * 4 : 0});
  return cases;
}

TEST(SoundFile, WavImagesAreReadWithinTheirBytes) {
  for (const WavCase &c : wav_cases()) {
    pcm_sound s;
    const char *why = nullptr;
    const bool ok = read_sound_file(c.file.data(), c.file.size(), &s, &why);
    EXPECT_EQ(ok, c.ok) << c.what << (why ? why : "");
    if (!ok || !c.ok) continue;
    EXPECT_EQ(s.bytes, c.bytes) << c.what;
    EXPECT_EQ(s.channels * 100 + s.bits, 216) << c.what;
    EXPECT_EQ(s.rate, 22050) << c.what;
    EXPECT_GE(s.data, c.file.data()) << c.what;
    EXPECT_LE(s.data + s.bytes, c.file.data() + c.file.size()) << c.what;
  }
}

// ---- the built-ins on a real mixer (SDL's dummy audio driver) ----

class SoundBuiltins : public BuiltinsFileTest {
 protected:
  void SetUp() override {
    BuiltinsFileTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    init_sound();
    ASSERT_TRUE(snd_audio_open);
    write_file("blip.pcm", "\x80\xff");                      // two samples of raw PCM
    write_file("long.pcm", std::string(11025, '\x90'));     // one second
    const std::vector<uint8_t> w = riff({{"fmt ", fmt_body(1, 2, 22050, 16)}, {"data", std::vector<uint8_t>(400, 1)}});
    write_file("tone.wav", std::string(w.begin(), w.end()));
  }
  void TearDown() override {
    sound_end();
    BuiltinsFileTest::TearDown();
  }
  int load(const char *name, int loop) { return call(builtin_load_pcm, {str(name), loop}); }
  // Waits up to a second for the audio thread to make `done` true.
  static bool within_a_second(const std::function<bool()> &done) {
    for (int i = 0; i < 100 && !done(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }
  int playing(int channel) { return call(builtin_is_playing_sound, {channel}); }
};

TEST_F(SoundBuiltins, SoundsTakeTheLowestFreeSlot) {
  EXPECT_EQ(load("blip.pcm", 1), 0);
  EXPECT_EQ(load("tone.wav", 0), 1);
  write_file("empty.pcm", "");
  const std::vector<uint8_t> adpcm = riff({{"fmt ", fmt_body(2, 1, 22050, 4)}, {"data", {1, 2, 3, 4}}});
  write_file("adpcm.wav", std::string(adpcm.begin(), adpcm.end()));
  EXPECT_EQ(load("empty.pcm", 0), -1);
  EXPECT_EQ(load("adpcm.wav", 0), -1);
  EXPECT_EQ(call(builtin_unload_pcm, {0}), 0);
  EXPECT_EQ(call(builtin_unload_pcm, {0}), 0);  // a second time: nothing
  EXPECT_EQ(call(builtin_unload_pcm, {-3}), -3);
  EXPECT_EQ(call(builtin_unload_pcm, {500}), 500);
  EXPECT_EQ(load("blip.pcm", 0), 0);
  for (int slot = 2; slot < 128; slot++) ASSERT_EQ(load("blip.pcm", 0), slot);
  EXPECT_EQ(load("blip.pcm", 0), -1);  // the 129th
  EXPECT_EQ(sound_slots_in_use(), 128);
}

TEST_F(SoundBuiltins, MalformedWavFilesLoadOrFailCleanly) {
  for (const WavCase &c : wav_cases()) {
    write_file("case.wav", std::string(c.file.begin(), c.file.end()));
    const int slot = load("case.wav", 0);
    EXPECT_EQ(slot >= 0, c.ok && c.bytes > 0) << c.what;
    if (slot >= 0) {
      EXPECT_GE(call(builtin_sound, {slot, 256, 700}), 0) << c.what;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    call(builtin_unload_pcm, {slot});
  }
}

TEST_F(SoundBuiltins, ChannelsVolumesAndSpeeds) {
  const int s = load("long.pcm", 1);
  // volume above 511 plays at the mixer's full 128; speed below 8 is 8
  EXPECT_EQ(call(builtin_sound, {s, 600, 0}), 0);
  EXPECT_EQ(snd_channels[0].volume.load(), 511);
  EXPECT_EQ(snd_channels[0].freq.load(), 8);
  EXPECT_EQ(Mix_Volume(0, -1), 128);
  // a negative volume is silence; a speed above 1024 is cut by the effect
  EXPECT_EQ(call(builtin_sound, {s, -5, 5000}), 1);
  EXPECT_EQ(Mix_Volume(1, -1), 0);
  EXPECT_TRUE(within_a_second([] { return snd_channels[1].freq.load() == 1024; }));
  EXPECT_EQ(call(builtin_change_sound, {1, 100, 3}), 1);
  EXPECT_EQ(snd_channels[1].freq.load(), 8);
  EXPECT_EQ(Mix_Volume(1, -1), 50);
  EXPECT_EQ(call(builtin_change_sound, {99, 100, 300}), 99);   // no such channel: nothing
  EXPECT_EQ(call(builtin_change_channel, {1, 900, -4}), 1);
  for (int ch = 2; ch < 8; ch++) EXPECT_EQ(call(builtin_sound, {s, 100, 256}), ch);
  EXPECT_EQ(call(builtin_sound, {s, 100, 256}), -1);  // a ninth
  EXPECT_EQ(call(builtin_sound, {7, 100, 256}), -1);  // an empty slot
  EXPECT_EQ(playing(-1), 8);
  EXPECT_EQ(call(builtin_stop_sound, {3}), 0);
  EXPECT_EQ(playing(3), 0);
  EXPECT_EQ(playing(-1), 7);
  EXPECT_EQ(playing(-9), 0);
  EXPECT_EQ(playing(4000), 0);
  EXPECT_EQ(call(builtin_stop_sound, {-1}), 0);
  EXPECT_EQ(playing(-1), 0);
}

TEST_F(SoundBuiltins, SoundsEndByThemselvesOrWhenUnloaded) {
  const int once = load("blip.pcm", 0), looping = load("long.pcm", 1), also = load("tone.wav", 3);
  const int a = call(builtin_sound, {once, 256, 256});
  const int b = call(builtin_sound, {looping, 256, 1024});
  const int c = call(builtin_sound, {looping, 256, 256});
  const int d = call(builtin_sound, {also, 256, 256});  // loop flag 3: plays once
  EXPECT_TRUE(within_a_second([&] { return playing(a) == 0 && playing(d) == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past b's end at speed 1024
  EXPECT_EQ(playing(b), 1);
  EXPECT_EQ(playing(c), 1);
  call(builtin_unload_pcm, {looping});
  EXPECT_EQ(playing(b) + playing(c), 0);
  EXPECT_EQ(call(builtin_sound, {looping, 256, 256}), -1);
}

TEST_F(SoundBuiltins, VolumesCdAndSongQueriesAnswerWithoutHardware) {
  vm_mem[gw::setup + 5] = 20, vm_mem[gw::setup + 6] = -3, vm_mem[gw::setup + 7] = 9;
  EXPECT_EQ(call(builtin_set_volume, {}), 0);
  EXPECT_EQ(std::vector<int>({vm_mem[gw::setup + 5], vm_mem[gw::setup + 6], vm_mem[gw::setup + 7]}), std::vector<int>({15, 0, 9}));
  EXPECT_EQ(call(builtin_reset_sound, {}), 0);
  EXPECT_EQ(call(builtin_play_cd, {1, 0}), 1);
  EXPECT_EQ(call(builtin_stop_cd, {}), 0);
  EXPECT_EQ(call(builtin_is_playing_cd, {}), 0);
  EXPECT_EQ(call(builtin_set_song_pos, {77}), 77);
  EXPECT_EQ(call(builtin_get_song_pos, {}), 0);
  EXPECT_EQ(call(builtin_get_song_line, {}), 0);
  EXPECT_EQ(call(builtin_is_playing_song, {}), 0);
  EXPECT_EQ(call(builtin_stop_song, {}), 0);
  EXPECT_EQ(call(builtin_song, {5}), 5);  // an empty slot: nothing
  EXPECT_EQ(call(builtin_unload_song, {-2}), -2);
}

// ---- songs ----

// A one-pattern four-channel tracker module ("M.K.") with one square-wave
// sample playing one note: the smallest module the tracker decoder reads.
std::string tracker_module() {
  std::string m(20, '\0');  // title
  for (int i = 0; i < 31; i++) {
    std::string header(30, '\0');
    if (i == 0) header[22] = 0, header[23] = 64, header[25] = 64, header[29] = 1;  // 64 words, volume 64, no repeat
    else header[29] = 1;
    m += header;
  }
  m += '\x01';                // song length
  m += '\x7f';                // restart
  m += std::string(128, '\0');  // order: pattern 0
  m += "M.K.";
  std::string pattern(64 * 4 * 4, '\0');
  pattern[0] = 0x01, pattern[1] = char(0xac), pattern[2] = 0x10;  // sample 1, period 428
  m += pattern;
  for (int i = 0; i < 128; i++) m += char(i % 16 < 8 ? 100 : -100);
  return m;
}

// A format-0 standard MIDI file: one note, a quarter long.
std::string midi_file() {
  const std::string track = std::string("\x00\xc0\x00\x00\x90\x3c\x64\x60\x80\x3c\x40\x00\xff\x2f\x00", 15);
  std::string m = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) + "MTrk";
  m += std::string("\0\0\0", 3) + char(track.size());
  return m + track;
}

TEST_F(SoundBuiltins, SongsFromRealProducersPlayOneAtATime) {
  ASSERT_EQ(system("sox -n -r 44100 -c 2 song.ogg synth 0.4 sine 440 2>/dev/null"), 0) << "needs sox";
  ASSERT_EQ(system("sox -n -r 22050 -c 1 song.flac synth 0.4 sine 440 2>/dev/null"), 0);
  write_file("song.mod", tracker_module());
  write_file("song.mid", midi_file());
  write_file("song.txt", "not a song at all");
  auto load_song_file = [&](const char *name, int loop) { return call(builtin_load_song, {str(name), loop}); };
  const int ogg = load_song_file("song.ogg", 0);
  EXPECT_EQ(ogg, 0);
  EXPECT_EQ(load_song_file("song.ogg", 1), 1);  // the same file again: a slot of its own
  EXPECT_EQ(load_song_file("song.mod", 0), 2);
  EXPECT_EQ(load_song_file("song.flac", 0), 3);
  EXPECT_EQ(load_song_file("song.txt", 0), -1);
  EXPECT_EQ(songs_loaded(), 4);
  for (int slot : {0, 2, 3}) {
    EXPECT_EQ(call(builtin_song, {slot}), slot);
    EXPECT_EQ(Mix_PlayingMusic(), 1) << slot;
  }
  // Played once, a song ends; looping, it goes on; song() switches songs.
  call(builtin_song, {0});
  EXPECT_TRUE(within_a_second([] { return Mix_PlayingMusic() == 0; }));
  call(builtin_song, {1});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  call(builtin_stop_song, {});
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  call(builtin_song, {1});
  call(builtin_unload_song, {1});  // unloading the song that plays stops it
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(songs_loaded(), 3);
  call(builtin_song, {1});  // now empty: nothing
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  // MIDI plays when the mixer finds instruments for it (freepats)
  const int mid = load_song_file("song.mid", 0);
  EXPECT_EQ(mid, 1);
  call(builtin_song, {mid});
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

// The mixer streams 16-bit stereo FLAC only and stops any other kind at its
// first frame, silently (a race a slow machine loses): those are decoded
// whole and play like the rest; what does not decode answers -1.
TEST_F(SoundBuiltins, FlacSongsOfEveryKindPlay) {
  struct flac_case {
    const char *sox_format;
    bool decoded_here;
    int channels;
  };
  const flac_case cases[] = {
      {"-b 16 -c 2", false, 2}, {"-b 16 -c 1", true, 1}, {"-b 24 -c 2", true, 2},
      {"-b 8 -c 1", true, 1},   {"-b 16 -c 4", true, 2},
  };
  for (const flac_case &c : cases) {
    SCOPED_TRACE(c.sox_format);
    const std::string command = std::string("sox -n -r 22050 ") + c.sox_format + " kind.flac synth 1.0 sine 440 2>/dev/null";
    ASSERT_EQ(system(command.c_str()), 0) << "needs sox";
    const std::string text = read_file("kind.flac");
    const std::vector<uint8_t> file(text.begin(), text.end());
    EXPECT_EQ(flac_needs_decoding(file.data(), file.size()), c.decoded_here);
    if (c.decoded_here) {
      std::vector<uint8_t> samples;
      pcm_sound pcm;
      ASSERT_TRUE(decode_flac(file.data(), file.size(), &samples, &pcm));
      EXPECT_EQ(pcm.channels, c.channels);
      EXPECT_EQ(pcm.rate, 22050);
      EXPECT_EQ(pcm.bytes, size_t(22050) * c.channels * 2);
      int peak = 0;  // sox's sine peaks at 0.705 of full scale: every width lands on 16 bits
      for (size_t i = 0; i + 1 < pcm.bytes; i += 2) peak = std::max(peak, int(int16_t(pcm.data[i] | pcm.data[i + 1] << 8)));
      EXPECT_NEAR(peak, 23100, 300);
    }
    const int slot = call(builtin_load_song, {str("kind.flac"), 0});
    ASSERT_GE(slot, 0);
    call(builtin_song, {slot});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    call(builtin_unload_song, {slot});
  }
  // Damaged: the header alone, or frames of noise after it.
  const std::string file = read_file("kind.flac");
  write_file("cut.flac", file.substr(0, 42));
  EXPECT_EQ(call(builtin_load_song, {str("cut.flac"), 0}), -1);
  std::string noise = file.substr(0, 42);
  for (int i = 0; i < 5000; i++) noise += char(i * 7919 >> 3);
  write_file("noise.flac", noise);
  EXPECT_EQ(call(builtin_load_song, {str("noise.flac"), 0}), -1);
}

// WAV songs reach the mixer rebuilt by the sound file reader: a damaged one
// loads as far as it is readable or answers -1, and never crashes or hangs
// the mixer's own WAV reader (which frees twice, faults or loops for ever on
// such files); AIFF files, read by that same reader, are refused.
TEST_F(SoundBuiltins, DamagedWavSongsLoadCleanOrAnswerMinusOne) {
  std::vector<WavCase> cases = wav_cases();
  const std::vector<uint8_t> well_formed = cases[0].file;
  std::vector<uint8_t> aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'};
  cases.push_back({"an AIFF file", aiff, false, 0});
  std::vector<uint8_t> riff_not_wave = well_formed;
  std::memcpy(riff_not_wave.data() + 8, "WAVX", 4);  // not a WAV image: handed to the mixer as it is
  cases.push_back({"RIFF but not WAVE", riff_not_wave, false, 0});
  for (const WavCase &c : cases) {
    write_file("case.wav", std::string(c.file.begin(), c.file.end()));
    const int slot = call(builtin_load_song, {str("case.wav"), 1});
    EXPECT_EQ(slot >= 0, c.ok && c.bytes > 0) << c.what;
    if (slot >= 0) {
      call(builtin_song, {slot});
      EXPECT_EQ(Mix_PlayingMusic(), 1) << c.what;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    call(builtin_unload_song, {slot});
  }
  EXPECT_EQ(songs_loaded(), 0);
}

// The loader's conversion to the mixer's format, for the formats and rates
// a game's WAV files have: byte for byte what the mixer made of the same
// file (odd frame counts show where halving the rate leaves half a frame).
TEST_F(SoundBuiltins, MixerSamplesAreWhatTheMixerLoads) {
  const struct {
    int bits, channels, rate, frames;
  } cases[] = {{8, 1, 11025, 301},  {8, 2, 22050, 100}, {16, 1, 44100, 77}, {16, 2, 44100, 50},
               {16, 2, 8000, 33},   {8, 1, 32000, 40},  {16, 2, 96000, 61}, {16, 1, 192000, 123},
               {8, 2, 48000, 45},   {16, 1, 44150, 9},  {8, 1, 1000, 5}};
  for (const auto &c : cases) {
    std::vector<uint8_t> data(size_t(c.frames * c.channels * c.bits / 8));
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 37 + 11);
    pcm_sound pcm;
    pcm.bits = c.bits, pcm.channels = c.channels, pcm.rate = c.rate, pcm.data = data.data(), pcm.bytes = data.size();
    const std::vector<uint8_t> image = wav_image(pcm);
    Mix_Chunk *chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(image.data(), int(image.size())), 1);
    ASSERT_NE(chunk, nullptr) << c.rate << ": " << SDL_GetError();
    std::vector<int16_t> loaded(chunk->alen / 4 * 2);
    std::memcpy(loaded.data(), chunk->abuf, loaded.size() * 2);
    Mix_FreeChunk(chunk);
    EXPECT_EQ(mixer_samples(pcm), loaded) << c.bits << " bits, " << c.channels << " channels, " << c.rate << " Hz";
  }
}

// MOX_SOUND_HASH over the whole run-time: a game that starts its sound
// twice in its first frame, the second time quieter and at `speed`.
std::string hash_of_two_sounds(int speed, const std::map<std::string, std::string> &more = {}) {
  masm::AsmResult a = harness::assemble(
      ".global beep = 0\nprocess main\n push_const beep\n push_const2 \"beep.wav\", 0\n"
      " call_builtin load_pcm\n assign_drop\n"
      " push_global beep\n push_const2 256, 256\n call_builtin_drop sound\n"
      " push_global beep\n push_const2 128, " + std::to_string(speed) + "\n call_builtin_drop sound\n"
      "l: frame\n jump l\n");
  EXPECT_TRUE(a.ok);
  harness::TempDir dir;
  dir.write("game.img", a.image);
  std::vector<uint8_t> samples(3000);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = uint8_t(96 + (i * 7) % 64 + (i / 300) * 3);
  dir.write("beep.wav", riff({{"fmt ", fmt_body(1, 1, 11025, 8)}, {"data", samples}}));
  std::map<std::string, std::string> env{{"MOX_SOUND_HASH", "4096"}, {"MOX_FRAMES", "3"}};
  for (const auto &[name, value] : more) env[name] = value;
  const harness::Run r = harness::run_program({MOX_BINARY, dir.file("game.img")}, env, dir.path);
  const size_t at = r.raw.find("Sound hash: ");
  return at == std::string::npos ? r.raw : r.raw.substr(at, r.raw.find('\n', at) - at);
}

TEST(SoundHash, TheSameGameHashesAlikeAndTheSpeedAndVolumeShow) {
  const std::string once = hash_of_two_sounds(128);
  ASSERT_EQ(once.size(), std::string("Sound hash: 0x12345678").size()) << once;
  EXPECT_EQ(hash_of_two_sounds(128), once);
  EXPECT_NE(hash_of_two_sounds(256), once);
  EXPECT_NE(hash_of_two_sounds(128, {{"MOX_VOLUME", "50"}}), once);
  EXPECT_NE(hash_of_two_sounds(128, {{"MOX_SOUND_HASH", "4095"}}), once);
}

// Ctrl+Alt+M through SDL's event queue and the frame loop: one switch per
// press, however long the keys are held; a muted mix is silence.
TEST(MuteKey, CtrlAltMSwitchesOncePerPress) {
  harness::Game g("process main\nloop:\n frame\n jump loop\n");
  ASSERT_TRUE(g.ok);
  keyboard_setup();  // the program's own start does this before the game
  snd_muted = false;
  auto key = [](Uint8 type, int mod) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = SDLK_m;
    ev.key.keysym.mod = SDLMod(mod);
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
  };
  const int ctrl_alt = KMOD_LCTRL | KMOD_LALT;
  const int16_t loud[4] = {1000, -1000, 32767, -32768};
  int16_t mix[4];

  key(SDL_KEYDOWN, ctrl_alt);
  g.frames(1);
  EXPECT_TRUE(snd_muted);
  g.frames(3);  // still held
  EXPECT_TRUE(snd_muted);
  std::copy(loud, loud + 4, mix);
  scale_final_mix(mix, 4);
  EXPECT_EQ(std::vector<int16_t>(mix, mix + 4), std::vector<int16_t>(4, 0));

  key(SDL_KEYUP, ctrl_alt);
  key(SDL_KEYDOWN, KMOD_LCTRL);  // M with Ctrl only is the game's
  g.frames(2);
  key(SDL_KEYUP, KMOD_LCTRL);
  g.frames(1);
  EXPECT_TRUE(snd_muted);

  key(SDL_KEYDOWN, ctrl_alt);
  g.frames(1);
  key(SDL_KEYUP, ctrl_alt);
  g.frames(1);
  EXPECT_FALSE(snd_muted);
  std::copy(loud, loud + 4, mix);
  scale_final_mix(mix, 4);
  EXPECT_EQ(std::vector<int16_t>(mix, mix + 4), std::vector<int16_t>(loud, loud + 4));
  std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
}

}  // namespace
