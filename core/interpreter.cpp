// The interpreter: process records, the string and process instructions,
// the saved stacks of suspended callers, process removal, and the
// computed-goto build of the dispatch loop.
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/builtin_table.h"
#include "core/interpreter_private.h"
#include "core/core.h"
#include "core/opcodes.h"
#include "core/superinstructions.h"

int use_switch_dispatch = 0;
int long_run_interval_ms = 50;
void (*long_run_check)() = nullptr;

namespace {

// Saved evaluation stacks, one slot per record. The record's saved_stack
// word only says whether there is one: a game cannot forge a pointer.
std::vector<int32_t *> saved_blocks;

size_t record_slot(int p) { return size_t(p - root_id) / size_t(record_len); }


void free_saved(int p) {
  size_t k = record_slot(p);
  if (k < saved_blocks.size() && saved_blocks[k]) {
    free(saved_blocks[k]);
    saved_blocks[k] = nullptr;
  }
  mem[p + pr::saved_stack] = 0;
}

// First free record from main_id, or a new one past last_id. With shortcut,
// when the processes_before records in use fill main_id..last_id without a
// gap, the search is skipped.
int choose_record(bool shortcut, int processes_before) {
  int r = 0;
  if (!(shortcut && main_id + int64_t(record_len) * (processes_before - 1) == last_id)) {
    for (int p = main_id; p <= last_id; p += record_len)
      if (mem[p + pr::status] == st_free) {
        r = p;
        break;
      }
  }
  if (!r) {
    r = last_id + record_len;
    if (int64_t(r) > int64_t(record_area_end) - record_len) fatal_error(2);
    last_id = r;
  }
  free_saved(r);
  return r;
}

// sp taken from a record: it must lie inside the evaluation stack.
int checked_sp(int64_t v) {
  if (v < 0 || v >= eval_stack_len) interp::bad_stack(int(v));
  return int(v);
}

void link_child(int parent, int r) {
  int older = mem[parent + pr::child];
  mem[r + pr::older] = older;
  if (valid_link(older)) mem[older + pr::younger] = r;
  mem[parent + pr::child] = r;
}

char char_string[4][2];  // one-character strings for character operands
int char_string_next = 0;

const char *str_of(int32_t v) {
  if (uint32_t(v) <= 255) {
    char *c = char_string[char_string_next++ & 3];
    c[0] = char(v);
    c[1] = 0;
    return c;
  }
  return string_at(v);
}

size_t bounded_len(int32_t v) {
  if (uint32_t(v) <= 255) return v ? 1 : 0;
  return strnlen(string_at(v), size_t(string_room(v)));
}

// Writes text (len bytes) into string d, cut to d's capacity.
void str_put(int32_t d, const char *src, size_t len) {
  int64_t cap = string_capacity(d);
  if (int64_t(len) > cap) len = size_t(cap);
  char *dst = string_at(d);
  memmove(dst, src, len);
  dst[len] = 0;
}

int32_t next_temporary() {
  int32_t t = temp_strings[next_temp_string];
  next_temp_string = (next_temp_string + 1) & 3;
  return t;
}

}  // namespace

bool valid_record(int p) {
  return p >= root_id && p <= last_id && record_len > 0 && (p - root_id) % record_len == 0;
}

void alloc_eval_stack() {
  // Between inaccessible pages (see interpreter_body.inc).
  eval_stack = map_eval_stack(eval_stack_len);
  if (!eval_stack) fatal_error(1);
  sp = 0;
  for (int32_t *b : saved_blocks) free(b);
  saved_blocks.assign(size_t(mem_words / 40 + 2), nullptr);
}

// ===================================================================
// Saved stacks
// ===================================================================

void save_stack(int p, int low, int high) {
  if (low < 0 || high >= eval_stack_len || low > high + 1) interp::bad_stack(low);
  size_t k = record_slot(p);
  if (k >= saved_blocks.size()) saved_blocks.resize(k + 1, nullptr);
  free(saved_blocks[k]);
  auto *b = static_cast<int32_t *>(malloc(sizeof(int32_t) * size_t(high - low + 3)));
  if (!b) fatal_error(1);
  b[0] = low;
  b[1] = high;
  memcpy(b + 2, eval_stack + low, sizeof(int32_t) * size_t(high - low + 1));
  saved_blocks[k] = b;
  mem[p + pr::saved_stack] = 1;
}

