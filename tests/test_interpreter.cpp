// The interpreter's instructions, run in this process under both dispatch
// builds and both memory schemes: each case is a snippet that leaves one
// value, stored into r[k].
#include <climits>
#include <regex>

#include "core/checks.h"
#include "tests/harness.h"

namespace {

// A snippet of assembly and the single value it must leave on the stack.
struct Case {
  const char *code;  // leaves one value on the stack
  int32_t want;
};

// All cases run in this order in one process and share v and arr. For example, assign sets v to 5,
// add_assign 7 gives 12, post_inc, pre_dec and post_dec yield 12 and leave 11, and shl_assign 3
// gives 11 << 3 = 88. Reordering the cases changes their expected values. The arithmetic cases
// show that quotients truncate toward zero, that division by zero gives 0, that INT_MIN / -1 stays
// INT_MIN, and that shr shifts in the sign bit.
const Case word_cases[] = {
    {".word 0x12345601\n .word 7", 7},  // only the low byte is the opcode
    {".word 0\n .word 200\n push_const 9", 9},  // opcode 0 and 200 do nothing
    {"push_const2 0x7fffffff, 1\n add", INT_MIN},
    {"push_const2 -7, 2\n quotient", -3},
    {"push_const2 -7, 2\n remainder", -1},
    {"push_const2 7, -2\n remainder", 1},
    {"push_const2 5, 0\n quotient", 0},
    {"push_const2 5, 0\n remainder", 0},
    {"push_const2 0x80000000, -1\n quotient", INT_MIN},
    {"push_const2 0x80000000, -1\n remainder", 0},
    {"push_const2 0x10000, 0x10000\n mul", 0},
    {"push_const2 1, 32\n shl", 0},
    {"push_const2 1, 31\n shl", INT_MIN},
    {"push_const2 1, 257\n shl", 2},  // counts are taken modulo 256
    {"push_const2 -8, 40\n shr", -1},
    {"push_const2 -8, 1\n shr", -4},
    {"push_const2 -1, 2\n cmp_lt", 1},
    {"push_const2 3, 3\n cmp_ge", 1},
    {"push_const2 3, 4\n cmp_ne", 1},
    {"push_const 5\n neg", -5},
    {"push_const 0\n bit_not", -1},
    {"push_const3 6, 3, 5\n bit_and\n bit_or", 7},
    {"push_const 10\n add_const -3\n mul_const 4\n subtract_const 8\n quotient_const 5", 4},
    {"push_const2 r, 3\n index 2", 0},  // replaced below: index of r
    {"push_const 2\n jump_false t1\n push_const 1\n jump e1\nt1: push_const 0\ne1:", 0},  // 2 is false
    {"push_const 3\n jump_false t2\n push_const 1\n jump e2\nt2: push_const 0\ne2:", 1},
    {"push_const 4\n push_const 4\n case_eq c1\n drop\n push_const 1\n jump c2\nc1: drop\n push_const 0\nc2:", 1},
    {"push_const 9\n push_const2 1, 8\n case_range c3\n drop\n push_const 1\n jump c4\nc3: drop\n push_const 0\nc4:", 0},
    {"push_const v\n push_const 5\n assign\n drop\n push_global v", 5},
    {"push_const v\n push_const 7\n add_assign", 12},
    {"push_const v\n post_inc\n drop\n push_const v\n pre_dec\n drop\n push_const v\n post_dec", 12},
    {"push_const v\n push_const 3\n shl_assign", 88},
    {"push_const v\n push_const -1\n remainder_assign\n drop\n push_global v", 0},
    {"push_const arr\n push_const 2\n load_indexed", 30},
    {"push_const arr\n load_offset 1", 20},
    {"push_const arr\n store_const 11\n push_global arr", 11},
    {"push_local_addr x\n push_const 40\n assign_drop\n push_local x", 40},
    {"push_const x\n local_addr\n load\n push_const x\n load_local\n add", 80},
    {"push_id\n push_const 0\n load_indexed\n push_id\n cmp_eq", 1},
    {"skip_word 99\n push_const 6", 6},
    {"nop\n nop2\n push_const 8", 8},
};

// Builds one process in which each case stores its value into r+k, so r (64 words) bounds the
// number of cases, and main ends within the first frame.
std::string program() {
  std::string s = ".global r[64]\n.global v = 0\n.global arr[3] = 10, 20, 30\nprocess main\n";
  for (size_t k = 0; k < std::size(word_cases); k++)
    s += " push_const r+" + std::to_string(k) + "\n " + word_cases[k].code + "\n assign_drop\n";
  s += " end_process\n";
  return s;
}

// The parameter: bit 0 the switch build, bit 1 the checked memory scheme
// (for the images the test maps; put back afterwards).
class Interpreter : public ::testing::TestWithParam<int> {
 protected:
  // Bit 1 of the parameter picks the memory scheme. The previous scheme is saved so TearDown can
  // put it back for tests outside this suite.
  void SetUp() override {
    scheme_before = vm_memory_scheme;
    vm_memory_scheme = GetParam() & 2 ? memory_scheme::checked : memory_scheme::guard_pages;
  }
  void TearDown() override {
    vm_memory_scheme = scheme_before;
    // The dispatch flag is reset so that later tests run under the goto build.
    vm_use_switch_dispatch = 0;
  }
  memory_scheme scheme_before = memory_scheme::undecided;
};

TEST_P(Interpreter, WordInstructions) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(program());
  g.frames(1);
  // A process count of 0 shows that main reached end_process in this one frame without stopping on
  // an error.
  EXPECT_EQ(vm_process_count, 0);
  int r = g.addr("r");
  for (size_t k = 0; k < std::size(word_cases); k++) {
    int32_t want = word_cases[k].want;
    // The index case cannot know r's address when the table is written. push_const2 r, 3 followed
    // by index 2 should give r + 3 x 2, that is r + 6.
    if (std::string(word_cases[k].code).find("index 2") != std::string::npos) want = r + 6;
    EXPECT_EQ(vm_mem[r + int(k)], want) << "case " << k << ": " << word_cases[k].code;
  }
  vm_use_switch_dispatch = 0;
}

