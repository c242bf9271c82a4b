// Built-in dispatch and the built-ins that act on processes and on the
// run-time itself.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/graphics.h"
#include "input/input.h"
#include "plugins/dll.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

namespace {

using routine_t = void (*)();
constexpr routine_t builtin_routines[num_builtins] = {
#define MOX_BUILTIN_PTR(n, name, routine) &bif::routine,
    BUILTINS(MOX_BUILTIN_PTR)
#undef MOX_BUILTIN_PTR
};

bool is_process_id(int t) { return (t & 1) && valid_record(t) && mem[t] == t; }

// Gives status st to p and to all its descendants (explicit stack, bounded
// so damaged links cannot loop forever).
void signal_tree(int p, int st) {
  std::vector<int> todo{p};
  int64_t budget = int64_t(procesos) + 2;
  while (!todo.empty() && budget-- > 0) {
    int q = todo.back();
    todo.pop_back();
    if (!valid_link(q)) continue;
    mem[q + pr::status] = st;
    for (int c = mem[q + pr::child]; valid_link(c) && budget-- > 0; c = mem[c + pr::older]) todo.push_back(c);
  }
}

}  // namespace

void function() {
  int n = mem[ip] & 0xff;
  ip++;
  if (n >= num_builtins) return;
  v_function = n;
  builtin_routines[n]();
}

void builtin_not_available() {
  printf("Error: the built-in %s (%d) is not available in this run-time yet\n", fname[v_function], v_function);
  mox_fatal_end();
}

// signal(target, s): s 0 kill, 1 wake, 2 sleep, 3 freeze; +100 with descendants
void bif::_signal() {
  int target = arg(2, 1), s = arg(2, 2);
  int st = s < 100 ? s + 1 : s - 99;
  if (is_process_id(target)) {
    if (mem[target + pr::status] == st_free) {
      retorna(2, 0);
      return;
    }
    if (s >= 100) signal_tree(target, st);
    else mem[target + pr::status] = st;
    retorna(2, target);
    return;
  }
  for (int p = id_start; p <= id_end; p += iloc_len) {
    if (mem[p + pr::status] != st_free && mem[p + pr::process_type] == target) {
      if (s >= 100) signal_tree(p, st);
      else mem[p + pr::status] = st;
    }
  }
  retorna(2, 0);
}

// key(k) -> 1 while the key with scan code k is held
void bif::_key() {
  int k = arg(1, 1);
  if (k >= 1 && k <= 127) {
    retorna(1, kbdFLAGS[k] ? 1 : 0);
    return;
  }
  e(101);
  retorna(1, k);
}

// get_id(type) -> the next live process of that type, or 0
void bif::get_id() {
  int type = arg(1, 1);
  int from;
  const int32_t neg = int32_t(0u - uint32_t(type));
  if (mem[id + pr::scan_cursor] == 0 || mem[id + pr::scan_type] != neg) {
    mem[id + pr::scan_type] = neg;
    from = id_init;
  } else {
    from = mem[id + pr::scan_cursor];
    if (from > id_end) {
      retorna(1, 0);
      return;
    }
    // a cursor the game changed must still land on a record
    if (from < id_init || (from - id_init) % iloc_len) from = id_init;
  }
  for (int p = from; p <= id_end; p += iloc_len) {
    int st = mem[p + pr::status];
    if (p != id && mem[p + pr::process_type] == type && (st == st_alive || st == st_frozen)) {
      mem[id + pr::scan_cursor] = p + iloc_len;
      retorna(1, p);
      return;
    }
  }
  mem[id + pr::scan_cursor] = id_end + iloc_len;
  retorna(1, 0);
}

// let_me_alone() -> 0; kills every other process
void bif::let_me_alone() {
  for (int p = id_start; p <= id_end; p += iloc_len)
    if (p != id && mem[p + pr::status] != st_free) mem[p + pr::status] = st_killed;
  retorna(0, 0);
}

// exit(text, code): ends the program with the game's exit status
void bif::_exit_dos() {
  int txt = arg(2, 1), code = arg(2, 2);
  unload_all_dlls();
  if (display_open) rvmode();
  kbdReset();
  if (valid_word(txt)) printf("%s\n", string_at(txt));
  else printf("\n");
  if (moxpath[0] && chdir(moxpath) != 0) {
  }
  mox_exit(code);
}

// system(command): not offered; the result is the argument
void bif::_system() { printf("system call not implemented yet\n"); }

// char(c) -> c, or the first character of the string at c
void bif::_char() {
  int c = arg(1, 1);
  if (uint32_t(c) > 255) c = static_cast<unsigned char>(string_at(c)[0]);
  retorna(1, c);
}

// abs(x)
void bif::_abs() {
  int32_t x = arg(1, 1);
  retorna(1, x >= 0 ? x : int32_t(0u - uint32_t(x)));
}

// Fixed results.
void bif::_start_fli() { retorna(3, 0); }
void bif::_end_fli() { retorna(0, 0); }
void bif::_reset_fli() { retorna(0, 0); }
void bif::_is_playing_cd() { retorna(0, 0); }
void bif::_flush() { retorna(0, 0); }
void bif::_memory_free() { retorna(0, 0); }

// The numbers that do nothing at all.
void bif::builtin_none() {}