void restore_stack(int p) {
  if (mem[p + pr::saved_stack] == 0) {  // the common case: nothing saved
    sp = 0;
    return;
  }
  size_t k = record_slot(p);
  int32_t *b = k < saved_blocks.size() ? saved_blocks[k] : nullptr;
  if (!b) {
    sp = 0;
    return;
  }
  memcpy(eval_stack + b[0], b + 2, sizeof(int32_t) * size_t(b[1] - b[0] + 1));
  sp = b[1];
  free(b);
  saved_blocks[k] = nullptr;
  mem[p + pr::saved_stack] = 0;
}

void replace_saved_top(int p, int v) {
  size_t k = record_slot(p);
  if (k < saved_blocks.size() && saved_blocks[k]) {
    int32_t *b = saved_blocks[k];
    b[2 + b[1] - b[0]] = v;
  }
}

// ===================================================================
// Records
// ===================================================================

void create_root_and_main() {
  first_record = mem[hdr::imem];
  if (!(first_record & 1)) first_record++;
  record_template = mem[hdr::iloc];
  record_public_len = mem[hdr::iloc_pub_len];
  next_private_local = record_public_len;
  mem[record_template + pr::drawn_box_x1] = -1;
  root_id = first_record;
  main_id = last_id = first_record + record_len;
  for (int r : {root_id, main_id}) {
    memmove(mem + r, mem + record_template, sizeof(int32_t) * size_t(record_public_len));
    mem[r] = r;
    mem[r + pr::scan_cursor] = r;
    mem[r + pr::status] = st_alive;
  }
  mem[main_id + pr::saved_ip] = mem[hdr::entry_ip];
  mem[main_id + pr::parent] = root_id;
  mem[root_id + pr::child] = main_id;
  process_count = 1;
  id = main_id;
}

void remove_process(int p) {
  mem[p + pr::status] = st_free;
  process_count--;
  free_saved(p);
  int f = mem[p + pr::parent];
  if (valid_link(f)) {
    if (mem[f + pr::child] == p) mem[f + pr::child] = mem[p + pr::older];
    if (mem[p + pr::call_depth] > 0 && mem[f + pr::status] == st_sleeping) {
      mem[f + pr::status] = st_alive;
      mem[f + pr::executed] = 0;
    }
  }
  int older = mem[p + pr::older], younger = mem[p + pr::younger];
  if (valid_link(older)) mem[older + pr::younger] = younger;
  if (valid_link(younger)) mem[younger + pr::older] = older;
  int c = mem[p + pr::child];
  if (valid_link(c)) {
    // Walk the children along their older links; the walk is bounded so a
    // damaged chain cannot hold the run-time.
    int eldest = c;
    for (int64_t steps = int64_t(process_count) + 2; valid_link(c) && steps > 0; steps--) {
      mem[c + pr::parent] = root_id;
      mem[c + pr::caller] = 0;
      eldest = c;
      c = mem[c + pr::older];
    }
    int root_child = mem[root_id + pr::child];
    mem[eldest + pr::older] = root_child;
    if (valid_link(root_child)) mem[root_child + pr::younger] = eldest;
    mem[root_id + pr::child] = mem[p + pr::child];
  }
  while (last_id > main_id && mem[last_id + pr::status] == st_free) last_id -= record_len;
}

// ===================================================================
// Frames that run long
// ===================================================================

namespace {

unsigned frames_begun = 0;  // counts frames; read by the watch thread
int in_frame = 0;           // processes are running

// Every interval: a frame still running that was running at the last look
// has run long, so the interpreter is asked to call long_run.
void watch_long_runs() {
  unsigned seen = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(__atomic_load_n(&long_run_interval_ms, __ATOMIC_RELAXED)));
    unsigned now = __atomic_load_n(&frames_begun, __ATOMIC_RELAXED);
    if (__atomic_load_n(&in_frame, __ATOMIC_RELAXED) && now == seen) {
      __atomic_store_n(&interp::long_run_asked, 1, __ATOMIC_RELAXED);
      if (void **table = __atomic_load_n(&interp::long_run_table, __ATOMIC_ACQUIRE))
        for (uint32_t k = 0; k < super::entries; k++) __atomic_store_n(&table[k], interp::long_run_label, __ATOMIC_RELAXED);
    }
    seen = now;
  }
}

}  // namespace

