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

// The stack index just below the running process's first value (its
// parameters, then what it pushes): at and below it lie its callers'. At
// `frame` the top is back there, and the process's id goes just above.
int64_t stack_base() { return int64_t(vm_mem[vm_id + pr::param_next]) - vm_mem[vm_id + pr::param_count] - 1; }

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
  for (int i = 0; i < num_builtins; i++) {
    if (vm_builtin_routines[i] == checked_builtin) continue;
    unchecked_routines[i] = vm_builtin_routines[i];
    vm_builtin_routines[i] = checked_builtin;
  }
}