// These cases also run in order and share b, h and s. Byte and 16-bit stores keep only the low 8
// or 16 bits: 300 becomes 44, 0x1ffff becomes 0xffff, and post_inc of 255 wraps to 0. A fixed
// string variable truncates, so tiny[4] keeps 4 characters.
const Case byte_string_cases[] = {
    // bytes
    {"push_const2 b, 0\n push_const 255\n byte_assign\n drop\n push_const2 b, 0\n byte_post_inc", 255},
    {"push_const2 b, 0\n byte_load", 0},  // the increment wrapped to 0
    {"push_const2 b, 5\n push_const 300\n byte_assign", 44},
    {"push_const2 b+1, 1\n byte_load", 44},  // (b, 5) is byte 1 of the next word
    {"push_const2 b, 2\n push_const 77\n byte_assign\n drop\n push_const2 b, 2\n push_const 256\n byte_quotient_assign", 0},
    {"push_const2 b, 3\n push_const 77\n byte_assign\n drop\n push_const2 b, 3\n push_const 257\n byte_quotient_assign", 77},
    {"push_const2 b, 3\n push_const 3\n byte_shl_assign", (77 << 3) & 255},
    {"push_const2 b, 3\n push_const 8\n byte_shl_assign", 0},
    {"push_const2 b, 3\n byte_pre_dec", 255},
    // 16-bit units
    {"push_const2 h, 0\n push_const 0x1ffff\n short_assign", 0xffff},
    {"push_const2 h, 0\n short_pre_inc", 0},
    {"push_const2 h, 1\n push_const 1000\n short_add_assign\n drop\n push_const2 h, 1\n push_const 3\n short_quotient_assign", 333},
    {"push_const2 h, 1\n push_const 16\n short_shr_assign", 0},
    // strings
    {"push_const 0\n string_len", 1},
    {"push_const \"hello\"\n string_len", 5},
    {"push_const2 'a', 'b'\n string_concat\n push_const \"ab\"\n string_eq", 1},
    {"push_const \"abc\"\n push_const 1\n string_cut\n push_const \"ab\"\n string_eq", 1},
    {"push_const \"abc\"\n push_const 5\n string_cut\n string_len", 0},
    {"push_const \"abc\"\n push_const -2\n string_cut\n push_const \"abc  \"\n string_eq", 1},
    {"push_const s\n push_const \"ab\"\n string_assign\n push_const 4\n push_const 0\n string_pad\n drop\n drop\n drop\n"
     " push_const2 s, 2\n byte_load\n push_const2 s, 3\n byte_load\n add\n push_const2 s, 5\n byte_load\n add",
     64},
    {"push_const s\n push_const \"xy\"\n string_assign\n push_const \"z\"\n string_append\n push_const \"xyz\"\n string_eq", 1},
    {"push_const s\n push_const 1\n string_cut_assign\n push_const \"xy\"\n string_eq", 1},
    {"push_const2 \"abc\", \"abd\"\n string_lt", 1},
    {"push_const2 \"ab\", \"abc\"\n string_lt", 1},
    {"push_const2 'b', 'a'\n string_gt", 1},
    {"push_const2 'a', \"a\"\n string_eq", 1},
    {"push_const2 233, \"z\"\n string_gt", 1},  // bytes compare unsigned
    {"push_const tiny\n push_const \"this text is far too long\"\n string_assign\n string_len", 4},
};

