// Pieces of the interpreter shared by its two dispatch builds (computed goto
// in interpreter.cpp, switch in interpreter_switch.cpp): word arithmetic with its edge cases
// written once, the string instructions and the process instructions.
#pragma once

#include <climits>
#include <cstdint>

#include "core/core.h"

namespace interp {

// ---- word arithmetic: wraps, never undefined ----
inline int32_t wadd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wsub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wmul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t wneg(int32_t a) { return int32_t(0u - uint32_t(a)); }
// Quotient and remainder by zero give 0; INT_MIN / -1 wraps to INT_MIN.
inline int32_t wdiv(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return wneg(a);
  return a / b;
}
inline int32_t wmod(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}
// Shift counts are taken modulo 256; 32 and more shift every bit out.
inline int32_t wshl(int32_t a, int32_t n) {
  unsigned c = unsigned(n) & 255;
  return c >= 32 ? 0 : int32_t(uint32_t(a) << c);
}
inline int32_t wshr(int32_t a, int32_t n) {
  unsigned c = unsigned(n) & 255;
  return c >= 32 ? (a < 0 ? -1 : 0) : a >> c;
}
// The same on bytes (bits = 8) and 16-bit units (bits = 16), unsigned.
inline uint32_t ushl(uint32_t a, int32_t n, unsigned bits) {
  unsigned c = unsigned(n) & 255;
  return c >= bits ? 0 : a << c;
}
inline uint32_t ushr(uint32_t a, int32_t n, unsigned bits) {
  unsigned c = unsigned(n) & 255;
  return c >= bits ? 0 : a >> c;
}
inline uint32_t udiv(uint32_t a, uint32_t b) { return b ? a / b : 0; }
inline uint32_t umod(uint32_t a, uint32_t b) { return b ? a % b : 0; }

// ---- strings (operands: 0..255 a character, else a string's word index) ----
void str_assign(int32_t d, int32_t s);         // d = s
void str_pad(int32_t d, int32_t i);            // prepare writing character i of d
void str_append(int32_t d, int32_t s);         // d += s
int32_t str_concat(int32_t a, int32_t b);      // temporary a + b
int32_t str_cut(int32_t a, int32_t n);         // temporary cut of a
void str_cut_assign(int32_t d, int32_t n);     // the same change on d itself
int32_t str_len(int32_t s);                    // length; a character gives 1
int str_compare(int32_t a, int32_t b);         // <0, 0, >0
uint32_t param_as_byte(int32_t c);             // parameter stored into a byte
uint32_t param_as_short(int32_t c);            // parameter stored into a 16-bit unit

// ---- processes (work on the globals vm_ip, id, vm_sp; true = keep running) ----
bool proc_call(int32_t entry);                 // call_process; vm_ip at the operand
bool proc_frame(bool percent, int32_t p);      // frame / frame_percent; vm_ip after it
bool proc_end(bool with_value, int32_t v);     // end_process / return_value
bool proc_clone(int32_t target);               // clone; vm_ip at the operand
void proc_init_private(int32_t end);           // init_private; vm_ip at the operand
void proc_load_plugin(int32_t name);           // load_plugin
// Places outside the image: inside a memory block taken with malloc, or
// the game is stopped with "Invalid memory access!".
// Cold: the interpreter keeps its registers for the fast path.
[[gnu::cold]] game_word *slow_word(int64_t a);             // word a
[[gnu::cold]] const game_word *slow_read_word(int64_t a);  // word a to read: also the zero words after the image
[[gnu::cold]] uint8_t *slow_byte(int64_t b);             // byte b of the byte view
[[gnu::cold]] game_unit *slow_short(int64_t u);           // unit u of the 16-bit view
// The checked memory scheme's word accesses (interpreter_body.inc): inside
// the image at once, else on the slow path, with vm_ip noted first (pc is
// the running code's place). Each takes its index once.
[[gnu::always_inline]] inline int32_t checked_read(const game_word *m, int32_t a, const game_word *pc) {
  if (uint32_t(a) < uint32_t(vm_mem_words)) [[likely]] return m[uint32_t(a)];
  vm_ip = int(pc - m);
  return *slow_read_word(a);
}
[[gnu::always_inline]] inline game_word *checked_place(game_word *m, int32_t a, const game_word *pc) {
  if (uint32_t(a) < uint32_t(vm_mem_words)) [[likely]] return m + uint32_t(a);
  vm_ip = int(pc - m);
  return slow_word(a);
}
[[noreturn]] void bad_jump();                  // a jump outside the image
void long_run();                               // a frame ran long: clear the request, vm_long_run_check
// Set by the watch thread when a frame has run vm_long_run_interval_ms without
// reaching its end; the switch build looks at it at backward jumps.
inline int long_run_asked = 0;
// The jump table of the goto build that runs (there is one for each memory
// scheme), for the watch thread to point every entry at the long-run label,
// which its entry super::entries holds (null until that build first runs).
inline void **long_run_table = nullptr;
[[noreturn]] void bad_stack(int sp_value);     // vm_sp outside the evaluation stack
#if MOX_NO_GUARD_PAGES
// No watch thread: the interpreter's backward jumps count this down, and at
// zero it looks at the clock (long_run when the frame has run an interval).
inline int jumps_before_clock_look = 0;
void look_at_clock();
#endif

}  // namespace interp
