// The interpreter: process records, the string and process instructions,
// the saved stacks of suspended callers, process removal, and the
// computed-goto build of the dispatch loop.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/builtin_table.h"
#include "core/interpreter_private.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/opcodes.h"
#include "core/superinstructions.h"

// Runs the game's processes: it keeps their records in vm_mem, linked into a tree by parent,
// child, older and younger words and into a chain of waiting callers by caller words. When a
// caller is suspended, the part of the evaluation stack it is using is saved to a heap block
// indexed by the record's slot. The file also carries out the string and process instructions the
// dispatch loop hands off, watches frames that run long (with a thread, or with clock looks when
// there are no guard pages), and finds which instruction a fault in the image stopped.
// alloc_eval_stack must run before any stack is saved, and create_root_and_main must run before
// any process instruction. begin_watched_frame and end_watched_frame bracket each run of
// processes.
int vm_use_switch_dispatch = 0;
// The watch thread sleeps this long between looks, and look_at_clock waits at least this long
// between long_run calls; the thread reads it atomically on every round.
int vm_long_run_interval_ms = 50;
// Optional hook that long_run calls after the stuck-frame report; null means none.
void (*vm_long_run_check)() = nullptr;
// How long one frame must run before tell_stuck_frame reports it.
int vm_stuck_frame_ms = 2000;
// Called at the start of every proc_frame when set.
void (*vm_frame_check)() = nullptr;
void (*vm_turn_begins)() = nullptr;

namespace {

// Saved evaluation stacks, one slot per record. The record's saved_stack
// word only says whether there is one: a game cannot forge a pointer.
std::vector<int32_t *> saved_blocks;

// Slot index counted from the root. With a root at 101 and vm_record_len 40, record 181 is slot 2.
size_t record_slot(int p) { return size_t(p - vm_root_id) / size_t(vm_record_len); }


// Always clears the flag word, even when there is no block, so a reused record never restores a
// stack left by its earlier process.
void free_saved(int p) {
  size_t k = record_slot(p);
  if (k < saved_blocks.size() && saved_blocks[k]) {
    free(saved_blocks[k]);
    saved_blocks[k] = nullptr;
  }
  vm_mem[p + pr::saved_stack] = 0;
}

// First free record from vm_main_id, or a new one past vm_last_id. With shortcut,
// when the processes_before records in use fill vm_main_id..last_id without a
// gap, the search is skipped.
int choose_record(bool shortcut, int processes_before) {
  int r = 0;
  // Example: with vm_main_id 141, record length 40 and 3 processes, 141 + 80 == 221 == vm_last_id
  // means every record is in use, so a new one is taken past the end. The 64-bit product cannot
  // overflow.
  if (!(shortcut && vm_main_id + int64_t(vm_record_len) * (processes_before - 1) == vm_last_id)) {
    for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len)
      if (vm_mem[p + pr::status] == st_free) {
        r = p;
        break;
      }
  }
  // No free record was found, or the search was skipped. The area grows by one record, and
  // fatal_error(2) ends the run when that record would not fit before vm_record_area_end.
  if (!r) {
    r = vm_last_id + vm_record_len;
    if (int64_t(r) > int64_t(vm_record_area_end) - vm_record_len) fatal_error(2);
    vm_last_id = r;
  }
  // Whether reused or new, the record starts with no saved stack.
  free_saved(r);
  return r;
}

// vm_sp taken from a record: it must lie inside the evaluation stack.
int checked_sp(int64_t v) {
  // A negative value goes to bad_stack as fatal_error(6); a value at or past eval_stack_len goes
  // as fatal_error(3).
  if (v < 0 || v >= eval_stack_len) interp::bad_stack(int(v));
  return int(v);
}

// r becomes the youngest child, at the head of the parent's list. Its older link is the previous
// head, whose younger link now points back to r. r's own younger link is not written here.
void link_child(int parent, int r) {
  int older = vm_mem[parent + pr::child];
  vm_mem[r + pr::older] = older;
  if (valid_link(older)) vm_mem[older + pr::younger] = r;
  vm_mem[parent + pr::child] = r;
}

// Four rotating buffers let up to four character operands be in use at once, such as both sides of
// str_concat; a fifth call reuses the first buffer.
char char_string[4][2];  // one-character strings for character operands
int char_string_next = 0;

// An operand from 0 to 255 is a single character rather than a string address. Character 0 gives
// the empty string.
const char *str_of(int32_t v) {
  if (uint32_t(v) <= 255) {
    char *c = char_string[char_string_next++ & 3];
    c[0] = char(v);
    c[1] = 0;
    return c;
  }
  return string_at(v);
}