// Same layout as program(), with byte, 16-bit and string variables for the cases to share.
std::string byte_program() {
  std::string s =
      ".global r[64]\n.global b[4]\n.global h[2]\n.strvar s[16]\n.strvar tiny[4]\nprocess main\n";
  for (size_t k = 0; k < std::size(byte_string_cases); k++)
    s += " push_const r+" + std::to_string(k) + "\n " + byte_string_cases[k].code + "\n assign_drop\n";
  s += " end_process\n";
  return s;
}

TEST_P(Interpreter, ByteShortAndStringInstructions) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(byte_program());
  g.frames(1);
  int r = g.addr("r");
  for (size_t k = 0; k < std::size(byte_string_cases); k++)
    EXPECT_EQ(vm_mem[r + int(k)], byte_string_cases[k].want) << "case " << k << ": " << byte_string_cases[k].code;
  vm_use_switch_dispatch = 0;
}

TEST_P(Interpreter, FiveTemporariesReuseTheFirstBuffer) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(R"(
.global t[5]
process main
  push_const t
  push_const2 'a', 'b'
  string_concat
  assign_drop
  push_const t+1
  push_const2 'c', 'd'
  string_concat
  assign_drop
  push_const t+2
  push_const2 'e', 'f'
  string_concat
  assign_drop
  push_const t+3
  push_const2 'g', 'h'
  string_concat
  assign_drop
  push_const t+4
  push_const2 'i', 'j'
  string_concat
  assign_drop
  end_process
)");
  g.frames(1);
  int t = g.addr("t");
  // The fifth concatenation reuses the first temporary buffer, so t[4] equals t[0], and t[0] now
  // reads "ij" instead of "ab".
  EXPECT_EQ(vm_mem[t + 4], vm_mem[t]);
  EXPECT_NE(vm_mem[t + 1], vm_mem[t]);
  EXPECT_EQ(std::string(string_at(vm_mem[t])), "ij");
  EXPECT_EQ(vm_mem[vm_mem[t] - 1], int32_t(0xdad00402u));  // the guard word before the buffer
  vm_use_switch_dispatch = 0;
}

