// Superinstructions: the computed-goto build runs frequent sequences as one
// step through a decoded copy of the code. Each one must do exactly what its
// instructions do one by one (the switch build runs them so), and a game that
// writes into its own code must get the new instructions at once.
#include <climits>
#include <set>

#include "core/superinstructions.h"
#include "tests/harness.h"

namespace {

// Operand pairs: plain values, equal ones, overflow, division by 0 and by -1,
// shift counts past 31 and modulo 256, signs.
const int32_t value_pairs[][2] = {{7, 3},        {-7, 2},   {INT_MIN, -1}, {5, 0},  {1, 33},
                                  {-8, 257},     {3, 3},    {-1, 2},       {INT_MAX, 1}};

bool is_one_of(int o, std::initializer_list<int> ops) {
  for (int k : ops)
    if (o == k) return true;
  return false;
}
bool is_compare(int o) { return o >= op::cmp_eq && o <= op::cmp_ge; }
bool is_assign_operation(int o) { return o >= op::add_assign && o <= op::shl_assign; }
bool is_step(int o) { return o >= op::pre_inc && o <= op::post_dec; }
bool is_binary(int o) {
  return is_one_of(o, {op::add, op::subtract, op::mul, op::quotient, op::remainder, op::bit_and, op::bit_or,
                       op::bit_xor, op::shr, op::shl});
}
bool is_constant_operation(int o) { return is_one_of(o, {op::add_const, op::subtract_const, op::mul_const}); }

std::string name_of(int o) { return opcode_list[o - 1].name; }

// The instruction pushing value `which` (0: a, 1: b): a constant, the global
// ga or gb, the local la or lb (which hold the same values).
std::string push(int o, int which, int32_t value) {
  if (o == op::push_const) return "push_const " + std::to_string(value) + "\n";
  if (o == op::push_global) return std::string("push_global ") + (which ? "gb" : "ga") + "\n";
  return std::string("push_local ") + (which ? "lb" : "la") + "\n";
}
// The instruction pushing the place written: the global t or the local lt.
std::string place(int o) { return o == op::push_const ? "push_const t\n" : "push_local_addr lt\n"; }
std::string result_of_place(int o, const std::string &slot) {
  return "push_const " + slot + "\n" + (o == op::push_const ? "push_global t\n" : "push_local lt\n") + "assign_drop\n";
}

// A snippet that runs pattern p on the values (a, b) and leaves what it did
// in r[slot]. Every pattern starts right after a nop, so decoding starts at
// its first instruction; each snippet stores a, b into ga, gb, la, lb and a
// into t and lt first.
std::string snippet(const super::pattern &p, int32_t a, int32_t b, int slot, int index) {
  const std::string r = "r+" + std::to_string(slot), n = std::to_string(index);
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  std::string s = "push_const2 ga, " + sa + "\nassign_drop\npush_const2 gb, " + sb + "\nassign_drop\n" +
                  "push_const2 t, " + sa + "\nassign_drop\n" + "push_local_addr la\npush_const " + sa +
                  "\nassign_drop\npush_local_addr lb\npush_const " + sb + "\nassign_drop\n" +
                  "push_local_addr lt\npush_const " + sa + "\nassign_drop\n";
  auto op_at = [&](int k) { return int(p.ops[k]); };
  const size_t setup_end = s.size();
  const std::string jump_tail = "jump_false f" + n + "\npush_const2 " + r + ", 1\nassign_drop\njump e" + n + "\nf" + n +
                                ":\npush_const2 " + r + ", 2\nassign_drop\ne" + n + ":\n";
  const int last = op_at(p.length - 1);
  if (p.length == 5) {  // place k1 k2 binary assign_drop
    s += "nop\n" + place(op_at(0)) + push(op_at(1), 0, a) + push(op_at(2), 1, b) + name_of(op_at(3)) +
         "\nassign_drop\n" + result_of_place(op_at(0), r);
  } else if (p.length == 2 && op_at(0) == op::push_local_addr) {  // place k
    s += "nop\n" + place(op_at(0)) + push(op_at(1), 1, b) + "nop\nassign_drop\n" + result_of_place(op_at(0), r);
  } else if (p.length == 2 && last == op::assign_drop) {  // (t a b) binary assign_drop
    s += "push_const3 t, " + sa + ", " + sb + "\nnop\n" + name_of(op_at(0)) + "\nassign_drop\n" +
         result_of_place(op::push_const, r);
  } else if (p.length == 4 && is_constant_operation(op_at(2))) {  // place k constant-operation assign_drop
    s += "nop\n" + place(op_at(0)) + push(op_at(1), 0, a) + name_of(op_at(2)) + " " + sb + "\nassign_drop\n" +
         result_of_place(op_at(0), r);
  } else if (p.length == 4 && is_assign_operation(op_at(2))) {  // place k assign drop
    s += "nop\n" + place(op_at(0)) + push(op_at(1), 1, b) + name_of(op_at(2)) + "\ndrop\n" + result_of_place(op_at(0), r);
  } else if (p.length == 4) {  // k1 k2 compare jump_false
    s += "nop\n" + push(op_at(0), 0, a) + push(op_at(1), 1, b) + name_of(op_at(2)) + "\n" + jump_tail;
  } else if (p.length == 3 && last == op::load_indexed) {  // k1 k2 load_indexed: t's word as t-1 and 1
    auto part = [&](int o, int which) {
      return o == op::push_const ? std::string("push_const ") + (which ? "1" : "t-1") + "\n" : push(o, which, 0);
    };
    s += "push_const2 ga, t-1\nassign_drop\npush_const2 gb, 1\nassign_drop\npush_local_addr la\npush_const t-1\n"
         "assign_drop\npush_local_addr lb\npush_const 1\nassign_drop\n";
    s += "push_const " + r + "\nnop\n" + part(op_at(0), 0) + part(op_at(1), 1) + "load_indexed\nnop\nassign_drop\n";
  } else if (p.length == 3 && last == op::assign_drop && is_binary(op_at(1))) {  // (t a) k binary assign_drop
    s += "push_const2 t, " + sa + "\nnop\n" + push(op_at(0), 1, b) + name_of(op_at(1)) + "\nassign_drop\n" +
         result_of_place(op::push_const, r);
  } else if (p.length == 3 && last == op::assign_drop) {  // place k assign_drop
    s += "nop\n" + place(op_at(0)) + push(op_at(1), 1, b) + "assign_drop\n" + result_of_place(op_at(0), r);
  } else if (p.length == 3 && is_compare(op_at(1))) {  // (a) k compare jump_false
    s += "push_const " + sa + "\nnop\n" + push(op_at(0), 1, b) + name_of(op_at(1)) + "\n" + jump_tail;
  } else if (p.length == 3 && is_step(op_at(1))) {  // place step drop
    s += "nop\n" + place(op_at(0)) + name_of(op_at(1)) + "\ndrop\n" + result_of_place(op_at(0), r);
  } else if (p.length == 3) {  // k1 k2 binary
    s += "push_const " + r + "\nnop\n" + push(op_at(0), 0, a) + push(op_at(1), 1, b) + name_of(last) +
         "\nnop\nassign_drop\n";
  } else if (is_compare(op_at(0))) {  // (a b) compare jump_false
    s += "push_const2 " + sa + ", " + sb + "\nnop\n" + name_of(op_at(0)) + "\n" + jump_tail;
  } else if (is_assign_operation(op_at(0))) {  // (t b) assign drop
    s += "push_const2 t, " + sb + "\nnop\n" + name_of(op_at(0)) + "\ndrop\n" + result_of_place(op::push_const, r);
  } else if (is_constant_operation(last)) {  // k constant-operation
    s += "push_const " + r + "\nnop\n" + push(op_at(0), 0, a) + name_of(last) + " " + sb + "\nnop\nassign_drop\n";
  } else if (last == op::push_const || last == op::push_global || last == op::push_local) {  // k1 k2
    s += "push_const " + r + "\nnop\n" + push(op_at(0), 0, a) + push(op_at(1), 1, b) +
         "nop\nsubtract\nnop\nassign_drop\n";
  } else {  // (a) k binary
    s += "push_const " + r + "\npush_const " + sa + "\nnop\n" + push(op_at(0), 1, b) + name_of(last) +
         "\nnop\nassign_drop\n";
  }
  // The label s<index> names the pattern's first instruction, after the nop.
  const size_t nop = s.find("nop\n", setup_end);
  return s.insert(nop + 4, "s" + n + ":\n");
}

constexpr int pairs = int(std::size(value_pairs));

std::string every_superinstruction() {
  std::string s = ".global r[" + std::to_string(super::count * pairs) +
                  "]\n.global ga\n.global gb\n.global t\n.local la\n.local lb\n.local lt\nprocess main\n";
  for (int k = 0; k < super::count; k++)
    for (int v = 0; v < pairs; v++)
      s += snippet(super::patterns[k], value_pairs[v][0], value_pairs[v][1], k * pairs + v, k * pairs + v);
  return s + "end_process\n";
}

TEST(Superinstructions, EachDoesWhatItsInstructionsDoOneByOne) {
  const std::string source = every_superinstruction();
  std::vector<int32_t> results[2];
  for (int dispatch : {1, 0}) {  // the switch build runs the instructions one by one
    vm_use_switch_dispatch = dispatch;
    harness::Game g(source);
    ASSERT_TRUE(g.ok);
    g.frames(1);
    const int r = g.addr("r");
    results[dispatch].assign(vm_mem + r, vm_mem + r + super::count * pairs);
    if (dispatch == 0) {
      // Each snippet's pattern was run as its superinstruction: the decoded
      // copy names it at the snippet's first instruction.
      for (int k = 0; k < super::count; k++) {
        const int at = g.addr("s" + std::to_string(k * pairs));
        EXPECT_EQ(vm_decoded_copy[at], super::first_entry + uint32_t(k)) << "superinstruction " << k;
      }
    }
  }
  vm_use_switch_dispatch = 0;
  for (int k = 0; k < super::count; k++)
    for (int v = 0; v < pairs; v++)
      EXPECT_EQ(results[0][size_t(k * pairs + v)], results[1][size_t(k * pairs + v)])
          << "superinstruction " << k << " with " << value_pairs[v][0] << ", " << value_pairs[v][1];
}

}  // namespace

