// Sounds made by a real producer (sox) played by the real program through
// SDL's disk audio driver, which writes the mixed output to a file: the
// speed shows in the length and pitch of what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

// Plays beep.wav once at SPEED and ends the game (printing "ended") once
// is_playing_sound says the channel has stopped.
const char *const play_once = R"(
.equ SPEED = 256
.global s = 0
.global ch = 0
process main
    push_const s
    push_const "beep.wav"
    push_const 0
    call_builtin load_pcm
    assign_drop
    push_const ch
    push_global s
    push_const 256
    push_const SPEED
    call_builtin sound
    assign_drop
wait:
    frame
    push_global ch
    call_builtin is_playing_sound
    jump_false done
    jump wait
done:
    push_const "ended"
    push_const 0
    call_builtin exit
)";

struct Stretch {
  long frames = 0;                              // from the first to the last loud frame
  int left_crossings = 0, right_crossings = 0;  // sign changes inside it
};

// The loud part of 16-bit stereo output.
Stretch loud_stretch(const std::vector<uint8_t> &raw) {
  const auto *v = reinterpret_cast<const int16_t *>(raw.data());
  const long n = long(raw.size() / 4);
  long first = -1, last = -1;
  for (long i = 0; i < n; i++)
    if (std::abs(v[2 * i]) > 2000) {
      if (first < 0) first = i;
      last = i;
    }
  Stretch s;
  if (first < 0) return s;
  s.frames = last - first + 1;
  for (long i = first + 1; i <= last; i++) {
    s.left_crossings += (v[2 * i] < 0) != (v[2 * i - 2] < 0);
    s.right_crossings += (v[2 * i + 1] < 0) != (v[2 * i - 1] < 0);
  }
  return s;
}

// Runs `src` with beep.wav (0.25 s, left 441 Hz, right 882 Hz) through the
// disk audio driver: what the game printed, and the loud stretch it played.
std::pair<std::string, Stretch> play_beep_game(const std::string &src) {
  harness::TempDir dir;
  const std::string sox = "sox -n -r 44100 -c 2 -b 16 '" + dir.file("beep.wav") +
                          "' synth 0.25 sine 441 sine 882 vol 0.5 2>/dev/null";
  if (system(sox.c_str()) != 0) return {"needs sox", {}};
  dir.write("game.img", harness::assemble(src).image);
  harness::Run r = harness::run_program({MOX_BINARY, "game.img"},
                                        {{"SDL_AUDIODRIVER", "disk"},
                                         {"SDL_DISKAUDIOFILE", dir.file("out.raw")},
                                         {"SDL_DISKAUDIODELAY", "5"},
                                         {"MOX_UNPACED", "0"},
                                         {"MOX_FRAMES", "240"}},
                                        dir.path);
  return {r.out, loud_stretch(harness::read_file(dir.file("out.raw")))};
}

TEST(SoundPlayback, SpeedChangesLengthAndPitchAndTheSoundEndsByItself) {
  struct Case {
    int speed;
    long frames;  // expected length of the loud stretch
  };
  for (Case c : {Case{256, 11025}, Case{512, 5513}}) {
    std::string src = play_once;
    src.replace(src.find("SPEED = 256"), 11, "SPEED = " + std::to_string(c.speed));
    const auto [out, s] = play_beep_game(src);
    EXPECT_EQ(out, "ended\n") << c.speed;
    EXPECT_NEAR(s.frames, c.frames, 30) << c.speed;
    // 0.25 s of 441 Hz has about 220 sign changes, whatever the speed
    EXPECT_NEAR(s.left_crossings, 220, 6) << c.speed;
    EXPECT_NEAR(s.right_crossings, 441, 6) << c.speed;
  }
}

// A sound unloaded while it plays takes its channel's speed effect with it:
// the next sound on that channel plays at its own speed, not run through
// two effects at twice its speed.
TEST(SoundPlayback, ASoundUnloadedWhileItPlaysLeavesNoSpeedEffectBehind) {
  std::string src = play_once;
  const std::string first_play = R"(
    push_global s
    push_const 0
    push_const 256
    call_builtin_drop sound
    frame
    push_global s
    call_builtin_drop unload_pcm
    push_const s
    push_const "beep.wav"
    push_const 0
    call_builtin load_pcm
    assign_drop
)";
  // A silent first play, unloaded one frame later, before the one heard.
  src.insert(src.find("    push_const ch\n"), first_play);
  const auto [out, s] = play_beep_game(src);
  EXPECT_EQ(out, "ended\n");
  EXPECT_NEAR(s.frames, 11025, 30);
  EXPECT_NEAR(s.left_crossings, 220, 6);
}