// Arguments are taken in the order they were pushed: 5 is stored by address, "xyz" as a byte gives
// 'x', "pq" as a 16-bit unit gives 'p' and 'q', 'k' becomes a one-character string, and 0x7fff1234
// as a byte keeps 0x34.
TEST_P(Interpreter, ParametersOfEveryKind) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(R"(
.global w
.global bytes
.global shorts
.strvar text[8]
process main
  push_const4 5, "xyz", "pq", 'k'
  push_const 0x7fff1234
  call_process taker
  drop
  end_process
process taker
  param_count 5
  push_const w
  param_to_addr
  push_const2 bytes, 0
  param_to_byte
  push_const2 shorts, 0
  param_to_short
  push_const text
  param_to_str
  push_const2 bytes, 1
  param_to_byte
  end_process
)");
  g.frames(1);
  EXPECT_EQ(g.word("w"), 5);
  EXPECT_EQ(g.word("bytes") & 0xffff, 'x' | 0x34 << 8);  // string: first char; number: mod 256
  EXPECT_EQ(g.word("shorts") & 0xffff, 'p' | 'q' << 8);
  EXPECT_EQ(g.str("text"), "k");
  vm_use_switch_dispatch = 0;
}

// Names the four instances, for example GotoGuardPages or SwitchChecked, from the two parameter
// bits.
INSTANTIATE_TEST_SUITE_P(DispatchAndScheme, Interpreter, ::testing::Values(0, 1, 2, 3), [](const auto &test) {
  return std::string(test.param & 1 ? "Switch" : "Goto") + (test.param & 2 ? "Checked" : "GuardPages");
});

}  // namespace

namespace {

TEST(Interpreter, MemoryBlocksAreReachedByTheMemoryInstructions) {
  harness::Game g(R"(
.global blk
.global r[3]
process main
  push_const blk
  push_const 10
  call_builtin malloc
  assign_drop
  push_global blk
  add_const 9
  push_const 42
  assign_drop
  push_const r
  push_global blk
  load_offset 9
  assign_drop
  push_global blk
  push_const 5
  push_const 0x1ff
  byte_assign
  drop
  push_const r+1
  push_global blk
  push_const 5
  byte_load
  assign_drop
  push_global blk
  push_const 3
  push_const 0x12345
  short_assign
  drop
  push_const r+2
  push_global blk
  add_const 1
  load
  assign_drop
  end_process
)");
  // The block is taken with 10 words. The store at offset 9, the byte at 5, and the 16-bit unit at
  // 3 are all reached through the block's address, not through an image address.
  g.frames(1);
  int32_t blk = g.word("blk");
  EXPECT_FALSE(blk >= 0 && blk < vm_mem_words);  // the block lies outside the image
  game_word *r = &g.word("r");
  EXPECT_EQ(r[0], 42);
  EXPECT_EQ(r[1], 0xff);
  // 0x12345 is cut to 0x2345 as a 16-bit store. Unit 3 of the block is the high half of its word
  // 1.
  EXPECT_EQ(r[2] >> 16, 0x2345);  // unit 3 is the high half of word 1
}

TEST(Interpreter, FreedBlocksAreNoLongerReachable) {
  auto r = harness::run_game(R"(
.global blk
process main
  push_const blk
  push_const 4
  call_builtin malloc
  assign_drop
  push_global blk
  call_builtin_drop free
  push_global blk
  load
  frame
)");
  // run_game runs the program as its own process: loading from a freed block ends it with status
  // 26 and this message.
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.out, "Error: Invalid memory access!\n");
}

// MOX_SWITCH=1 runs the game under the switch build: what the game's
// plug-in call sees while the program's own loop runs it.
int dispatch_seen = -1;
// Runs as a plug-in call from inside the game, so it records the dispatch flag that run_game_loop
// actually used.
void see_dispatch() { dispatch_seen = vm_use_switch_dispatch; }