void begin_watched_frame() {
  static bool watching = false;
  if (!watching) {
    std::thread(watch_long_runs).detach();
    watching = true;
  }
  __atomic_store_n(&frames_begun, frames_begun + 1, __ATOMIC_RELAXED);
  __atomic_store_n(&in_frame, 1, __ATOMIC_RELAXED);
}

void end_watched_frame() { __atomic_store_n(&in_frame, 0, __ATOMIC_RELAXED); }

// ===================================================================
// Instructions that call out of the dispatch loop
// ===================================================================

namespace interp {

int32_t *slow_word(int64_t a) {
  uint8_t *p = data_bytes(a, 4);
  if (!p || (a >= 0 && a < mem_words)) bad_access();
  return reinterpret_cast<int32_t *>(p);
}

uint8_t *slow_byte(int64_t b) {
  uint8_t *p = reinterpret_cast<uint8_t *>(slow_word(b >> 2));
  return p + (b & 3);
}

uint16_t *slow_short(int64_t u) {
  uint8_t *p = reinterpret_cast<uint8_t *>(slow_word((2 * u) >> 2));
  return reinterpret_cast<uint16_t *>(p + ((2 * u) & 3));
}

void bad_jump() { fatal_error(5); }

void long_run() {
  __atomic_store_n(&long_run_asked, 0, __ATOMIC_RELAXED);
  if (long_run_check) long_run_check();
}
void bad_stack(int v) { fatal_error(v < 0 ? 6 : 3); }

bool proc_call(int32_t entry) {
  mem[id + pr::saved_ip] = ip + 1;
  creator_id = id;
  if (sp > eval_stack_call_limit) fatal_error(3);
  if (uint32_t(entry) >= uint32_t(mem_words)) bad_jump();
  int old = process_count++;
  int r = choose_record(true, old);
  id = r;
  ip = entry;
  memmove(mem + r, mem + record_template, sizeof(int32_t) * size_t(record_public_len));
  mem[r] = r;
  link_child(creator_id, r);
  mem[r + pr::caller] = creator_id;
  mem[r + pr::parent] = creator_id;
  if (mem_at(int64_t(entry) + 2) == 0) mem[r + pr::call_depth] = interp::wadd(mem[creator_id + pr::call_depth], 1);
  return true;
}

bool proc_frame(bool percent, int32_t p) {
  int P = id;
  if (percent) {
    int32_t acc = wadd(mem[P + pr::frame_accum], p);
    if (acc >= 100) {
      acc -= 100;
      mem[P + pr::executed] = 1;
    }
    mem[P + pr::frame_accum] = acc;
  }
  sp = checked_sp(int64_t(mem[P + pr::param_next]) - mem[P + pr::param_count]);
  mem[P + pr::saved_ip] = ip;
  for (int64_t steps = int64_t(process_count) + 2; steps > 0; steps--) {
    mem[P + pr::scan_cursor] = 0;
    mem[P + pr::scan_type] = 0;
    eval_stack[sp] = P;
    int C = mem[P + pr::caller];
    id = C;
    if (!(C & 1)) {
      if (!percent) mem[scheduled_id + pr::executed] = 1;
      return false;
    }
    if (!valid_record(C)) bad_access();
    ip = mem[C + pr::saved_ip];
    if (mem[P + pr::call_depth] <= 0) {
      mem[P + pr::caller] = 0;
      if (!percent) mem[P + pr::executed] = 1;
      return true;
    }
    // P is a function: its caller sleeps, with its stack saved, until P ends.
    mem[P + pr::caller] = C + 1;
    int low = checked_sp(int64_t(mem[C + pr::param_next]) - mem[C + pr::param_count]);
    if (low > sp) bad_stack(-1);
    save_stack(C, low, sp);
    sp = low;
    mem[C + pr::status] = st_sleeping;
    P = C;
  }
  bad_access();  // a caller chain that loops
}

bool proc_end(bool with_value, int32_t v) {
  int P = id;
  sp = checked_sp(int64_t(mem[P + pr::param_next]) - mem[P + pr::param_count]);
  eval_stack[sp] = with_value ? v : P;
  id = mem[P + pr::caller];
  remove_process(P);
  if (id & 1) {
    if (!valid_record(id)) bad_access();
    ip = mem[id + pr::saved_ip];
    return true;
  }
  if (id != 0 && with_value && valid_record(id - 1)) replace_saved_top(id - 1, v);
  mem[scheduled_id + pr::executed] = 1;
  return false;
}

bool proc_clone(int32_t target) {
  process_count++;
  creator_id = id;
  int r = choose_record(false, 0);
  memcpy(mem + r, mem + id, sizeof(int32_t) * size_t(record_len));
  mem[r] = r;
  mem[r + pr::saved_ip] = ip + 1;
  mem[r + pr::saved_stack] = 0;
  mem[r + pr::caller] = 0;
  link_child(id, r);
  mem[r + pr::younger] = 0;
  mem[r + pr::child] = 0;
  mem[r + pr::parent] = id;
  if (uint32_t(target) >= uint32_t(mem_words)) bad_jump();
  ip = target;
  return true;
}

void proc_init_private(int32_t end) {
  int64_t from = int64_t(ip) + 1, n = int64_t(end) - from;
  int64_t to = int64_t(id) + next_private_local;
  if (n < 0 || uint32_t(end) >= uint32_t(mem_words)) bad_jump();
  if (!valid_range(to, n)) bad_access();
  memmove(mem + to, mem + from, sizeof(int32_t) * size_t(n));
  next_private_local = wadd(next_private_local, int32_t(n));
  ip = end;
}

void proc_load_plugin(int32_t name) {
  if (plugin_load_operation) plugin_load_operation(string_at(name));
}

// ---- strings ----

void str_assign(int32_t d, int32_t s) {
  const char *t = str_of(s);
  str_put(d, t, bounded_len(s));
}

void str_pad(int32_t d, int32_t i) {
  int64_t cap = string_capacity(d);
  char *t = string_at(d);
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
  if (int64_t(n + add) > cap) add = size_t(cap) - n;
  memmove(t + n, str_of(s), add);
  t[n + add] = 0;
}

int32_t str_concat(int32_t a, int32_t b) {
  char buf[2 * tmp_string_chars + 2];
  size_t la = bounded_len(a), lb = bounded_len(b);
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
  if (len > size_t(tmp_string_chars)) {
    len = 0;
  } else {
    memcpy(buf, str_of(a), len);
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
  if (uint32_t(s) <= 255) return 1;
  return int32_t(bounded_len(s));
}

int str_compare(int32_t a, int32_t b) {
  if (uint32_t(a) <= 255 && uint32_t(b) <= 255) return a < b ? -1 : a > b;
  return strcmp(str_of(a), str_of(b));
}

uint32_t param_as_byte(int32_t c) {
  if (c >= 0 && c <= 255) return uint32_t(c);
  if (c >= 256 && int64_t(c) <= int64_t(record_area_end) + temp_strings_last) return memb[int64_t(c) * 4];
  return uint32_t(c) & 0xff;
}

uint32_t param_as_short(int32_t c) {
  if (c >= 0 && c <= 255) return uint32_t(c);
  if (c >= 256 && int64_t(c) <= int64_t(record_area_end) + temp_strings_last) return memw[int64_t(c) * 2];
  return uint32_t(c) & 0xffff;
}

}  // namespace interp

// ===================================================================
// The dispatch loop
// ===================================================================

uint32_t super::decode_instruction(const int32_t *at) {
  // The superinstructions that start with each opcode, in the list's order.
  static const auto starting_with = [] {
    std::array<std::vector<int>, 256> lists;
    for (int k = 0; k < count; k++) lists[patterns[k].ops[0]].push_back(k);
    return lists;
  }();
  const uint8_t opcode = uint8_t(*at);
  for (int k : starting_with[opcode]) {
    const pattern &p = patterns[k];
    bool same = true;
    for (int i = 1; same && i < p.length; i++) same = uint8_t(at[offset_of(p, i)]) == p.ops[i];
    if (same) return first_entry + uint32_t(k);
  }
  return opcode ? opcode : other_entry;
}

#define MOX_USE_GOTO 1
#define MOX_EXEC_NAME run_process_code_goto
#include "core/interpreter_body.inc"
#undef MOX_USE_GOTO
#undef MOX_EXEC_NAME

void run_process_code() {
  if (use_switch_dispatch) run_process_code_switch();
  else run_process_code_goto();
}