// strnlen stops at string_room, so a string with no terminator is not read past its room.
// Character 0 has length 0.
size_t bounded_len(int32_t v) {
  if (uint32_t(v) <= 255) return v ? 1 : 0;
  return strnlen(string_at(v), size_t(string_room(v)));
}

// Writes text (len bytes) into string d, cut to d's capacity.
void str_put(int32_t d, const char *src, size_t len) {
  // The terminator goes at dst[len], which is dst[cap] after a cut. memmove is used because src
  // may lie inside d, as when a string is assigned to itself.
  int64_t cap = string_capacity(d);
  if (int64_t(len) > cap) len = size_t(cap);
  char *dst = string_at(d);
  memmove(dst, src, len);
  dst[len] = 0;
}

// Temporaries cycle through four vm_temp_strings, so a result stays intact only until four more
// temporaries have been taken.
int32_t next_temporary() {
  int32_t t = vm_temp_strings[vm_next_temp_string];
  vm_next_temp_string = (vm_next_temp_string + 1) & 3;
  return t;
}

}  // namespace

bool valid_record(int p) {
  // p must be the root or a record on the vm_record_len grid up to vm_last_id. The length is
  // tested before the modulo so that a zero length never divides.
  return p >= vm_root_id && p <= vm_last_id && vm_record_len > 0 && (p - vm_root_id) % vm_record_len == 0;
}

void alloc_eval_stack() {
  // Between inaccessible pages (see interpreter_body.inc).
  vm_eval_stack = map_eval_stack(eval_stack_len);
  // A failed mapping ends the run with fatal_error(1).
  if (!vm_eval_stack) fatal_error(1);
  vm_sp = 0;
  // A new stack drops every saved block. The table is sized from the memory size, and save_stack
  // grows it when a slot lies past its end.
  for (int32_t *b : saved_blocks) free(b);
  saved_blocks.assign(size_t(vm_mem_words / 40 + 2), nullptr);
}

// ===================================================================
// Saved stacks
// ===================================================================

void save_stack(int p, int low, int high) {
  // low == high + 1 is accepted and saves zero words. The block holds b[0] = low, b[1] = high,
  // then the words; for example, low 4 and high 6 take 5 ints.
  if (low < 0 || high >= eval_stack_len || low > high + 1) interp::bad_stack(low);
  size_t k = record_slot(p);
  if (k >= saved_blocks.size()) saved_blocks.resize(k + 1, nullptr);
  // Replaces any block the record already had.
  free(saved_blocks[k]);
  auto *b = static_cast<int32_t *>(malloc(sizeof(int32_t) * size_t(high - low + 3)));
  if (!b) fatal_error(1);
  b[0] = low;
  b[1] = high;
  memcpy(b + 2, vm_eval_stack + low, sizeof(int32_t) * size_t(high - low + 1));
  saved_blocks[k] = b;
  // Only the flag is stored in game memory; the pointer stays in saved_blocks.
  vm_mem[p + pr::saved_stack] = 1;
}

void restore_stack(int p) {
  if (vm_mem[p + pr::saved_stack] == 0) {  // the common case: nothing saved
    vm_sp = 0;
    return;
  }
  size_t k = record_slot(p);
  int32_t *b = k < saved_blocks.size() ? saved_blocks[k] : nullptr;
  // The flag is set but no block exists: the stack is treated as empty.
  if (!b) {
    vm_sp = 0;
    return;
  }
  // Words go back to the places they came from, and vm_sp is left at the top word's index. The
  // block is freed, so a stack is restored at most once.
  memcpy(vm_eval_stack + b[0], b + 2, sizeof(int32_t) * size_t(b[1] - b[0] + 1));
  vm_sp = b[1];
  free(b);
  saved_blocks[k] = nullptr;
  vm_mem[p + pr::saved_stack] = 0;
}

void replace_saved_top(int p, int v) {
  size_t k = record_slot(p);
  if (k < saved_blocks.size() && saved_blocks[k]) {
    int32_t *b = saved_blocks[k];
    // b[2 + high - low] is the last saved word, the caller's stack top; with low 4 and high 6 that
    // is b[4]. Without a block, nothing changes.
    b[2 + b[1] - b[0]] = v;
  }
}

// ===================================================================
// Records
// ===================================================================