TEST(Interpreter, MoxSwitchChoosesTheSwitchBuild) {
  // The test uses the last plug-in slot and clears it at the end.
  const int slot = max_plugin_functions - 1;
  vm_plugin_functions[slot] = see_dispatch;
  const std::string game = "process main\n call_plugin " + std::to_string(slot) + "\n end_process\n";
  struct {
    const char *setting;  // null: unset
    int dispatch;
  } cases[] = {{"1", 1}, {"0", 0}, {nullptr, 0}, {"1", 1}};
  for (const auto &c : cases) {
    harness::Game g(game);
    ASSERT_TRUE(g.ok);
    if (c.setting) setenv("MOX_SWITCH", c.setting, 1);
    else unsetenv("MOX_SWITCH");
    // MOX_UNPACED keeps the loop from waiting between frames.
    setenv("MOX_UNPACED", "1", 1);
    dispatch_seen = -1;
    run_game_loop();  // reads the settings, starts again and runs until main ends
    EXPECT_EQ(dispatch_seen, c.dispatch) << "MOX_SWITCH=" << (c.setting ? c.setting : "(unset)");
  }
  unsetenv("MOX_SWITCH");
  unsetenv("MOX_UNPACED");
  vm_use_switch_dispatch = 0;
  vm_plugin_functions[slot] = nullptr;
}

}  // namespace

namespace {

// Fatal ends leave the frame by throwing, as the fuzz targets' do.
struct game_stopped {};
// Throwing instead of exiting lets frame_stops catch the fatal end and the test process go on.
[[noreturn]] void stop_game() { throw game_stopped{}; }

// Runs g's next frame; whether it was stopped.
bool frame_stops(harness::Game &g) {
  try {
    g.frames(1);
  } catch (const game_stopped &) {
    return true;
  }
  return false;
}

// What g's next frame printed when it was stopped, or "" when it ended normally.
std::string fatal_end_of_frame(harness::Game &g) {
  // The hook is set only for this one frame, so a fatal error elsewhere is not turned into an
  // exception. The output is kept only when the frame was stopped.
  vm_fatal_hook = stop_game;
  testing::internal::CaptureStdout();
  const bool stopped = frame_stops(g);
  vm_fatal_hook = nullptr;
  std::string out = testing::internal::GetCapturedStdout();
  return stopped ? out : "";
}

TEST_P(Interpreter, MemoryBlocksAreTakenUsedAndFreed) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(R"(
.global a
.global b
.global r[6]
process main
  push_const a
  push_const 10
  call_builtin malloc
  assign_drop
  push_const b
  push_const 1000
  call_builtin malloc
  assign_drop
  push_global a         ; the last word of each block
  add_const 9
  push_const 7
  assign_drop
  push_global b
  add_const 999
  push_const 8
  assign_drop
  push_const r
  push_global a
  load_offset 9
  assign_drop
  push_const r+1
  push_global b
  load_offset 999
  assign_drop
  push_const r+2
  push_global a
  call_builtin free
  assign_drop
  push_const r+3        ; a new block in a's place starts zeroed
  push_const 10
  call_builtin malloc
  assign_drop
  push_const r+4
  push_global r+3
  load_offset 9
  assign_drop
  push_const r+5
  push_global r+3
  call_builtin free
  assign_drop
  frame
)");
  ASSERT_TRUE(g.ok);
  g.frames(1);
  const int32_t a = g.word("a"), b = g.word("b");
  const game_word *r = &g.word("r");
  // The test expects every block address to be odd and to lie past the image's words. b starting
  // past a + 10 means the two blocks do not overlap.
  EXPECT_EQ(a & 1, 1);
  EXPECT_EQ(b & 1, 1);
  EXPECT_GE(a, vm_mem_words);
  EXPECT_GT(b, a + 10);
  EXPECT_EQ(r[0], 7);
  EXPECT_EQ(r[1], 8);
  // free returns 1 for a block that was taken. The new block in a's place reads 0 at offset 9 even
  // though 7 was stored there before.
  EXPECT_EQ(r[2], 1);
  EXPECT_EQ(r[3] & 1, 1);
  EXPECT_EQ(r[4], 0);
  EXPECT_EQ(r[5], 1);
  EXPECT_TRUE(valid_data(b + 999));
  // a is invalid: its own block was freed, and so was the block that was later taken in its place.
  EXPECT_FALSE(valid_data(a));
  vm_use_switch_dispatch = 0;
}

