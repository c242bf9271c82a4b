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
  mem[id_start + pr::status] = st_alive;
  g.frames(1);
  int *r = &g.word("r");
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(r[1], 100);
  EXPECT_EQ(r[2], 50);
  EXPECT_EQ(dfps, 50);
  EXPECT_DOUBLE_EQ(ireloj, 2.0);
  EXPECT_EQ(max_saltos, 0);
}

TEST(Frames, LateFramesAreSkippedOnlyWhileAllowed) {
  harness::Game g("process main\nl: frame\n jump l\n");
  unpaced = 0;
  max_saltos = 2;
  ireloj = 4;
  for (int k = 0; k < 2; k++) {
    freloj = get_reloj() - 50;  // far behind
    double before = freloj;
    frame_start();
    EXPECT_EQ(saltar_volcado, 1);
    EXPECT_EQ(volcados_saltados, k + 1);
    EXPECT_DOUBLE_EQ(freloj, before + 4);
  }
  freloj = get_reloj() - 50;  // a third late frame: give up catching up
  frame_start();
  EXPECT_EQ(saltar_volcado, 0);
  EXPECT_EQ(volcados_saltados, 0);
  EXPECT_GE(freloj, reloj + 4 - 1);

  max_saltos = 0;  // never skipped: the due time moves to now + one frame
  freloj = get_reloj() - 50;
  frame_start();
  EXPECT_EQ(saltar_volcado, 0);
  unpaced = 1;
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
  unpaced = 0;
  int t0 = mem[gw::timers];
  int start = get_reloj();
  g.frames(11);  // ten frames after the first at 2 hundredths each
  int elapsed = get_reloj() - start;
  EXPECT_GE(elapsed, 18);
  EXPECT_GE(mem[gw::timers] - t0, 16);
  EXPECT_EQ(mem[gw::timers + 3], mem[gw::timers]);
  unpaced = 1;
}

TEST(Frames, ImagesTooLargeOrDamagedStopWithOutOfMemory) {
  auto huge = harness::run_game(".header process_limit = 0x7fffffff\nprocess main\n frame\n");
  EXPECT_EQ(huge.status, 26);
  EXPECT_EQ(huge.out, "Error: Out of memory!\n");

  auto a = harness::assemble("process main\n frame\n");
  a.image.back() ^= 0xff;  // breaks the zlib check value
  harness::TempDir dir;
  dir.write("bad.img", a.image);
  auto r = harness::run_program({MOX_BINARY, dir.file("bad.img")});
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.out, "Error: Out of memory!\n");
}

}  // namespace