namespace {

// A loop whose condition and steps run as superinstructions; between its
// runs the game rewrites words of that code: an operand, an opcode in the
// middle of a sequence, the first opcode, the upper bits of an instruction
// word (which are no part of the opcode) and the step of a counter.
// r[k] holds what the counter did during run k.
const char *self_modifying_game = R"(
.global i = 0
.global n = 10
.global other_n = 3
.global count = 0
.global run = 0
.global r[8]
process main
top:
  push_global i
  push_global n
  cmp_lt
  jump_false done
  push_const i
  post_inc
  drop
counter:
  push_const count
  post_inc
  drop
  jump top
done:
  push_const r
  push_global run
  add
  push_global count
  assign_drop
  push_const run
  pre_inc
  push_const 1
  case_eq not1
  drop
  push_const2 top+3, other_n      ; while i < other_n
  assign_drop
  jump again
not1:
  push_const 2
  case_eq not2
  drop
  push_const2 top+4, 10           ; cmp_lt becomes cmp_le: while i <= other_n
  assign_drop
  jump again
not2:
  push_const 3
  case_eq not3
  drop
  push_const2 top, 1              ; push_global i becomes push_const i: while &i <= 3
  assign_drop
  jump again
not3:
  push_const 4
  case_eq not4
  drop
  push_const2 top, 0x7a5a5a41     ; push_global again, with other upper bits
  assign_drop
  jump again
not4:
  push_const 5
  case_eq not5
  drop
  push_const2 counter+2, 41       ; count++ becomes count--
  assign_drop
  jump again
not5:
  drop
  end_process
again:
  push_const2 i, 0
  assign_drop
  push_const2 count, 0
  assign_drop
  jump top
)";