TEST_P(Interpreter, StrayWordAccessesAndJumpsStopTheGame) {
  vm_use_switch_dispatch = GetParam() & 1;
  const struct {
    const char *what, *code, *out;
  } cases[] = {
      {"load before the image", "push_const -5\n load", "Error: Invalid memory access!\n"},
      {"store into the zero words after the image", "push_global past\n push_const 1\n assign",
       "Error: Invalid memory access!\n"},
      {"load far past the image", "push_global 0x7fffffff", "Error: Invalid memory access!\n"},
      {"the highest index", "push_const -1\n post_inc", "Error: Invalid memory access!\n"},
      {"a freed block", "push_global r\n call_builtin free\n push_global r\n load",
       "Error: Invalid memory access!\n"},
      {"jump past the image", "jump 0x7ffffff0", "Error: Invalid jump!\n"},
      {"jump to a negative place", "push_const 0\n jump_false -8", "Error: Invalid jump!\n"},
  };
  for (const auto &c : cases) {
    // Each case gets a fresh game. The prelude takes a 4-word block into r, so the freed-block
    // case has something to free.
    harness::Game g(std::string(".global past\n.global r\nprocess main\n push_const r\n push_const 4\n"
                                " call_builtin malloc\n assign_drop\n") +
                    c.code + "\n frame\n");
    ASSERT_TRUE(g.ok) << c.what;
    // past can only be set after assembly, because vm_mem_words is the size of the image that was
    // just loaded.
    g.word("past") = vm_mem_words;
    // The image is checked under the checked scheme, and also under guard pages when guard pages
    // cannot be used on this host.
    EXPECT_EQ(image_is_checked(), (GetParam() & 2) != 0 || !guard_pages_possible());
    EXPECT_EQ(fatal_end_of_frame(g), c.out) << c.what;
  }
  // The zero words after the image read as 0 under both schemes.
  harness::Game g(R"(
.global past
.global r[2] = 7, 7
process main
  push_const r
  push_global past
  load
  assign_drop
  push_const r+1
  push_global past
  add_const 1023
  load
  assign_drop
  end_process
)");
  ASSERT_TRUE(g.ok);
  // Reads at past and at past + 1023 both give 0, overwriting the 7s already in r.
  g.word("past") = vm_mem_words;
  g.frames(1);
  EXPECT_EQ((&g.word("r"))[0], 0);
  EXPECT_EQ((&g.word("r"))[1], 0);
}

// A word the game writes reads back as the same bytes and 16-bit units
// whatever the host's byte order: the image's order, low byte first.
TEST_P(Interpreter, AWordReadsBackAsLittleEndianBytesAndUnits) {
  // w[1] is built from byte and 16-bit stores: byte 4 = 0xef and byte 5 = 0xab, then unit 3 =
  // 0xcdef fills bytes 6 and 7, giving 0xcdefabef.
  vm_use_switch_dispatch = GetParam() & 1;
  const struct {
    const char *read;
    int32_t want;
  } reads[] = {
      {"push_const2 w, 0\n byte_load", 0x44},    {"push_const2 w, 1\n byte_load", 0x33},
      {"push_const2 w, 2\n byte_load", 0x22},    {"push_const2 w, 3\n byte_load", 0x11},
      {"push_const2 w, 0\n short_load", 0x3344}, {"push_const2 w, 1\n short_load", 0x1122},
      {"push_const2 w, 4\n byte_load", 0xef},    {"push_const2 w, 3\n short_load", 0xcdef},
  };
  // w[0] = 0x11223344 by a word store; w[1] by a byte and 16-bit stores.
  std::string src = R"(
.global w[2]
.global r[8]
process main
  push_const2 w, 0x11223344
  assign_drop
  push_const3 w, 4, 0xef
  byte_assign
  drop
  push_const3 w, 5, 0xab
  byte_assign
  drop
  push_const3 w, 3, 0xcdef
  short_assign
  drop
)";
  for (size_t k = 0; k < std::size(reads); k++)
    src += " push_const r+" + std::to_string(k) + "\n " + reads[k].read + "\n assign_drop\n";
  harness::Game g(src + " end_process\n");
  ASSERT_TRUE(g.ok);
  g.frames(1);
  for (size_t k = 0; k < std::size(reads); k++) EXPECT_EQ((&g.word("r"))[k], reads[k].want) << reads[k].read;
  EXPECT_EQ(uint32_t((&g.word("w"))[1]), 0xcdefabefu);
}