// A song and an effect together, through the player's volume: the whole
// mix is scaled, the song as much as the effect; a bad setting is ignored.
TEST(SoundPlayback, PlayerVolumeScalesTheWholeMix) {
  std::string src = play_once;  // with a song started first
  src.replace(src.find("process main\n"), 13,
              "process main\n    push_const \"song.ogg\"\n    push_const 0\n    call_builtin load_song\n"
              "    call_builtin_drop song\n");
  harness::TempDir dir;
  // effect: left only; song: right only, so each channel shows one source
  ASSERT_EQ(system(("sox -n -r 44100 -c 2 -b 16 '" + dir.file("beep.wav") +
                    "' synth 0.3 sine 441 sine 0 remix 1 0 vol 0.5 2>/dev/null").c_str()),
            0)
      << "needs sox";
  ASSERT_EQ(system(("sox -n -r 44100 -c 2 '" + dir.file("song.ogg") + "' synth 0.6 sine 0 sine 300 vol 0.5 2>/dev/null").c_str()), 0);
  dir.write("game.img", harness::assemble(src).image);
  struct Case {
    const char *setting;  // MOX_VOLUME, null: unset
    double scale;         // of the unset run's peaks
    bool ignored;         // a line says the setting is ignored
  } cases[] = {{nullptr, 1, false}, {"50", 0.5, false}, {"0", 0, false},   {"100", 1, false},
               {"abc", 1, true},    {"150", 1, true},   {"-5", 1, true},   {"50%", 1, true}};
  int full_left = 0, full_right = 0;
  for (const Case &c : cases) {
    std::map<std::string, std::string> env{{"SDL_AUDIODRIVER", "disk"},
                                           {"SDL_DISKAUDIOFILE", dir.file("out.raw")},
                                           {"SDL_DISKAUDIODELAY", "5"},
                                           {"MOX_UNPACED", "0"},
                                           {"MOX_FRAMES", "240"}};
    if (c.setting) env["MOX_VOLUME"] = c.setting;
    harness::Run r = harness::run_program({MOX_BINARY, "game.img"}, env, dir.path);
    const char *name = c.setting ? c.setting : "(unset)";
    EXPECT_EQ(r.status, 0) << name << r.raw;
    EXPECT_EQ(r.out.find("ended\n") != std::string::npos, true) << name << r.out;
    EXPECT_EQ(r.out.find("MOX_VOLUME=") != std::string::npos, c.ignored) << name << r.out;
    const std::vector<uint8_t> raw = harness::read_file(dir.file("out.raw"));
    const auto *v = reinterpret_cast<const int16_t *>(raw.data());
    int left = 0, right = 0;
    for (size_t i = 0; i + 1 < raw.size() / 2; i += 2) {
      left = std::max(left, std::abs(int(v[i])));
      right = std::max(right, std::abs(int(v[i + 1])));
    }
    if (!c.setting) {
      full_left = left, full_right = right;
      ASSERT_GT(full_left, 8000) << "the effect did not play";
      ASSERT_GT(full_right, 4000) << "the song did not play";
    }
    EXPECT_NEAR(left, full_left * c.scale, 2 + full_left / 100) << name;
    EXPECT_NEAR(right, full_right * c.scale, 2 + full_right / 100) << name;
  }
}

TEST(SoundPlayback, MissingFilesAreGameErrors) {
  const char *const src = R"(
process main
    push_const "nothere.wav"
    push_const 0
    call_builtin NAME
    drop
    push_const "ran on"
    push_const 0
    call_builtin exit
)";
  for (auto [builtin, error] : {std::pair{"load_pcm", "Error 128 "}, std::pair{"load_song", "Error 167 "}}) {
    std::string game = src;
    game.replace(game.find("NAME"), 4, builtin);
    harness::Run r = harness::run_game(game);
    EXPECT_EQ(r.status, 26) << builtin;
    EXPECT_NE(r.out.find(error), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ran on"), std::string::npos) << r.out;
  }
}

}  // namespace