TEST(Superinstructions, AGameThatWritesIntoItsCodeRunsTheNewInstructions) {
  for (int dispatch : {0, 1}) {
    vm_use_switch_dispatch = dispatch;
    harness::Game g(self_modifying_game);
    ASSERT_TRUE(g.ok);
    g.frames(1);
    EXPECT_EQ(vm_process_count, 0);
    const int r = g.addr("r");
    const std::vector<int32_t> runs(vm_mem + r, vm_mem + r + 6), want{10, 3, 4, 0, 4, -4};
    EXPECT_EQ(runs, want) << (dispatch ? "switch" : "goto") << " build";
  }
  vm_use_switch_dispatch = 0;
}

}  // namespace

namespace {

// Fused sequences whose store lands on their own trailing drop: the word
// there runs as what it has become. Adding 30 makes a drop (28) a nop (58),
// which leaves the value on the stack for the assign_drop after it;
// subtracting 1 makes it end_process (27). Each game starts with r and r+1
// on the stack and the sequence at s, after a nop.
struct stored_over_drop_case {
  const char *sequence;
  int32_t r0, r1;  // r[0] and r[1] after a frame
};
const stored_over_drop_case stored_over_drop_cases[] = {
    {"push_const d\npush_const 30\nadd_assign\n", 0, 58},
    {"push_const d\npush_global minus30\nsubtract_assign\n", 0, 58},
    {"push_const d\npre_dec\n", 0, 0},
    {"push_const d\npost_dec\n", 0, 0},
    {"push_const2 d, 30\nnop\ns2:\nadd_assign\n", 0, 58},
};

TEST(Superinstructions, AStoreOverTheTrailingDropOfASequenceRunsWhatTheDropBecame) {
  for (const stored_over_drop_case &c : stored_over_drop_cases) {
    const std::string source = std::string(".global r[2]\n.global minus30 = -30\nprocess main\n") +
                               "push_const2 r, r+1\nnop\ns:\n" + c.sequence + "d:\ndrop\nassign_drop\nend_process\n";
    for (int dispatch : {0, 1}) {
      vm_use_switch_dispatch = dispatch;
      harness::Game g(source);
      ASSERT_TRUE(g.ok);
      g.frames(1);
      const int r = g.addr("r");
      EXPECT_EQ(std::vector<int32_t>(vm_mem + r, vm_mem + r + 2), std::vector<int32_t>({c.r0, c.r1}))
          << (dispatch ? "switch" : "goto") << " build:\n" << c.sequence;
      if (dispatch == 0) {  // the sequence did run fused
        const std::string start = source.find("s2:") != std::string::npos ? "s2" : "s";
        EXPECT_GE(vm_decoded_copy[g.addr(start)], super::first_entry) << c.sequence;
      }
    }
  }
  vm_use_switch_dispatch = 0;
}

}  // namespace
