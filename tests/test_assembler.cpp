// The assembler and the disassembler.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/builtin_table.h"
#include "core/core.h"
#include "core/opcodes.h"
#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"

namespace {

// The image as the loader sees it, read here with zlib directly: header
// words at the offset the code byte names, body inflated into word 9 on.
struct Loaded {
  // Byte 2 of the image; it picks where the header sits.
  uint8_t code = 0;
  int32_t header[10] = {};
  std::vector<int32_t> mem;  // words 0..8 from the header, 9.. from the body
};

// Finds the header at byte 11984 when the code byte is 0x90 and at 602 otherwise, reads its ten
// little-endian words, and inflates the zlib stream that starts 40 bytes after the header. The
// header's body_len is both the buffer size and the expected inflated length. Words 0..8 of mem
// come from the header and body words follow from 9. For example, loader 'j' puts the header at
// 602 and the stream at 642.
Loaded load(const std::vector<uint8_t> &image) {
  Loaded l;
  l.code = image.at(2);
  size_t off = l.code == 0x90 ? 11984 : 602;
  for (int i = 0; i < 10; i++) l.header[i] = int32_t(read_le32(&image[off + 4 * size_t(i)]));
  // uncompress overwrites len with the size it actually produced, which the next check compares to
  // body_len.
  uLongf len = uLongf(l.header[hdr::body_len]);
  std::vector<uint8_t> body(len);
  EXPECT_EQ(uncompress(body.data(), &len, image.data() + off + 40, uLong(image.size() - off - 40)), Z_OK);
  EXPECT_EQ(len, uLongf(l.header[hdr::body_len]));
  l.mem.assign(9 + len / 4, 0);
  for (int i = 0; i < 9; i++) l.mem[i] = l.header[i];
  for (size_t i = 0; i < len / 4; i++) l.mem[9 + i] = int32_t(read_le32(&body[4 * i]));
  return l;
}

// Assembles under the name "t.mxs" and fails the test with the assembler's message, but still
// returns the result so later checks can run.
masm::AsmResult ok(const std::string &src, const masm::AsmOptions &options = {}) {
  masm::AsmResult r = masm::assemble(src, "t.mxs", options);
  EXPECT_TRUE(r.ok) << r.error;
  return r;
}

// Walks bytes from word w in little-endian order within each word and stops at the first zero byte
// or at the end of mem.
std::string text_at(const std::vector<int32_t> &mem, int w) {
  std::string s;
  for (size_t b = size_t(w) * 4; b < mem.size() * 4; b++) {
    uint8_t word[4];
    write_le32(word, uint32_t(mem[b / 4]));
    char c = char(word[b % 4]);
    if (!c) break;
    s += c;
  }
  return s;
}

// The n words of the loaded memory starting at word `from`.
std::vector<int32_t> words(const Loaded &l, int from, int n) {
  return std::vector<int32_t>(l.mem.begin() + from, l.mem.begin() + from + n);
}

}  // namespace

TEST(Assembler, HeaderAtTheOffsetOfTheLoaderCode) {
  struct Case {
    const char *loader;
    uint8_t code;
    size_t offset;
  } cases[] = {{"0x90", 0x90, 11984}, {"'j'", 'j', 602}, {"'s'", 's', 602}, {"'D'", 'D', 602}};
  for (const Case &c : cases) {
    masm::AsmResult r = ok(std::string(".loader ") + c.loader + "\n.header process_limit = 12\n"
                           ".header image_flags = 0x601\nprocess main\n  frame\n  end_process\n");
    ASSERT_GT(r.image.size(), c.offset + 40) << c.loader;
    EXPECT_EQ(r.image[2], c.code);
    // Read straight from the raw image, before inflating, to pin the header to the offset itself.
    EXPECT_EQ(read_le32(&r.image[c.offset + 4 * hdr::image_flags]), 0x601u);
    EXPECT_EQ(read_le32(&r.image[c.offset + 4 * hdr::process_limit]), 12u);
    Loaded l = load(r.image);
    EXPECT_EQ(l.header[hdr::entry_ip], r.symbols.at("main"));
    // The entry word names the main block, which opens with begin_process.
    EXPECT_EQ(l.mem[l.header[hdr::entry_ip]], op::begin_process);
  }
}

