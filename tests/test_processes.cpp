// Processes: creation, frames, functions, percentages, clones, removal,
// the scheduler's order and the process built-ins.
#include "tests/harness.h"

namespace {

// A process that only waits, frame after frame.
const char *idler = R"(
process idler
  param_count 0
il:
  frame
  jump il
)";

// Checks that call_process gives the child its turn, up to its first frame, before the creator's
// next instruction runs, so both kid_ran and after are already 1 after a single frame.
TEST(Processes, NewProcessRunsToItsFirstFrameInsideItsCreatorsTurn) {
  harness::Game g(std::string(R"(
.global kid
.global after
.global kid_ran
process main
  push_const kid
  call_process kidproc
  assign_drop
  push_const2 after, 1
  assign_drop
ml:
  frame
  jump ml
process kidproc
  param_count 0
  push_const2 kid_ran, 1
  assign_drop
cl:
  frame
  jump cl
)"));
  g.frames(1);
  int kid = g.word("kid");
  // The new process takes the record straight after main's, and identifiers are odd: kid & 1 is 1.
  EXPECT_EQ(kid, vm_main_id + vm_record_len);  // the value of the call is the new identifier
  EXPECT_EQ(kid & 1, 1);
  EXPECT_EQ(g.word("after"), 1);
  EXPECT_EQ(g.word("kid_ran"), 1);
  // The executed mark means the scan, when it later reaches the child's record in frame 1, does
  // not give it a second turn.
  EXPECT_EQ(vm_mem[kid + pr::executed], 1);  // counts as executed for this frame
  EXPECT_EQ(vm_mem[kid + pr::parent], vm_main_id);
  EXPECT_EQ(vm_mem[vm_main_id + pr::child], kid);
  // The count holds only main and kid; the root record is left out of it.
  EXPECT_EQ(vm_process_count, 2);
}

// Checks that a function call suspends the caller until the function returns, then delivers the
// value into the caller's pending expression.
TEST(Processes, FunctionPutsItsCallerToSleepAndReturnsItsValueLater) {
  harness::Game g(R"(
.global got
.global sum
process main
  push_const got
  push_const 100
  push_const 5
  call_process f
  add               ; 100 + f(5), computed once f returns
  assign_drop
ml:
  frame
  jump ml
function f
  param_count 1
  param_to_local p
  frame
  push_local p
  add_const 37
  return_value
.private p
)");
  // Frame 1: f reaches its frame and main sleeps; the scan then reaches f
  // again (it is not marked executed), f returns and wakes main, whose
  // record lies before the scan position: main resumes in frame 2.
  g.frames(1);
  EXPECT_EQ(vm_mem[vm_main_id + pr::status], st_alive);
  EXPECT_EQ(g.word("got"), 0);
  // The count is already 1 after the first frame because f returned within it, leaving only main.
  EXPECT_EQ(vm_process_count, 1);
  g.frames(1);
  // 142 is 100 + (5 + 37), added only once main resumes.
  EXPECT_EQ(g.word("got"), 142);
  EXPECT_EQ(vm_process_count, 1);
}

// Checks how the frame_percent argument sets the rate at which a process gets turns.
TEST(Processes, FramePercentRunsTwiceOrEverySecondFrame) {
  harness::Game g(R"(
.global a
.global b
process main
  call_process half
  drop
  call_process twice
  drop
ml:
  frame
  jump ml
process half
  param_count 0
hl:
  push_const a
  post_inc
  drop
  push_const 50
  frame_percent
  jump hl
process twice
  param_count 0
tl:
  push_const b
  post_inc
  drop
  push_const 200
  frame_percent
  jump tl
)");
  // Over 4 frames, half advances 50 per turn and gets two turns per frame (4 × 2 = 8); twice
  // advances 200 and gets a turn every second frame (4 / 2 = 2).
  g.frames(4);
  EXPECT_EQ(g.word("a"), 8);
  EXPECT_EQ(g.word("b"), 2);
}

// Checks that a freed record is reused for the next new process and that the scan order follows
// record position, not age.
TEST(Processes, CreationReusesTheFirstGapAndLowerRecordsRunFirst) {
  harness::Game g(std::string(R"(
.global p[4]
.global order[8]
.global n
process main
  push_const p
  call_process worker
  assign_drop
  push_const p+1
  call_process worker
  assign_drop
  push_const p+2
  call_process worker
  assign_drop
  push_global p+1      ; kill the middle one
  push_const 0
  call_builtin_drop signal
  frame
  push_const p+3       ; next frame: it is gone, its record is free
  call_process worker
  assign_drop
ml:
  frame
  jump ml
process worker
  param_count 0
wl:
  frame
  push_const order     ; order[n++] = id
  push_const n
  post_inc
  index 1
  push_id
  assign_drop
  jump wl
)"));
  g.frames(2);
  game_word *p = &g.word("p");
  // The fourth worker, created in frame 2 after the signal in frame 1 freed the middle record,
  // gets that same identifier back.
  EXPECT_EQ(p[3], p[1]);
  EXPECT_EQ(vm_mem[p[3] + pr::status], st_alive);
  // In frame 3 the three workers run in record order, whatever their age.
  int n0 = g.word("n");
  // In frame 3 each worker appends its identifier once, so n grows by exactly 3, and the
  // identifiers come out ascending even though p[3] is the youngest.
  g.frames(1);
  game_word *order = &g.word("order");
  ASSERT_EQ(g.word("n"), n0 + 3);
  EXPECT_LT(order[n0], order[n0 + 1]);
  EXPECT_LT(order[n0 + 1], order[n0 + 2]);
}

// Checks signal on a process and its subtree, on a type, and on a number that is no process.
TEST(Processes, SignalKillsWakesAndReachesWholeSubtrees) {
  harness::Game g(std::string(R"(
.global a
.global b
.global c
.global r[4]
process main
  push_const a
  call_process parentproc
  assign_drop
  push_const b
  call_process idler
  assign_drop
  push_const r
  push_global a
  push_const 100       ; kill a and its subtree
  call_builtin signal
  assign_drop
  push_const2 idler.type, 1   ; wake every idler by type: brings back the killed ones
  call_builtin_drop signal
  frame
  push_const r+1
  push_const2 999, 0   ; not a process: treated as a type, result 0
  call_builtin signal
  assign_drop
ml:
  frame
  jump ml
process parentproc
  param_count 0
  push_const c
  call_process idler
  assign_drop
pl:
  frame
  jump pl
)") + idler);
  g.frames(1);
  int a = g.word("a"), b = g.word("b"), c = g.word("c");
  // signal returns the identifier it was given.
  EXPECT_EQ(g.word("r"), a);
  EXPECT_EQ(vm_mem[a + pr::status], st_killed);
  EXPECT_EQ(vm_mem[c + pr::status], st_alive);  // killed with its parent, revived by type
  EXPECT_EQ(vm_mem[b + pr::status], st_alive);
  g.frames(1);
  // A killed record is still st_killed in the frame of the signal and becomes st_free by the next
  // frame.
  EXPECT_EQ(vm_mem[a + pr::status], st_free);
  EXPECT_EQ(vm_mem[c + pr::parent], vm_root_id);  // orphans are adopted by the root
  EXPECT_EQ(g.word("r") , a);
  EXPECT_EQ(vm_mem[g.addr("r") + 1], 0);
}

TEST(Processes, SignalToAFreeRecordChangesNothing) {
  harness::Game g(std::string(R"(
.global a
.global r
process main
  push_const a
  call_process idler
  assign_drop
  push_global a
  push_const 0
  call_builtin_drop signal
  frame
  push_const r
  push_global a
  push_const 1
  call_builtin signal
  assign_drop
ml:
  frame
  jump ml
)") + idler);
  // Presetting r to -1 shows that the 0 read later was written by the signal.
  g.word("r") = -1;
  g.frames(2);
  // Signal 1 on the record freed a frame earlier returns 0 and leaves it st_free rather than
  // reviving it.
  EXPECT_EQ(g.word("r"), 0);
  EXPECT_EQ(vm_mem[g.word("a") + pr::status], st_free);
}

// Checks that successive get_id calls for one type walk its processes and return 0 when none are
// left.
TEST(Processes, GetIdReturnsEachLiveOrFrozenProcessOnceThenZero) {
  harness::Game g(std::string(R"(
.global k[4]
.global r[6]
process main
  push_const k
  call_process idler
  assign_drop
  push_const k+1
  call_process idler
  assign_drop
  push_const k+2
  call_process idler
  assign_drop
  push_global k+1
  push_const 2          ; asleep: skipped
  call_builtin_drop signal
  push_global k+2
  push_const 3          ; frozen: found
  call_builtin_drop signal
  push_const r
  push_const idler.type
  call_builtin get_id
  assign_drop
  push_const r+1
  push_const idler.type
  call_builtin get_id
  assign_drop
  push_const r+2
  push_const idler.type
  call_builtin get_id
  assign_drop
  push_const r+3
  push_const main.type  ; another type restarts; the caller itself is never returned
  call_builtin get_id
  assign_drop
ml:
  frame
  jump ml
)") + idler);
  g.frames(1);
  game_word *k = &g.word("k"), *r = &g.word("r");
  EXPECT_EQ(r[0], k[0]);
  // The second call skips the sleeping k[1] and finds the frozen k[2]; the third finds none, and
  // main.type finds none because main is the only one and is the caller.
  EXPECT_EQ(r[1], k[2]);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 0);
}

TEST(Processes, LetMeAloneKillsEveryoneElse) {
  harness::Game g(std::string(R"(
.global k[2]
process main
  push_const k
  call_process idler
  assign_drop
  push_const k+1
  call_process idler
  assign_drop
  call_builtin_drop let_me_alone
ml:
  frame
  jump ml
)") + idler);
  g.frames(1);
  // let_me_alone marks the others killed at once, and they are gone by the next frame, leaving a
  // count of 1.
  EXPECT_EQ(vm_mem[g.word("k") + pr::status], st_killed);
  EXPECT_EQ(vm_mem[vm_main_id + pr::status], st_alive);
  EXPECT_EQ(vm_mem[vm_root_id + pr::status], st_alive);
  g.frames(1);
  EXPECT_EQ(vm_process_count, 1);
}

TEST(Processes, CloneBeyondTheScanRunsInTheSameFrame) {
  harness::Game g(R"(
.global runs
process main
  clone skip
  push_const runs    ; only the clone runs this
  post_inc
  drop
skip:
ml:
  frame
  jump ml
)");
  g.frames(1);
  EXPECT_EQ(vm_process_count, 2);
  EXPECT_EQ(g.word("runs"), 1);
  // The clone takes the record after main, which the scan has not yet reached, so it runs in frame
  // 1 and increments runs once while main jumps to skip.
  int clone = vm_main_id + vm_record_len;
  EXPECT_EQ(vm_mem[clone + pr::parent], vm_main_id);
  EXPECT_EQ(vm_mem[clone + pr::caller], 0);
}

TEST(Processes, TheGameEndsWhenTheLastProcessEnds) {
  harness::Game g(R"(
process main
  frame
  push_const 0
  call_process short
  drop
  end_process
process short
  param_count 1
  param_to_local q
  push_const 7
  return_value
.private q
)");
  // frames returns the number of frames actually run: main ends in frame 2 and short returns at
  // once, so the run stops at 2 of the 10 allowed.
  EXPECT_EQ(g.frames(10), 2);
  EXPECT_EQ(vm_process_count, 0);
}

// A process whose frame percentages never reach 100 sits the rest of the
// frame out after 100,000 turns in a row: the frame ends, the processes
// after it still get their turn, and it gets as many turns next frame.
TEST(Processes, AProcessThatNeverReachesItsFrameSitsOutAfter100000Turns) {
  harness::Game g(R"(
.global turns
.global later_turns
process main
  call_process stuck
  drop
  call_process later
  drop
ml:
  frame
  jump ml
process stuck
  param_count 0
sl:
  push_const turns
  post_inc
  drop
  push_const 0
  frame_percent
  jump sl
process later
  param_count 0
ll:
  push_const later_turns
  post_inc
  drop
  frame
  jump ll
)");
  // Frame 1 is left out because it also covers the creation of both processes; the limit is
  // measured on frames 2 and 3.
  ASSERT_EQ(g.frames(1), 1);
  for (int frame = 2; frame <= 3; frame++) {
    const int turns = g.word("turns"), later = g.word("later_turns");
    ASSERT_EQ(g.frames(1), 1);
    EXPECT_EQ(g.word("turns") - turns, 100000) << "frame " << frame;
    EXPECT_EQ(g.word("later_turns") - later, 1) << "frame " << frame;
  }
}

}  // namespace
