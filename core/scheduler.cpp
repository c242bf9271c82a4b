// The scheduler of processes: each frame every live process gets its turn,
// in record order, until it reaches its frame; a process whose frame
// percentage is already 100 or more spends the frame from it instead.
#include "core/checks.h"
#include "core/core.h"

int vm_clock_now = 0;
mox_hook vm_post_process = nullptr;

namespace {

// A process whose frame percentages never reach 100 would hold the frame
// forever; after this many turns in a row in one frame it sits the frame out.
constexpr int max_turns_in_a_row = 100000;

}  // namespace

void begin_process_frame() {
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len)
    if (vm_mem[p + pr::status] == st_killed) remove_process(p);
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len) vm_mem[p + pr::executed] = 0;
  vm_scan_resume_id = vm_main_id;
}

namespace {

void run_processes_unguarded() {
  int last = 0, in_a_row = 0;
  for (;;) {
    int p = vm_scan_resume_id;
    while (p <= vm_last_id && !(vm_mem[p + pr::status] == st_alive && vm_mem[p + pr::executed] == 0))
      p += vm_record_len;
    if (p > vm_last_id) break;
    vm_scheduled_id = vm_scan_resume_id = p;
    in_a_row = p == last ? in_a_row + 1 : 0;
    last = p;
    if (vm_mem[p + pr::frame_accum] >= 100) {
      vm_mem[p + pr::frame_accum] -= 100;
      vm_mem[p + pr::executed] = 1;
    } else if (in_a_row >= max_turns_in_a_row) {
      vm_mem[p + pr::executed] = 1;
    } else {
      vm_id = p;
      vm_ip = vm_mem[p + pr::saved_ip];
      restore_stack(p);
      if (vm_turn_begins) [[unlikely]] vm_turn_begins();
      run_process_code();
      vm_id = vm_scheduled_id;
      vm_ip = 0;  // no game code runs until the next turn: an error until then names no source line
      if (vm_post_process) vm_post_process();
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