TEST(Assembler, CodeLabelsOperandsAndBuiltins) {
  masm::AsmResult r = ok(R"(
; globals first, then the code
.global g = 7
.global arr[3] = 1, 'b'
.equ ten = 10
process main
    jump fwd                 ; forward reference
back: push_const 'A'
    push_const -5
    push_const arr + 2       ; symbol + offset
    push_const2 0x10, ten*3
    push_local x
    push_global timers + 1
    call_builtin exit
    call_builtin_drop 21
    call_builtin load_pcm    ; the part before the slash of "load_pcm/wav"
fwd:
    jump back
    push_const $
)");
  Loaded l = load(r.image);
  // Globals start at code_start. arr is declared with 3 words but given 2 values, so its last word
  // is zero: g..g+3 reads 7, 1, 'b', 0. Code follows the globals, so main is arr + 3.
  int g = r.symbols.at("g"), arr = r.symbols.at("arr"), main = r.symbols.at("main");
  EXPECT_EQ(g, masm::code_start);
  EXPECT_EQ(words(l, g, 4), (std::vector<int32_t>{7, 1, 'b', 0}));
  EXPECT_EQ(main, arr + 3);
  int fwd = r.symbols.at("fwd"), back = r.symbols.at("back");
  // Each block opens with begin_process and its type word. push_const2 0x10, ten*3 gives 16, 30.
  // `exit` becomes built-in 67, as the fname check below confirms, and load_pcm becomes 37. `$` is
  // the address of its own instruction: `jump back` at fwd takes 2 words, so push_const sits at
  // fwd + 2 and pushes fwd + 2.
  std::vector<int32_t> expect = {op::begin_process, r.symbols.at("main.type"),
                                 op::jump, fwd,
                                 op::push_const, 'A',
                                 op::push_const, -5,
                                 op::push_const, arr + 2,
                                 op::push_const2, 16, 30,
                                 op::push_local, pr::x,
                                 op::push_global, gw::timers + 1,
                                 op::call_builtin, 67,
                                 op::call_builtin_drop, 21,
                                 op::call_builtin, 37,
                                 op::jump, back,
                                 op::push_const, fwd + 2};
  EXPECT_EQ(words(l, main, int(expect.size())), expect);
  // begin_process, the type, and `jump fwd` take 4 words before back.
  EXPECT_EQ(back, main + 4);
  EXPECT_EQ(std::string(fname[67]), "exit");
}

TEST(Assembler, StringsAndStringVariables) {
  masm::AsmResult r = ok(R"(
msg: .string "hi\n"
.strvar name[6] = "abc"
.strvar empty[1]
.global after = 99
process main
    push_const "inline"
    push_const "inline"
    push_const "other\"q"
    end_process
)");
  Loaded l = load(r.image);
  int msg = r.symbols.at("msg"), name = r.symbols.at("name"), empty = r.symbols.at("empty");
  EXPECT_EQ(text_at(l.mem, msg), "hi\n");
  // "hi\n" plus its terminator is 4 bytes, one word at msg. The descriptor follows at msg + 1 and
  // the text of name at msg + 2.
  EXPECT_EQ(name, msg + 2);  // "hi\n" and its terminator: one word; then the descriptor
  // A descriptor holds 0xDAD in its top 12 bits and the capacity minus one below, here 6 - 1 = 5.
  EXPECT_EQ(uint32_t(l.mem[name - 1]), (0xDADu << 20) | 5u);
  EXPECT_EQ(text_at(l.mem, name), "abc");
  // Six characters plus the terminator take two words, then empty's descriptor, so empty is name +
  // 3.
  EXPECT_EQ(empty, name + 3);  // 6 characters + terminator: two words, then the descriptor
  EXPECT_EQ(uint32_t(l.mem[empty - 1]), 0xDAD00000u);
  // empty's single character and its terminator fit in one word.
  EXPECT_EQ(r.symbols.at("after"), empty + 1);
  int main = r.symbols.at("main");
  // Operands of the three push_const, after begin_process and the type. Equal literals share one
  // copy, placed after the code and before the template at iloc.
  int s1 = l.mem[main + 3], s2 = l.mem[main + 5], s3 = l.mem[main + 7];
  EXPECT_EQ(s1, s2);  // one copy of equal literals
  EXPECT_EQ(text_at(l.mem, s1), "inline");
  EXPECT_EQ(text_at(l.mem, s3), "other\"q");
  EXPECT_GT(s1, main + 7);
  EXPECT_LT(s3, l.header[hdr::iloc]);
}