void create_root_and_main() {
  // The record area starts at the header's imem word, rounded up to odd. proc_frame and proc_end
  // treat an odd caller link as a record to resume.
  vm_first_record = vm_mem[hdr::imem];
  if (!(vm_first_record & 1)) vm_first_record++;
  vm_record_template = vm_mem[hdr::iloc];
  vm_record_public_len = vm_mem[hdr::iloc_pub_len];
  vm_next_private_local = vm_record_public_len;
  // Every record copied from the template starts with drawn_box_x1 at -1.
  vm_mem[vm_record_template + pr::drawn_box_x1] = -1;
  vm_root_id = vm_first_record;
  vm_main_id = vm_last_id = vm_first_record + vm_record_len;
  // Both records get the template's public words, their own id in word 0 and in scan_cursor, and
  // alive status.
  for (int r : {vm_root_id, vm_main_id}) {
    memmove(vm_mem + r, vm_mem + vm_record_template, sizeof(int32_t) * size_t(vm_record_public_len));
    vm_mem[r] = r;
    vm_mem[r + pr::scan_cursor] = r;
    vm_mem[r + pr::status] = st_alive;
  }
  // Main starts at the image's entry point as the root's only child. The count of 1 leaves out the
  // root.
  vm_mem[vm_main_id + pr::saved_ip] = vm_mem[hdr::entry_ip];
  vm_mem[vm_main_id + pr::parent] = vm_root_id;
  vm_mem[vm_root_id + pr::child] = vm_main_id;
  vm_process_count = 1;
  vm_id = vm_main_id;
}

void remove_process(int p) {
  // The record is freed, unlinked from its parent and siblings, and its children are handed to the
  // root.
  vm_mem[p + pr::status] = st_free;
  vm_process_count--;
  free_saved(p);
  int f = vm_mem[p + pr::parent];
  if (valid_link(f)) {
    // If p headed its parent's child list, its older sibling becomes the head.
    if (vm_mem[f + pr::child] == p) vm_mem[f + pr::child] = vm_mem[p + pr::older];
    // A positive call_depth means p was called as a function. A parent sleeping on that call is
    // woken, with its executed word cleared.
    if (vm_mem[p + pr::call_depth] > 0 && vm_mem[f + pr::status] == st_sleeping) {
      vm_mem[f + pr::status] = st_alive;
      vm_mem[f + pr::executed] = 0;
    }
  }
  int older = vm_mem[p + pr::older], younger = vm_mem[p + pr::younger];
  if (valid_link(older)) vm_mem[older + pr::younger] = younger;
  if (valid_link(younger)) vm_mem[younger + pr::older] = older;
  int c = vm_mem[p + pr::child];
  if (valid_link(c)) {
    // Walk the children along their older links; the walk is bounded so a
    // damaged chain cannot hold the run-time.
    int eldest = c;
    // The walk is bounded by the process count plus 2 steps. Orphans lose their caller link, as no
    // caller waits for them any longer.
    for (int64_t steps = int64_t(vm_process_count) + 2; valid_link(c) && steps > 0; steps--) {
      vm_mem[c + pr::parent] = vm_root_id;
      vm_mem[c + pr::caller] = 0;
      eldest = c;
      c = vm_mem[c + pr::older];
    }
    // The orphaned chain, youngest first, is put in front of the root's existing children: the
    // eldest orphan's older link points to the old head, and p's former youngest child becomes the
    // root's child.
    int root_child = vm_mem[vm_root_id + pr::child];
    vm_mem[eldest + pr::older] = root_child;
    if (valid_link(root_child)) vm_mem[root_child + pr::younger] = eldest;
    vm_mem[vm_root_id + pr::child] = vm_mem[p + pr::child];
  }
  while (vm_last_id > vm_main_id && vm_mem[vm_last_id + pr::status] == st_free) vm_last_id -= vm_record_len;
}

// ===================================================================
// Frames that run long
// ===================================================================

