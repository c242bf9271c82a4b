// The animation built-ins as a game uses them, through the loaded image and
// the built-in calls: nothing can be opened, so the usual playing loop
// (start, frame_fli until it answers 0, end) ends at once and the game goes
// on with its stack as it was, however often it plays.
#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

TEST(Animation, PlayingLoopEndsAtOnceAndTheGameGoesOn) {
  harness::Game g(R"(
.global opened = -1
.global frames_shown = 0
.global answers[3] = -1, -1, -1
.global kept = 0
.global plays = 0
.global done = 0
process main
  push_const kept                   ; kept is assigned the 1234 below the calls
  push_const 1234
play:
  push_const plays
  post_inc
  drop
  push_const opened
  push_const "intro.fli"
  push_const 10
  push_const 20
  call_builtin start_fli
  assign_drop
show:
  call_builtin frame_fli
  jump_false shown
  push_const frames_shown
  post_inc
  drop
  frame
  jump show
shown:
  push_const answers
  call_builtin frame_fli
  assign_drop
  push_const answers+1
  call_builtin reset_fli
  assign_drop
  push_const answers+2
  call_builtin end_fli
  assign_drop
  push_global plays
  push_const 3
  cmp_lt
  jump_false over
  jump play
over:
  assign_drop
  push_const done
  push_const 1
  assign_drop
idle:
  frame
  jump idle
)");
  ASSERT_TRUE(g.ok);
  g.frames(5);
  EXPECT_EQ(g.word("done"), 1) << "the game went on past its animations";
  EXPECT_EQ(g.word("plays"), 3);
  EXPECT_EQ(g.word("frames_shown"), 0) << "no animation frame is ever shown";
  EXPECT_EQ(g.word("opened"), 0);
  const game_word *answers = &g.word("answers");
  EXPECT_EQ(answers[0], 0) << "frame_fli after the end";
  EXPECT_EQ(answers[1], 0) << "reset_fli";
  EXPECT_EQ(answers[2], 0) << "end_fli";
  EXPECT_EQ(g.word("kept"), 1234) << "each built-in takes its own arguments and leaves one result";
}

}  // namespace