TEST(Assembler, ProcessesFunctionsTemplateAndHeader) {
  masm::AsmResult r = ok(R"(
.local energy = 50
.local pair[2] = 3
.private count
.private buf[3]
.template size = 80
.template resolution = 10
.init fps = 30
.init mouse + 6 = 200, 201
.header process_limit = 4
process main
    param_count 0
    push_const 5
    call_process helper
    init_private 1, 2, 3
    init_private
    frame
    end_process
function helper 9
    param_count 1
    param_to_local count
    push_local buf + 2
    return_value
)");
  Loaded l = load(r.image);
  int main = r.symbols.at("main"), helper = r.symbols.at("helper");
  // A process's begin_process is followed by its type. A function's type 9 is followed by an extra
  // 0 word before param_count.
  EXPECT_EQ(words(l, main, 3), (std::vector<int32_t>{op::begin_process, 1, op::param_count}));
  EXPECT_EQ(words(l, helper, 4), (std::vector<int32_t>{op::begin_process, 9, 0, op::param_count}));
  EXPECT_EQ(r.symbols.at("helper.type"), 9);
  EXPECT_EQ(words(l, main + 6, 2), (std::vector<int32_t>{op::call_process, helper}));
  int at = main + 8;
  // init_private's operand is the address just past its values, at + 5. The empty one at at + 5
  // points just past itself, at + 7.
  EXPECT_EQ(words(l, at, 6), (std::vector<int32_t>{op::init_private, at + 5, 1, 2, 3, op::init_private}));
  EXPECT_EQ(l.mem[at + 6], at + 7);

  // Locals: public after the run-time's 39 words, private after the public ones.
  EXPECT_EQ(r.symbols.at("energy"), 39);
  EXPECT_EQ(r.symbols.at("pair"), 40);
  EXPECT_EQ(r.symbols.at("count"), 42);
  EXPECT_EQ(r.symbols.at("buf"), 43);
  EXPECT_EQ(words(l, helper + 7, 2), (std::vector<int32_t>{op::push_local, 45}));
  EXPECT_EQ(l.header[hdr::iloc_pub_len], 42);
  EXPECT_EQ(l.header[hdr::iloc_priv_len], 4);

  // The template holds only the 42 public words. Status 2 and word 16 = -1 are defaults. The
  // .template and .local values fill the rest, and pair[1] stays 0.
  int tmpl_at = l.header[hdr::iloc];
  std::vector<int32_t> tmpl(42, 0);
  tmpl[pr::status] = 2;
  tmpl[16] = -1;
  tmpl[pr::size] = 80;
  tmpl[pr::resolution] = 10;
  tmpl[39] = 50;
  tmpl[40] = 3;
  EXPECT_EQ(words(l, tmpl_at, 42), tmpl);

  // imem and the image both end right after the template. body_len counts bytes from word 9.
  EXPECT_EQ(l.header[hdr::imem], tmpl_at + 42);
  EXPECT_EQ(int(l.mem.size()), tmpl_at + 42);
  EXPECT_EQ(l.header[hdr::body_len], (tmpl_at + 42 - 9) * 4);
  EXPECT_EQ(l.header[hdr::entry_ip], main);
  EXPECT_EQ(l.header[hdr::process_limit], 4);
  EXPECT_EQ(l.header[hdr::image_flags], 0);
  // .init writes the predefined global words directly.
  EXPECT_EQ(l.mem[gw::fps], 30);
  EXPECT_EQ(words(l, gw::mouse + 6, 2), (std::vector<int32_t>{200, 201}));
}