namespace {

// Only begin_watched_frame changes it; the watch thread compares the values seen at successive
// looks.
unsigned frames_begun = 0;  // counts frames; read by the watch thread
int in_frame = 0;           // processes are running
std::chrono::steady_clock::time_point frame_began;  // when this frame's processes started
bool stuck_told = false;    // this frame has been reported as stuck

// A frame running for vm_stuck_frame_ms: the process running is named once.
void tell_stuck_frame() {
  // Reports at most once per frame, and only after vm_stuck_frame_ms. With a 50 ms interval and
  // 2000 ms, that is about the 40th long_run call of the frame.
  if (stuck_told) return;
  const auto ran = std::chrono::steady_clock::now() - frame_began;
  if (ran < std::chrono::milliseconds(vm_stuck_frame_ms)) return;
  stuck_told = true;
  std::string where = process_location_text();
  // Falls back to the process id when no location text is available.
  if (where.empty()) where = "  in the process with id " + std::to_string(vm_id);
  std::fprintf(stderr, "A process has run %.1f seconds without reaching frame (the game goes on):\n%s\n",
               std::chrono::duration<double>(ran).count(), where.c_str());
}

#if !MOX_NO_GUARD_PAGES
// Every interval: a frame still running that was running at the last look
// has run long, so the interpreter is asked to call long_run.
void watch_long_runs() {
  // seen is the value of frames_begun at the previous look.
  unsigned seen = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(__atomic_load_n(&vm_long_run_interval_ms, __ATOMIC_RELAXED)));
    unsigned now = __atomic_load_n(&frames_begun, __ATOMIC_RELAXED);
    // Still in a frame, and no new frame has begun since the last look: the same frame has run for
    // at least one whole interval.
    if (__atomic_load_n(&in_frame, __ATOMIC_RELAXED) && now == seen) {
      // The request is raised. If the goto build has published its table, the first super::entries
      // entries are overwritten with the entry stored just after them, so the next dispatch of any
      // instruction goes there.
      __atomic_store_n(&interp::long_run_asked, 1, __ATOMIC_RELAXED);
      if (void **table = __atomic_load_n(&interp::long_run_table, __ATOMIC_ACQUIRE))
        for (uint32_t k = 0; k < super::entries; k++) __atomic_store_n(&table[k], table[super::entries], __ATOMIC_RELAXED);
    }
    seen = now;
  }
}
#endif

}  // namespace

#if MOX_NO_GUARD_PAGES
namespace {
std::chrono::steady_clock::time_point last_clock_look;  // when the frame began, or long_run was last asked
}

void interp::look_at_clock() {
  // Resets the jump countdown to 65536. long_run is called only inside a frame, and at most once
  // per vm_long_run_interval_ms.
  constexpr int jumps_between_looks = 1 << 16;
  jumps_before_clock_look = jumps_between_looks;
  const auto now = std::chrono::steady_clock::now();
  if (!in_frame || now - last_clock_look < std::chrono::milliseconds(vm_long_run_interval_ms)) return;
  last_clock_look = now;
  long_run();
}
#endif

// The first call starts a detached watch thread that runs for the life of the program. Each call
// records the start time, clears the stuck report, and bumps frames_begun so the watcher sees a
// new frame.
void begin_watched_frame() {
#if MOX_NO_GUARD_PAGES
  last_clock_look = std::chrono::steady_clock::now();
#else
  static bool watching = false;
  if (!watching) {
    std::thread(watch_long_runs).detach();
    watching = true;
  }
#endif
  frame_began = std::chrono::steady_clock::now();
  stuck_told = false;
  __atomic_store_n(&frames_begun, frames_begun + 1, __ATOMIC_RELAXED);
  __atomic_store_n(&in_frame, 1, __ATOMIC_RELAXED);
}

void end_watched_frame() { __atomic_store_n(&in_frame, 0, __ATOMIC_RELAXED); }

// ===================================================================
// Removal from outside the running chain
// ===================================================================

void remove_process_at_once(int p) {
  // Invalid records, the root and records already free are ignored.
  if (!valid_record(p) || p == vm_root_id || vm_mem[p + pr::status] == st_free) return;
  // While processes run, the interpreter still works on the running process
  // and on the callers waiting in this run for it (odd caller links): those
  // are only marked killed, for the next frame start to remove.
  if (__atomic_load_n(&in_frame, __ATOMIC_RELAXED)) {
    // Walks from the running process along odd caller links, for at most the process count plus 2
    // steps. If p is on that chain, it is only marked st_killed.
    int c = vm_id;
    for (int64_t steps = int64_t(vm_process_count) + 2; (c & 1) && valid_record(c) && steps > 0; steps--) {
      if (c == p) {
        vm_mem[p + pr::status] = st_killed;
        return;
      }
      c = vm_mem[c + pr::caller];
    }
  }
  remove_process(p);
}

// ===================================================================
// Instructions that call out of the dispatch loop
// ===================================================================

