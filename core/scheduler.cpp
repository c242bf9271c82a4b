// The scheduler of processes: each frame every live process gets its turn,
// in record order, until it reaches its frame; a process whose frame
// percentage is already 100 or more spends the frame from it instead.
#include "core/core.h"

int clock_now = 0;
mox_hook post_process = nullptr;

namespace {

// A process whose frame percentages never reach 100 would hold the frame
// forever; after this many turns in a row in one frame it sits the frame out.
constexpr int max_turns_in_a_row = 100000;

}  // namespace

void begin_process_frame() {
  for (int p = main_id; p <= last_id; p += record_len)
    if (mem[p + pr::status] == st_killed) remove_process(p);
  for (int p = main_id; p <= last_id; p += record_len) mem[p + pr::executed] = 0;
  scan_resume_id = main_id;
}

namespace {

void run_processes_unguarded() {
  int last = 0, in_a_row = 0;
  for (;;) {
    int p = scan_resume_id;
    while (p <= last_id && !(mem[p + pr::status] == st_alive && mem[p + pr::executed] == 0))
      p += record_len;
    if (p > last_id) break;
    scheduled_id = scan_resume_id = p;
    in_a_row = p == last ? in_a_row + 1 : 0;
    last = p;
    if (mem[p + pr::frame_accum] >= 100) {
      mem[p + pr::frame_accum] -= 100;
      mem[p + pr::executed] = 1;
    } else if (in_a_row >= max_turns_in_a_row) {
      mem[p + pr::executed] = 1;
    } else {
      id = p;
      ip = mem[p + pr::saved_ip];
      restore_stack(p);
      run_process_code();
      id = scheduled_id;
      ip = 0;  // no game code runs until the next turn: an error until then names no source line
      if (post_process) post_process();
    }
  }
}

}  // namespace

void run_processes() {
  begin_watched_frame();
  try {
    run_with_fault_guard(run_processes_unguarded);
  } catch (...) {
    end_watched_frame();
    throw;
  }
  end_watched_frame();
}