TEST(Assembler, TemplateDefaultsAndOverriddenHeaderFields) {
  masm::AsmResult r = ok(R"(
process first
    frame
    end_process
process main
    frame
    end_process
.header imem = 5000
.header body_len = 8
.header 4 = -7
)");
  // Without .loader the header sits at 602. entry_ip names main even though `first` comes earlier.
  auto header = [&](int k) { return int32_t(read_le32(&r.image[602 + 4 * size_t(k)])); };
  EXPECT_EQ(header(hdr::entry_ip), r.symbols.at("main"));  // main, not the first block
  EXPECT_EQ(header(hdr::imem), 5000);
  EXPECT_EQ(header(hdr::body_len), 8);
  EXPECT_EQ(header(4), -7);
  // body_len was overridden: read the template straight from the stream.
  std::vector<uint8_t> body(1 << 16);
  uLongf len = body.size();
  ASSERT_EQ(uncompress(body.data(), &len, r.image.data() + 642, uLong(r.image.size() - 642)), Z_OK);
  int tmpl_at = header(hdr::iloc);
  // No locals are declared, so the template is the run-time's 39 words and the body runs from word
  // 9 to its end.
  EXPECT_EQ(len, size_t(tmpl_at + 39 - 9) * 4);
  for (int k = 0; k < 39; k++)
    EXPECT_EQ(int32_t(read_le32(&body[size_t(tmpl_at - 9 + k) * 4])), k == 4 ? 2 : k == 16 ? -1 : k == 31 ? 100 : 0) << k;
}

TEST(Assembler, ErrorsNameFileAndLine) {
  struct Case {
    const char *src, *error;
  } cases[] = {
      {"process main\n  frobnicate 1\n", "t.mxs:2: unknown mnemonic 'frobnicate'"},
      {"process main\n\n  jump nowhere\n", "t.mxs:3: unknown symbol 'nowhere'"},
      {"process main\n  push_const\n", "t.mxs:2: 'push_const' takes 1 operand, got 0"},
      {"process main\n  push_const2 1\n", "t.mxs:2: 'push_const2' takes 2 operands, got 1"},
      {"  frame 3\n", "t.mxs:1: 'frame' takes 0 operands, got 1"},
      {"a: frame\nb: frame\na: frame\n", "t.mxs:3: duplicate label 'a'"},
      {"x: frame\n", "t.mxs:1: 'x' is a predefined name"},
      {"  call_builtin no_such_thing\n", "t.mxs:1: unknown built-in 'no_such_thing'"},
      {"  push_const \"open\n", "t.mxs:1: unterminated string"},
      {"  push_const 0x100000000\n", "t.mxs:1: number out of range"},
      {".bogus 1\n", "t.mxs:1: unknown directive '.bogus'"},
      {".global a[n]\n", "t.mxs:1: unknown symbol 'n' (define it before this line)"},
      {".strvar s[2] = \"abc\"\n", "t.mxs:1: initial text longer than the capacity"},
      {".template 60 = 1\n", "t.mxs:1: template word 60 is not a public local (0 to 38)"},
      {".init 1597 = 1\n", "t.mxs:1: .init writes only the predefined words (9 to 1596)"},
      {".header iloc = 1600\n.template size = 1\n", "t.mxs:2: .template has no effect when .header iloc is given"},
  };
  for (const Case &c : cases) {
    // Default options here. Any failure leaves the image empty, and line numbers count blank
    // lines, as in "t.mxs:3".
    masm::AsmResult r = masm::assemble(c.src, "t.mxs");
    EXPECT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error, c.error) << c.src;
    EXPECT_TRUE(r.image.empty());
  }
}

