// The example game Meteors, played headless through an input script: the
// same seed and script reach the same score every run, Esc ends the game
// with status 0, and the best score is saved and only replaced by a better
// one.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/harness.h"

namespace {

// The game's directory as the build made it, copied so that the saved high
// score lands in a scratch directory.
void copy_game(const harness::TempDir &dir) {
  for (const char *f : {"meteors.img", "meteors.fpg", "shot.wav", "boom.wav", "tune.mod"})
    dir.write(f, harness::read_file(std::string(MOX_BUILD_DIR "/examples/meteors/") + f));
}

harness::Run play(const harness::TempDir &dir, const std::string &script) {
  return harness::run_program({MOX_BINARY, "meteors.img"},
                              {{"MOX_SEED", "1"}, {"MOX_INPUT", script}, {"MOX_FRAMES", "2000"}, {"MOX_QUIET", "1"}},
                              dir.path);
}

int32_t saved_high_score(const harness::TempDir &dir) {
  std::vector<uint8_t> f = harness::read_file(dir.file("meteors.hi"));
  EXPECT_EQ(f.size(), 4u) << "one word";
  return f.size() == 4 ? int32_t(read_le32(f.data())) : -1;
}

TEST(ExampleGame, ScriptedGameReachesItsScoreAndKeepsTheBest) {
  harness::TempDir dir;
  copy_game(dir);
  ASSERT_GT(harness::read_file(dir.file("meteors.img")).size(), 0u) << "the build makes build/examples/meteors";

  // The committed game's first 130 frames: three rocks shot, then Esc in
  // play saves the score and quits.
  std::ofstream(dir.file("short.txt")) << "5 tap space\n10 press space\n12 press left\n40 release left\n"
                                          "41 press right\n100 release right\n101 press left\n130 press esc\n";
  harness::Run r = play(dir, dir.file("short.txt"));
  EXPECT_EQ(r.status, 0) << r.raw;
  EXPECT_EQ(saved_high_score(dir), 30);

  // The whole committed game: nine rocks, a better score replaces it.
  r = play(dir, MOX_SOURCE_DIR "/examples/meteors/play.txt");
  EXPECT_EQ(r.status, 0) << r.raw;
  EXPECT_EQ(saved_high_score(dir), 90);

  // A worse game, or a quit from the title, leaves it alone.
  std::ofstream(dir.file("title.txt")) << "3 tap esc\n";
  for (const char *script : {"short.txt", "title.txt"}) {
    r = play(dir, dir.file(script));
    EXPECT_EQ(r.status, 0) << script << "\n" << r.raw;
    EXPECT_EQ(saved_high_score(dir), 90) << script;
  }
}

}  // namespace