namespace interp {

game_word *slow_word(int64_t a) {
  // An address that data_bytes cannot map, or one inside the first vm_mem_words words, is a bad
  // access here.
  uint8_t *p = data_bytes(a, 4);
  if (!p || (a >= 0 && a < vm_mem_words)) bad_access();
  return reinterpret_cast<game_word *>(p);
}

const game_word *slow_read_word(int64_t a) {
  // The zero words just past the image are read straight from vm_mem.
  if (a >= vm_mem_words && a < int64_t(vm_mem_words) + zero_words_after_image()) return vm_mem + a;
  return slow_word(a);
}

uint8_t *slow_byte(int64_t b) {
  // Byte address b lives in word b >> 2 at byte b & 3; b = 4099 is byte 3 of word 1024.
  uint8_t *p = reinterpret_cast<uint8_t *>(slow_word(b >> 2));
  return p + (b & 3);
}

game_unit *slow_short(int64_t u) {
  // Short u sits at byte address 2u; u = 3 is byte 6, which is word 1 at offset 2.
  uint8_t *p = reinterpret_cast<uint8_t *>(slow_word((2 * u) >> 2));
  return reinterpret_cast<game_unit *>(p + ((2 * u) & 3));
}

void bad_jump() { fatal_error(5); }

void long_run() {
  // The request is cleared first, so a new request the watcher makes during the hook is kept.
  __atomic_store_n(&long_run_asked, 0, __ATOMIC_RELAXED);
  tell_stuck_frame();
  if (vm_long_run_check) vm_long_run_check();
}
void bad_stack(int v) { fatal_error(v < 0 ? 6 : 3); }

bool proc_call(int32_t entry) {
  // The caller will resume after the call instruction.
  vm_mem[vm_id + pr::saved_ip] = vm_ip + 1;
  vm_creator_id = vm_id;
  if (vm_sp > eval_stack_call_limit) fatal_error(3);
  if (uint32_t(entry) >= uint32_t(vm_mem_words)) bad_jump();
  // old is the count before the new process. choose_record's shortcut checks whether old records
  // fill main..last_id with no gap.
  int old = vm_process_count++;
  int r = choose_record(true, old);
  vm_id = r;
  vm_ip = entry;
  // The callee starts from the template's public words, with its own id. It is linked as the
  // creator's youngest child, and the creator is both its caller and its parent.
  memmove(vm_mem + r, vm_mem + vm_record_template, sizeof(int32_t) * size_t(vm_record_public_len));
  vm_mem[r] = r;
  link_child(vm_creator_id, r);
  vm_mem[r + pr::caller] = vm_creator_id;
  vm_mem[r + pr::parent] = vm_creator_id;
  // When the image word at entry + 2 is 0, call_depth is the creator's plus one, with a wrapping
  // add; otherwise the template's value stays.
  if (mem_at(int64_t(entry) + 2) == 0) vm_mem[r + pr::call_depth] = interp::wadd(vm_mem[vm_creator_id + pr::call_depth], 1);
  return true;
}

bool proc_frame(bool percent, int32_t p) {
  if (vm_frame_check) [[unlikely]] vm_frame_check();
  int P = vm_id;
  if (percent) {
    // Percentages add up, and each full 100 sets executed and keeps the rest: 70 + 50 gives 20
    // with executed set.
    int32_t acc = wadd(vm_mem[P + pr::frame_accum], p);
    if (acc >= 100) {
      acc -= 100;
      vm_mem[P + pr::executed] = 1;
    }
    vm_mem[P + pr::frame_accum] = acc;
  }
  // vm_sp goes to the slot just below P's parameters, where P's id is left as the value its caller
  // receives.
  vm_sp = checked_sp(int64_t(vm_mem[P + pr::param_next]) - vm_mem[P + pr::param_count]);
  vm_mem[P + pr::saved_ip] = vm_ip;
  // Climbs the caller chain. Each process P hands its id to its caller C, for at most the process
  // count plus 2 steps.
  for (int64_t steps = int64_t(vm_process_count) + 2; steps > 0; steps--) {
    vm_mem[P + pr::scan_cursor] = 0;
    vm_mem[P + pr::scan_type] = 0;
    vm_eval_stack[vm_sp] = P;
    int C = vm_mem[P + pr::caller];
    vm_id = C;
    // No odd caller means the scheduler started P, so false leaves the dispatch loop. A
    // non-percent frame marks the scheduled process executed.
    if (!(C & 1)) {
      if (!percent) vm_mem[vm_scheduled_id + pr::executed] = 1;
      return false;
    }
    if (!valid_record(C)) bad_access();
    vm_ip = vm_mem[C + pr::saved_ip];
    // P is not a function, so the caller resumes now with P's id on the stack and P is detached
    // from it.
    if (vm_mem[P + pr::call_depth] <= 0) {
      vm_mem[P + pr::caller] = 0;
      if (!percent) vm_mem[P + pr::executed] = 1;
      return true;
    }
    // P is a function: its caller sleeps, with its stack saved, until P ends.
    vm_mem[P + pr::caller] = C + 1;
    // C's stack from its parameter base up to vm_sp is saved. A base above vm_sp gives
    // bad_stack(-1), which is fatal_error(6).
    int low = checked_sp(int64_t(vm_mem[C + pr::param_next]) - vm_mem[C + pr::param_count]);
    if (low > vm_sp) bad_stack(-1);
    save_stack(C, low, vm_sp);
    vm_sp = low;
    vm_mem[C + pr::status] = st_sleeping;
    P = C;
  }
  bad_access();  // a caller chain that loops
}

bool proc_end(bool with_value, int32_t v) {
  int P = vm_id;
  // The return value, or else P's id, is left at P's parameter base before P is removed.
  vm_sp = checked_sp(int64_t(vm_mem[P + pr::param_next]) - vm_mem[P + pr::param_count]);
  vm_eval_stack[vm_sp] = with_value ? v : P;
  vm_id = vm_mem[P + pr::caller];
  remove_process(P);
  // An odd caller waits in this run, so it resumes at its saved ip.
  if (vm_id & 1) {
    if (!valid_record(vm_id)) bad_access();
    vm_ip = vm_mem[vm_id + pr::saved_ip];
    return true;
  }
  // An even, nonzero caller link is a sleeping caller plus 1. remove_process has woken that
  // caller, and a return value replaces the top of its saved stack, where it will find the value
  // after the restore.
  if (vm_id != 0 && with_value && valid_record(vm_id - 1)) replace_saved_top(vm_id - 1, v);
  vm_mem[vm_scheduled_id + pr::executed] = 1;
  return false;
}

bool proc_clone(int32_t target) {
  vm_process_count++;
  vm_creator_id = vm_id;
  // choose_record clears r's saved flag, but the memcpy then copies the creator's flag in, so the
  // flag is cleared again below.
  int r = choose_record(false, 0);
  memcpy(vm_mem + r, vm_mem + vm_id, sizeof(int32_t) * size_t(vm_record_len));
  vm_mem[r] = r;
  // The clone will start after the clone instruction, while the creator goes on at target. The
  // clone has no stack, no caller and no children.
  vm_mem[r + pr::saved_ip] = vm_ip + 1;
  vm_mem[r + pr::saved_stack] = 0;
  vm_mem[r + pr::caller] = 0;
  link_child(vm_id, r);
  vm_mem[r + pr::younger] = 0;
  vm_mem[r + pr::child] = 0;
  vm_mem[r + pr::parent] = vm_id;
  if (uint32_t(target) >= uint32_t(vm_mem_words)) bad_jump();
  vm_ip = target;
  return true;
}

void proc_init_private(int32_t end) {
  // The words from ip + 1 up to end are copied into this process's private locals at
  // vm_next_private_local, which then moves past them. With ip 500 and end 504, words 501 to 503
  // are copied.
  int64_t from = int64_t(vm_ip) + 1, n = int64_t(end) - from;
  int64_t to = int64_t(vm_id) + vm_next_private_local;
  if (n < 0 || uint32_t(end) >= uint32_t(vm_mem_words)) bad_jump();
  if (!valid_range(to, n)) bad_access();
  memmove(vm_mem + to, vm_mem + from, sizeof(int32_t) * size_t(n));
  vm_next_private_local = wadd(vm_next_private_local, int32_t(n));
  vm_ip = end;
}

void proc_load_plugin(int32_t name) {
  if (vm_plugin_load_operation) vm_plugin_load_operation(string_at(name));
}

// ---- strings ----

void str_assign(int32_t d, int32_t s) {
  const char *t = str_of(s);
  str_put(d, t, bounded_len(s));
}

void str_pad(int32_t d, int32_t i) {
  int64_t cap = string_capacity(d);
  char *t = string_at(d);
  // Searching up to cap + 1 lets a full string of cap characters count its whole length. Nothing
  // changes when the string already reaches past index i.
  int64_t n = int64_t(strnlen(t, size_t(cap + 1)));
  if (i < n) return;
  int64_t upto = i < cap ? i : cap;
  for (int64_t k = n; k < upto; k++) t[k] = ' ';
  int64_t next = int64_t(i) + 1;
  t[next <= cap ? next : cap] = 0;
}

void str_append(int32_t d, int32_t s) {
  int64_t cap = string_capacity(d);
  char *t = string_at(d);
  size_t n = strnlen(t, size_t(cap));
  size_t add = bounded_len(s);
  // The text added is cut so the result fits: capacity 10, "abcdef" plus "xyz12" gives
  // "abcdefxyz1".
  if (int64_t(n + add) > cap) add = size_t(cap) - n;
  memmove(t + n, str_of(s), add);
  t[n + add] = 0;
}

int32_t str_concat(int32_t a, int32_t b) {
  char buf[2 * tmp_string_chars + 2];
  size_t la = bounded_len(a), lb = bounded_len(b);
  // a is cut to tmp_string_chars characters and b to what is left. Both str_of results stay valid
  // because the character buffers rotate.
  if (la > size_t(tmp_string_chars)) la = tmp_string_chars;
  if (la + lb > size_t(tmp_string_chars)) lb = tmp_string_chars - la;
  memcpy(buf, str_of(a), la);
  memcpy(buf + la, str_of(b), lb);
  int32_t t = next_temporary();
  str_put(t, buf, la + lb);
  return t;
}

int32_t str_cut(int32_t a, int32_t n) {
  char buf[tmp_string_chars + 2];
  size_t len = bounded_len(a);
  // A string longer than a temporary gives an empty result.
  if (len > size_t(tmp_string_chars)) {
    len = 0;
  } else {
    memcpy(buf, str_of(a), len);
    // A positive n drops n characters from the end, so "hello" with 2 gives "hel", and n at or
    // past the length gives "". A negative n adds -n spaces, at most 1025 characters in all, and
    // str_put then cuts to the temporary's capacity.
    if (n > 0) {
      len = uint32_t(n) >= len ? 0 : len - size_t(n);
    } else if (n < 0) {
      int64_t want = int64_t(len) - int64_t(n);
      if (want > 1025) want = 1025;
      while (int64_t(len) < want) buf[len++] = ' ';
    }
  }
  int32_t t = next_temporary();
  str_put(t, buf, len);
  return t;
}

void str_cut_assign(int32_t d, int32_t n) {
  int64_t cap = string_capacity(d);
  char *t = string_at(d);
  int64_t len = int64_t(strnlen(t, size_t(cap)));
  // Works in place like str_cut, but padding stops at d's capacity.
  if (n > 0) {
    len = n >= len ? 0 : len - n;
  } else if (n < 0) {
    int64_t want = len - int64_t(n);
    if (want > cap) want = cap;
    while (len < want) t[len++] = ' ';
  }
  t[len] = 0;
}

int32_t str_len(int32_t s) {
  // A character operand has length 1, even character 0, unlike bounded_len.
  if (uint32_t(s) <= 255) return 1;
  return int32_t(bounded_len(s));
}

int str_compare(int32_t a, int32_t b) {
  // Two characters compare by code, giving -1, 0 or 1; otherwise each operand becomes a string and
  // strcmp decides.
  if (uint32_t(a) <= 255 && uint32_t(b) <= 255) return a < b ? -1 : a > b;
  return strcmp(str_of(a), str_of(b));
}

uint32_t param_as_byte(int32_t c) {
  // 0 to 255 is the value itself. From 256 up to the end of the temporary strings, the operand is
  // a word address and the first byte of that word is read; anything else gives its low byte.
  if (c >= 0 && c <= 255) return uint32_t(c);
  if (c >= 256 && int64_t(c) <= int64_t(vm_record_area_end) + temp_strings_last) return vm_memb[int64_t(c) * 4];
  return uint32_t(c) & 0xff;
}

uint32_t param_as_short(int32_t c) {
  if (c >= 0 && c <= 255) return uint32_t(c);
  // Same as param_as_byte, but the short at the word's start is read, or the low 16 bits are kept.
  if (c >= 256 && int64_t(c) <= int64_t(vm_record_area_end) + temp_strings_last) return vm_memw[int64_t(c) * 2];
  return uint32_t(c) & 0xffff;
}

}  // namespace interp