TEST(Assembler, SelfContainedLayout) {
  std::vector<uint8_t> exe = {'E', 'X', 'E'}, image = {1, 2, 3, 4, 5}, zip = {'P', 'K'};
  std::vector<uint8_t> out = masm::make_self_contained(exe, image, zip);
  // Layout is executable, image, zip, then the image length (5) and zip length (2) as
  // little-endian 32-bit words, then 'D', 'X'.
  std::vector<uint8_t> expect = {'E', 'X', 'E', 1, 2, 3, 4, 5, 'P', 'K', 5, 0, 0, 0, 2, 0, 0, 0, 'D', 'X'};
  EXPECT_EQ(out, expect);
}

TEST(Assembler, HelloExampleAssembles) {
  std::ifstream f(std::string(MOX_SOURCE_DIR) + "/examples/hello.mxs");
  std::stringstream ss;
  ss << f.rdbuf();
  masm::AsmResult r = ok(ss.str());
  Loaded l = load(r.image);
  EXPECT_EQ(text_at(l.mem, r.symbols.at("message")), "The sum of 1 to 100 is ");
}

// Round trip: the listing of an image must reassemble byte for byte into that same image.
TEST(Disassembler, ListingAssemblesBackIntoTheSameImage) {
  // The code jumps into data words on purpose: the checks' errors are warnings here.
  masm::AsmOptions lenient;
  lenient.refuse_faults = false;
  masm::AsmResult r = ok(R"(
.loader 0x90
.header image_flags = 0x201
.local energy = 5
.private p
.init unit_size = 4
.global counter = 1
.strvar name[10] = "mox"
process main
    push_const "a \"quoted\" text\n"
    call_process helper
    drop
loop:
    push_local energy
    jump_false out
    clone loop
    case_range out
    init_private 7, 8
    call_builtin load_pcm/wav
    call_builtin_drop 200
    jump loop
out:
    .word 0x12345601, 3          ; an instruction word with high bits
    end_process
    .word 300, 0, 0, 0
function helper
    push_const 0
    return_value
)", lenient);
  std::string listing = masm::disassemble(r.image);
  masm::AsmResult again = masm::assemble(listing, "listing", lenient);
  ASSERT_TRUE(again.ok) << again.error << "\n" << listing;
  EXPECT_EQ(again.image, r.image) << listing;
  int helper = r.symbols.at("helper"), loop = r.symbols.at("loop");
  // Labels are written as L plus the word index, and helper is shown as block type 2. name[10]'s
  // descriptor appears as .word 0xdad00009, that is capacity 10 minus one. The header flags appear
  // in decimal (0x201 is 513).
  for (const std::string &piece : std::vector<std::string>{"call_builtin load_pcm/wav", "call_builtin_drop 200", "init_private 7, 8",
                            "function L" + std::to_string(helper) + " 2", "process L",
                            "jump_false L", "case_range L", "clone L" + std::to_string(loop), "call_process L" + std::to_string(helper),
                            ".init unit_size = 4", ".word 0xdad00009", ".string \"mox\"", "\"a \\\"quoted\\\" text\\n\"",
                            ".loader 0x90", ".header image_flags = 513"})
    EXPECT_NE(listing.find(piece), std::string::npos) << piece << "\n" << listing;
}

TEST(Disassembler, DamagedImagesAreRefused) {
  masm::AsmResult r = ok("process main\n  frame\n  end_process\n");
  std::string listing, error;
  std::vector<uint8_t> cut(r.image.begin(), r.image.end() - 6);
  EXPECT_FALSE(masm::disassemble(cut, listing, error));
  // 620 bytes end 18 bytes into the 40-byte header at 602.
  EXPECT_FALSE(masm::disassemble(std::vector<uint8_t>(r.image.begin(), r.image.begin() + 620), listing, error));
  EXPECT_FALSE(masm::disassemble({}, listing, error));
  // The one-argument form never fails; it returns a listing that opens with "; cannot
  // disassemble".
  EXPECT_EQ(masm::disassemble(cut).rfind("; cannot disassemble", 0), 0u);
}
