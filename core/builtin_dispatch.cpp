// Built-in dispatch and the built-ins that act on processes and on the
// run-time itself.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"

namespace {

bool is_process_id(int t) { return (t & 1) && valid_record(t) && vm_mem[t] == t; }

// Gives status st to p and to all its descendants (explicit stack, bounded
// so damaged links cannot loop forever).
void signal_tree(int p, int st) {
  std::vector<int> todo{p};
  int64_t budget = int64_t(vm_process_count) + 2;
  while (!todo.empty() && budget-- > 0) {
    int q = todo.back();
    todo.pop_back();
    if (!valid_link(q)) continue;
    vm_mem[q + pr::status] = st;
    for (int c = vm_mem[q + pr::child]; valid_link(c) && budget-- > 0; c = vm_mem[c + pr::older]) todo.push_back(c);
  }
}

}  // namespace

builtin_routine vm_builtin_routines[num_builtins];
mox_fn vm_plugin_functions[max_plugin_functions];
int vm_plugin_function_count = 0;
void (*vm_plugin_load_operation)(const char *name) = nullptr;

void run_builtin() {
  int n = vm_mem[vm_ip] & 0xff;
  vm_ip++;
  if (n >= num_builtins) return;
  vm_current_builtin = n;
  vm_builtin_routines[n]();
}

void builtin_not_available() {
  printf("Error: the built-in %s (%d) is not available in this run-time yet\n", fname[vm_current_builtin], vm_current_builtin);
  mox_fatal_end();
}

// signal(target, s): s 0 kill, 1 wake, 2 sleep, 3 freeze; +100 with descendants
void builtin_signal() {
  BUILTIN_ARGUMENTS(signal);
  int target = args[1], s = args[2];
  const bool whole_tree = s >= game::signal_kill_tree;
  // signals 0..3 give statuses 1..4 (killed, alive, sleeping, frozen)
  int st = whole_tree ? s - game::signal_kill_tree + st_killed : s + st_killed;
  if (is_process_id(target)) {
    if (vm_mem[target + pr::status] == st_free) {
      args.result(0);
      return;
    }
    if (whole_tree) signal_tree(target, st);
    else vm_mem[target + pr::status] = st;
    args.result(target);
    return;
  }
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len) {
    if (vm_mem[p + pr::status] != st_free && vm_mem[p + pr::process_type] == target) {
      if (whole_tree) signal_tree(p, st);
      else vm_mem[p + pr::status] = st;
    }
  }
  args.result(0);
}

// get_id(type) -> the next live process of that type, or 0
void builtin_get_id() {
  BUILTIN_ARGUMENTS(get_id);
  int type = args[1];
  int from;
  const int32_t neg = int32_t(0u - uint32_t(type));
  if (vm_mem[vm_id + pr::scan_cursor] == 0 || vm_mem[vm_id + pr::scan_type] != neg) {
    vm_mem[vm_id + pr::scan_type] = neg;
    from = vm_root_id;
  } else {
    from = vm_mem[vm_id + pr::scan_cursor];
    if (from > vm_last_id) {
      args.result(0);
      return;
    }
    // a cursor the game changed must still land on a record
    if (from < vm_root_id || (from - vm_root_id) % vm_record_len) from = vm_root_id;
  }
  for (int p = from; p <= vm_last_id; p += vm_record_len) {
    int st = vm_mem[p + pr::status];
    if (p != vm_id && vm_mem[p + pr::process_type] == type && (st == st_alive || st == st_frozen)) {
      vm_mem[vm_id + pr::scan_cursor] = p + vm_record_len;
      args.result(p);
      return;
    }
  }
  vm_mem[vm_id + pr::scan_cursor] = vm_last_id + vm_record_len;
  args.result(0);
}

// let_me_alone() -> 0; kills every other process
void builtin_let_me_alone() {
  BUILTIN_ARGUMENTS(let_me_alone);
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len)
    if (p != vm_id && vm_mem[p + pr::status] != st_free) vm_mem[p + pr::status] = st_killed;
  args.result(0);
}

// system(command): not offered; the result is the argument
void builtin_system() { printf("system call not implemented yet\n"); }