// A frame that counts for a long while before it reaches `frame` (the
// source lines 5 to 10 of test.mxs).
const char *const long_loop = R"(
.global i
process main
loop:
  push_const i
  post_inc
  push_const 0x20000000
  cmp_lt
  jump_false done
  jump loop
done:
  frame
)";

// A frame that never ends is looked at while it runs; here the look ends
// the game. The loop ends by itself after some seconds, so a missing look
// fails rather than hangs.
TEST_P(Interpreter, AFrameThatRunsLongIsLookedAt) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(long_loop);
  ASSERT_TRUE(g.ok);
  const int interval = vm_long_run_interval_ms;
  // Looks come every 5 ms, and the first look throws, so the frame ends long before the loop's
  // 0x20000000 counts.
  vm_long_run_interval_ms = 5;
  vm_long_run_check = stop_game;
  const bool looked = frame_stops(g);
  vm_long_run_interval_ms = interval;
  vm_long_run_check = nullptr;
  EXPECT_TRUE(looked);
  // i is still below the limit, which shows that the frame was stopped in the middle of the loop
  // and did not end by itself.
  EXPECT_LT(g.word("i"), 0x20000000);
  vm_use_switch_dispatch = 0;
}

// A frame stuck past vm_stuck_frame_ms names its process and source line
// once on standard error, and the game goes on: the looks after it find the
// loop still counting, and the last one ends the game.
TEST_P(Interpreter, AFrameStuckIsNamedOnceAndTheGameGoesOn) {
  vm_use_switch_dispatch = GetParam() & 1;
  harness::Game g(long_loop);
  ASSERT_TRUE(g.ok);
  harness::TempDir dir;
  // The source map is written under the image's name with .srcmap and loaded through the image's
  // path. The stuck-frame message uses it to name test.mxs and a line.
  dir.write("game.srcmap", std::vector<uint8_t>(g.a.source_map.begin(), g.a.source_map.end()));
  load_source_map(dir.file("game.img").c_str());
  const int interval = vm_long_run_interval_ms, stuck = vm_stuck_frame_ms;
  vm_long_run_interval_ms = 5;
  vm_stuck_frame_ms = 40;
  // The lambda captures nothing, so it can stand where stop_game stood. Its state goes through
  // these statics, which are reset before each instance runs.
  static int looks;
  static int32_t counted_at_look[2];
  static game_word *count;
  looks = 0;
  count = &g.word("i");
  vm_long_run_check = [] {
    // At 5 ms a look, look 12 comes at about 60 ms, past the 40 ms stuck limit, and look 24 at
    // about 120 ms. A larger count at the second look shows the loop kept running after the
    // report.
    if (++looks == 12) counted_at_look[0] = *count;
    if (looks == 24) {
      counted_at_look[1] = *count;
      stop_game();
    }
  };
  testing::internal::CaptureStderr();
  const bool stopped = frame_stops(g);
  const std::string err = testing::internal::GetCapturedStderr();
  vm_long_run_interval_ms = interval;
  vm_stuck_frame_ms = stuck;
  vm_long_run_check = nullptr;
  // Loading an empty path drops this test's source map so that later tests run without it.
  load_source_map("");
  EXPECT_TRUE(stopped);
  EXPECT_LT(counted_at_look[0], counted_at_look[1]) << "the loop went on";
  std::smatch m;
  // The message must appear exactly once, with the process, its id, the block, and a line inside
  // the loop (5 to 10). The regex fails if the message is repeated.
  EXPECT_TRUE(std::regex_match(err, m, std::regex("A process has run [0-9.]+ seconds without reaching frame \\(the game "
                                                  "goes on\\):\n  in process main \\(id [0-9]+\\), block main, "
                                                  "test\\.mxs:([5-9]|10)\n")))
      << err;
  vm_use_switch_dispatch = 0;
}

}  // namespace
