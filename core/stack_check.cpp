// The checking mode (MOX_CHECK=1): every process's evaluation stack is
// held against its own base at `frame` (where anything left on it would be
// thrown away) and before every built-in takes its arguments. Off, it costs
// nothing: it works through hooks set only when it is turned on.
#include <cstdio>
#include <set>
#include <string>

#include "core/builtin_table.h"
#include "core/checks.h"
#include "core/core.h"

namespace {

builtin_routine unchecked_routines[num_builtins];  // the routines the checks stand in front of
std::set<int> reported_at;                         // instructions already reported: each once

int resumed_process = 0;     // the process the scheduler resumed last
int64_t resumed_base = 0;    // its stack's top then

void note_turn() {
  resumed_process = vm_id;
  resumed_base = vm_sp;
}

// The top of the running process's stack as its turn began: for a process
// the scheduler resumed, where its stack was restored to; on the first run,
// right after its call, the top of its parameters (they stay on the stack
// below what it pushes: param_next has passed the last one). At `frame`
// the top must be back there.
int64_t stack_base() {
  return vm_id == resumed_process ? resumed_base : int64_t(vm_mem[vm_id + pr::param_next]) - 1;
}

void report(const std::string &what) {
  if (!reported_at.insert(vm_ip).second) return;
  std::string where = process_location_text();
  if (where.empty()) where = "  in process of type " + std::to_string(vm_mem[vm_id + pr::process_type]) + " (id " + std::to_string(vm_id) + ")";
  std::fprintf(stderr, "Stack check: %s\n%s\n", what.c_str(), where.c_str());
}

std::string values(int64_t n) { return std::to_string(n) + (n == 1 || n == -1 ? " value" : " values"); }

void check_at_frame() {
  if (!valid_record(vm_id)) return;
  const int64_t depth = int64_t(vm_sp) - stack_base();
  if (depth > 0) report(values(depth) + " left on the stack at frame (thrown away there)");
  if (depth < 0) report("the stack is " + values(-depth) + " below the process's base at frame");
}

void checked_builtin() {
  const int n = vm_current_builtin;
  const int count = builtin_argument_counts[n];
  if (count >= 0 && valid_record(vm_id) && int64_t(vm_sp) - count < stack_base())
    report(std::string(fname[n]) + " takes " + values(count) + " but the process has " +
           values(int64_t(vm_sp) - stack_base()) + " on its stack");
  unchecked_routines[n]();
}

}  // namespace

void start_stack_checks() {
  vm_frame_check = check_at_frame;
  vm_turn_begins = note_turn;
  for (int i = 0; i < num_builtins; i++) {
    if (vm_builtin_routines[i] == checked_builtin) continue;
    unchecked_routines[i] = vm_builtin_routines[i];
    vm_builtin_routines[i] = checked_builtin;
  }
}