// ===================================================================
// The dispatch loop
// ===================================================================

uint32_t super::decode_instruction(const game_word *at) {
  // The superinstructions that start with each opcode, in the list's order.
  static const auto starting_with = [] {
    std::array<std::vector<int>, 256> lists;
    // Built once. Patterns are tried in list order, so an earlier pattern wins when two match at
    // the same place.
    for (int k = 0; k < count; k++) lists[patterns[k].ops[0]].push_back(k);
    return lists;
  }();
  const uint8_t opcode = uint8_t(*at);
  for (int k : starting_with[opcode]) {
    const pattern &p = patterns[k];
    bool same = true;
    // Each later opcode is compared at its offset_of position in the low byte of that word.
    for (int i = 1; same && i < p.length; i++) same = uint8_t(at[offset_of(p, i)]) == p.ops[i];
    if (same) return first_entry + uint32_t(k);
  }
  // No pattern matched: the plain opcode is the entry, except that opcode 0 gets other_entry.
  return opcode ? opcode : other_entry;
}

namespace {

// Instructions that reach a word of the image by an address: the only ones
// a fault in the image can stop.
bool reaches_image_word(int opcode) {
  // running_instruction_of only accepts instructions in this list.
  switch (opcode) {
    case op::assign: case op::load: case op::pre_inc: case op::post_inc: case op::pre_dec: case op::post_dec:
    case op::add_assign: case op::subtract_assign: case op::mul_assign: case op::quotient_assign:
    case op::remainder_assign: case op::and_assign: case op::or_assign: case op::xor_assign: case op::shr_assign:
    case op::shl_assign: case op::param_count: case op::param_to_addr: case op::assign_drop: case op::push_global:
    case op::load_local: case op::push_local: case op::param_to_local: case op::load_indexed: case op::load_offset:
    case op::store_const:
      return true;
    default:
      return false;
  }
}

// Whether the instruction at r, of `words` words, can be the one a fault at
// image word `fault_word` stopped: it reaches the image, and an address it
// names itself is that word.
bool can_fault_at(int64_t r, int words, int64_t fault_word, bool fused) {
  const int opcode = uint8_t(vm_mem[r]);
  // A fused instruction qualifies if any of its parts reaches the image; the walk steps over each
  // part's operands.
  if (fused) {
    for (int at = 0; at < words; at += 1 + super::operand_words(uint8_t(vm_mem[r + at])))
      if (reaches_image_word(uint8_t(vm_mem[r + at]))) return true;
    return false;
  }
  if (!reaches_image_word(opcode)) return false;
  // push_global must name the fault word itself, and push_local or param_to_local must name it as
  // vm_id plus the operand. Any other listed instruction qualifies without an address check.
  if (opcode == op::push_global) return vm_mem[r + 1] == fault_word;
  if (opcode == op::push_local || opcode == op::param_to_local)
    return int64_t(uint32_t(interp::wadd(vm_id, vm_mem[r + 1]))) == fault_word;
  return true;
}

}  // namespace

