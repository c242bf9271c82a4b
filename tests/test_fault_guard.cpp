// The interpreter's fault guard: a stray access inside the image space stops
// the game each time it happens, and a running game makes no system call
// of its own per frame.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/program_exit.h"
#include "tests/harness.h"

namespace {

struct game_ended {};
[[noreturn]] void throwing_hook() { throw game_ended{}; }

bool fault_signals_blocked() {
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, SIGSEGV) || sigismember(&now, SIGBUS);
}

// The fuzz targets leave the fatal end by throwing and go on with the next
// game: every fault must come back to the guard, so the signal it arrived
// with must not stay blocked.
TEST(FaultGuard, EachOfRepeatedFaultsStopsItsGame) {
  vm_fatal_hook = throwing_hook;
  for (int round = 0; round < 3; round++) {
    harness::Game g("process main\n frame\n push_global 0x7fffffff\n frame\n");
    ASSERT_TRUE(g.ok);
    bool ended = false;
    testing::internal::CaptureStdout();
    try {
      g.frames(3);
    } catch (const game_ended &) {
      ended = true;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ended) << "round " << round;
    EXPECT_NE(out.find("Error: Invalid memory access!"), std::string::npos) << "round " << round << ": " << out;
    EXPECT_FALSE(fault_signals_blocked()) << "round " << round;
  }
  vm_fatal_hook = nullptr;
}

// System calls of a headless, unpaced run of `frames` frames, counted by
// strace; -1 when strace is missing or may not trace.
long system_calls(const std::string &dir, int frames) {
  const std::string counts = dir + "/calls" + std::to_string(frames) + ".txt";
  harness::Run r = harness::run_program({"strace", "-f", "-c", "-o", counts, MOX_BINARY, "game.img"},
                                        {{"MOX_FRAMES", std::to_string(frames)}, {"MOX_QUIET", "1"}}, dir);
  std::ifstream in(counts);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find(" total") != std::string::npos) last = line;
  if (r.status == 127 || last.empty()) return -1;
  // "100.00    0.000123           1       456        12 total": calls is the
  // fourth column.
  std::istringstream fields(last);
  std::string pct, seconds, per_call;
  long calls = -1;
  fields >> pct >> seconds >> per_call >> calls;
  return calls;
}

// The frame loop, two processes' turns under the fault guard and the
// (dummy) presentation, 1000 times: the difference to one
// frame must be far below one call a frame.
TEST(FaultGuard, NoSystemCallPerFrame) {
  harness::TempDir dir;
  masm::AsmResult a = harness::assemble(
"process main\n push_const 4\n call_process ship\n drop\nloop:\n frame\n jump loop\n"
                                        "process ship(speed)\nturn:\n frame\n jump turn\n");
  ASSERT_TRUE(a.ok) << a.error;
  dir.write("game.img", a.image);
  const long one = system_calls(dir.path, 1);
  if (one < 0) GTEST_SKIP() << "strace is missing or may not trace here";
  const long many = system_calls(dir.path, 1001);
  ASSERT_GT(many, 0);
  EXPECT_LT(many - one, 100) << "1001 frames: " << many << " system calls, 1 frame: " << one;
}

}  // namespace
