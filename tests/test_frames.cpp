// The frame clock: set_fps, pacing, frame skipping, timers.
#include "tests/harness.h"

namespace {

TEST(Frames, SetFpsLimitsRateAndSkips) {
  harness::Game g(R"(
.global r[3]
process main
  push_const r
  push_const2 2, 20
  call_builtin set_fps
  assign_drop
  push_const r+1
  push_const2 1000, 0
  call_builtin set_fps
  assign_drop
  push_const r+2
  push_const2 50, -3
  call_builtin set_fps
  assign_drop
l:
  frame
  jump l
)");
  vm_mem[vm_main_id + pr::status] = st_alive;
  g.frames(1);
  game_word *r = &g.word("r");
  // set_fps returns the rate it kept: 2 is raised to 4, 1000 is cut to 100, and 50 stays. The last
  // call wins, so a frame lasts 100 / 50 = 2.0 hundredths, and its skip count of -3 ends as 0.
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(r[1], 100);
  EXPECT_EQ(r[2], 50);
  EXPECT_EQ(eng_requested_fps, 50);
  EXPECT_DOUBLE_EQ(eng_frame_length, 2.0);
  EXPECT_EQ(eng_max_skipped_frames, 0);
}

TEST(Frames, LateFramesAreSkippedOnlyWhileAllowed) {
  harness::Game g("process main\nl: frame\n jump l\n");
  eng_unpaced = 0;
  eng_max_skipped_frames = 2;
  eng_frame_length = 4;
  // Each of two late frames is skipped. The due time moves on by one frame length (4) from where
  // it was, not to the clock, so a backlog is worked off one frame at a time.
  for (int k = 0; k < 2; k++) {
    eng_next_frame_due = read_clock() - 50;  // far behind
    double before = eng_next_frame_due;
    frame_start();
    EXPECT_EQ(eng_skip_this_frame, 1);
    EXPECT_EQ(eng_skipped_in_a_row, k + 1);
    EXPECT_DOUBLE_EQ(eng_next_frame_due, before + 4);
  }
  // With eng_max_skipped_frames at 2, this frame runs even though it is late. The count goes back
  // to 0 and the due time is set from the clock, not from the old due time.
  eng_next_frame_due = read_clock() - 50;  // a third late frame: give up catching up
  frame_start();
  EXPECT_EQ(eng_skip_this_frame, 0);
  EXPECT_EQ(eng_skipped_in_a_row, 0);
  EXPECT_GE(eng_next_frame_due, vm_clock_now + 4 - 1);

  eng_max_skipped_frames = 0;  // never skipped: the due time moves to now + one frame
  eng_next_frame_due = read_clock() - 50;
  frame_start();
  EXPECT_EQ(eng_skip_this_frame, 0);
  eng_unpaced = 1;
}

TEST(Frames, PacedFramesNeverRunEarlyAndTimersFollowTheClock) {
  harness::Game g(R"(
process main
  push_const2 50, 0
  call_builtin_drop set_fps
l:
  frame
  jump l
)");
  eng_unpaced = 0;
  int t0 = vm_mem[gw::timers];
  int start = read_clock();
  // The first frame is not waited for. The ten after it need 10 x 2 = 20 hundredths, and the
  // checks below leave 2 hundredths of slack on the clock and 4 on the timers.
  g.frames(11);  // ten frames after the first at 2 hundredths each
  int elapsed = read_clock() - start;
  EXPECT_GE(elapsed, 18);
  EXPECT_GE(vm_mem[gw::timers] - t0, 16);
  EXPECT_EQ(vm_mem[gw::timers + 3], vm_mem[gw::timers]);
  eng_unpaced = 1;
}

}  // namespace