int running_instruction_of(const int *places, int count, int64_t fault_word) {
  // From the candidate pcs, the start of the one instruction that fits the fault is found and
  // returned plus one. No match gives 0, and so do two different matches.
  int64_t found = -1;
  for (int k = 0; k < count; k++) {
    const int64_t p = places[k];
    if (vm_use_switch_dispatch) {
      // The switch build keeps pc one word past the instruction's first.
      const int64_t r = p - 1;
      if (r < 0 || r >= vm_mem_words) continue;
      const int opcode = uint8_t(vm_mem[r]);
      // Skips opcodes outside opcode_list and instructions whose operands would run past the
      // image.
      if (opcode == 0 || opcode > int(std::size(opcode_list)) || r + 1 + super::operand_words(opcode) > vm_mem_words) continue;
      if (!can_fault_at(r, 1 + super::operand_words(opcode), fault_word, false)) continue;
      if (found >= 0 && found != r) return 0;
      found = r;
      continue;
    }
    // The goto build may have moved pc on before the access, as far as one
    // word past the next instruction's first: the instruction is one the
    // build reached (its decoded entry is set) that pc lies within.
    for (int64_t r = p - 1; r >= 0 && r >= p - 9; r--) {
      if (r >= vm_mem_words || !vm_decoded_copy) continue;
      const uint32_t e = vm_decoded_copy[r];
      if (e == super::not_decoded || e == super::other_entry) continue;
      const bool fused = e >= super::first_entry;
      int words = 1 + super::operand_words(int(e));
      if (fused) {
        const super::pattern &sp = super::patterns[e - super::first_entry];
        words = super::offset_of(sp, sp.length);
      }
      // pc must lie from r + 1 to r + words + 1.
      if (r + words > vm_mem_words || p < r + 1 || p > r + words + 1) continue;
      // The decoded entry must still equal what decode_instruction gives for the words now at r.
      if (super::decode_instruction(vm_mem + r) != e || !can_fault_at(r, words, fault_word, fused)) continue;
      if (found >= 0 && found != r) return 0;
      found = r;
    }
  }
  // Adding one lets 0 mean that nothing was found; an instruction at word 0 gives 1.
  return found < 0 ? 0 : int(found + 1);
}

#define MOX_USE_GOTO 1
#define MOX_CHECKED_ACCESS 0
// The same body is included twice for the goto build, without and then with checked access.
#define MOX_EXEC_NAME run_process_code_goto
#include "core/interpreter_body.inc"
#undef MOX_CHECKED_ACCESS
#undef MOX_EXEC_NAME
#define MOX_CHECKED_ACCESS 1
#define MOX_EXEC_NAME run_process_code_goto_checked
#include "core/interpreter_body.inc"
#undef MOX_CHECKED_ACCESS
#undef MOX_EXEC_NAME
#undef MOX_USE_GOTO

void run_process_code() {
  // A checked image takes a checked build, and vm_use_switch_dispatch chooses between the switch
  // and goto builds.
  if (image_is_checked()) {
    if (vm_use_switch_dispatch) run_process_code_switch_checked();
    else run_process_code_goto_checked();
  } else if (vm_use_switch_dispatch) {
    run_process_code_switch();
  } else {
    run_process_code_goto();
  }
}
