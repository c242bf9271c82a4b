// Fonts and texts: placement and alignment, slots, integer texts, the vm_demo_notice
// notice, clipping, FNT loading (good and malformed files) and bdf2fnt.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "graphics/fnt_format.h"
#include "tests/sprite_fixture.h"
#include "tools/lib/bdf.h"

namespace {

using spr::call;

// Bounding box of the pixels that differ from the background colour bg.
std::array<int, 4> ink_box(int bg) {
  // The box starts inverted, so a screen with no ink at all comes back as {width, height, -1, -1},
  // with the right edge left of the left edge.
  std::array<int, 4> b{gfx_screen_width, gfx_screen_height, -1, -1};
  for (int y = 0; y < gfx_screen_height; y++)
    for (int x = 0; x < gfx_screen_width; x++)
      if (gfx_frame_buffer[y * gfx_screen_width + x] != bg) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
  return b;
}

// "full" holds two 0xDB bytes; the tests fill that glyph's 48 bytes (6 x 8) with colour 1, so
// every pixel of the text's box is ink and ink_box equals the painted rectangle. n gives write_int
// a value to show.
const char *texts_game = ".strvar ab[8] = \"AB\"\n.strvar full[8] = \"\\xDB\\xDB\"\n.global n = 42\n";

// The table follows the code's two parts: code % 3 moves the left edge by 0, half or all of the
// width 12, and code / 3 does the same with the height 8 for the top. For example, code 4 gives
// 100 - 6 = 94 and 50 - 4 = 46.
TEST(TextFonts, AlignmentCodesPlaceTheBox) {
  spr::Screen s(0, texts_game);
  // code -> left, top of "AB" (12 x 8) written at (100, 50)
  const int want[9][2] = {{100, 50}, {94, 50}, {88, 50}, {100, 46}, {94, 46}, {88, 46}, {100, 42}, {94, 42}, {88, 42}};
  for (int code = 0; code < 9; code++) {
    int t = call(builtin_write, {0, 100, 50, code, s.addr("full")});
    std::memset(gfx_fonts[0] + fntf::pixels + 48 * 0xDB, 1, 48);
    // Clearing and drawing one frame paints the text and fills in the slot's painted box px, py,
    // pw and ph.
    s.clear(0);
    s.frames(1);
    EXPECT_EQ(gfx_text_slots[t].px, want[code][0]);
    EXPECT_EQ(gfx_text_slots[t].py, want[code][1]);
    EXPECT_EQ(gfx_text_slots[t].pw, 12);
    EXPECT_EQ(gfx_text_slots[t].ph, 8);
    auto box = ink_box(0);
    EXPECT_EQ(box, (std::array<int, 4>{want[code][0], want[code][1], want[code][0] + 11, want[code][1] + 7})) << code;
    // Deleting text 0 removes every text, so each pass starts from empty slots.
    call(builtin_delete_text, {0});
  }
}

TEST(TextFonts, SlotsReplacementAndExhaustion) {
  spr::Screen s(0, texts_game);
  const int ab = s.addr("ab");
  EXPECT_EQ(call(builtin_write, {0, 10, 10, 0, ab}), 1);
  EXPECT_EQ(call(builtin_write, {0, 10, 10, 0, ab}), 2);  // slot 1 is never replaced
  EXPECT_EQ(call(builtin_write, {0, 10, 10, 0, ab}), 2);  // slot 2 is
  EXPECT_EQ(call(builtin_write, {0, 10, 10, 1, ab}), 3);
  // Each write lands at a different x, so slots 4 to 255 fill in order and all 255 slots are then
  // taken.
  for (int i = 4; i <= 255; i++) EXPECT_EQ(call(builtin_write, {0, i, 0, 0, ab}), i);
  vm_ignore_errors = 1;
  // With every slot taken, the write returns 0. vm_ignore_errors lets the call return instead of
  // stopping the game.
  EXPECT_EQ(call(builtin_write, {0, 999, 0, 0, ab}), 0);  // error 118
  EXPECT_EQ(call(builtin_write, {40, 10, 10, 1, ab}), 3);  // error 116: the system font
  EXPECT_EQ(call(builtin_delete_text, {300}), 300);          // error 119
  // Slot 0 is no text, so move_text returns 0 here.
  EXPECT_EQ(call(builtin_move_text, {0, 5, 5}), 0);
  vm_ignore_errors = 0;
  EXPECT_EQ(call(builtin_move_text, {7, 1, 2}), 7);
  EXPECT_EQ(gfx_text_slots[7].x, 1);
  EXPECT_EQ(call(builtin_delete_text, {7}), 7);
  // A null font pointer marks the slot as free.
  EXPECT_EQ(gfx_text_slots[7].font, nullptr);
  // The freed slot 7 is the one handed out next.
  EXPECT_EQ(call(builtin_write_int, {0, 1, 1, 0, s.addr("n")}), 7);
  call(builtin_delete_text, {0});
  // Slot 256 lies outside the range that deleting text 0 clears.
  for (int i = 1; i < 256; i++) EXPECT_EQ(gfx_text_slots[i].font, nullptr);
}

TEST(TextFonts, IntegerTextShowsTheCurrentValue) {
  spr::Screen s(0, ".strvar want[8] = \"-42\"\n.global n = 7\n");
  // The integer text is formatted again on every frame. The 7 gives one 6-pixel character; after
  // -42 there are three, so 18.
  int t = call(builtin_write_int, {0, 20, 20, 0, s.addr("n")});
  s.frames(1);
  EXPECT_EQ(gfx_text_slots[t].pw, 6);
  s.word("n") = -42;
  s.frames(1);
  EXPECT_EQ(gfx_text_slots[t].pw, 18);
  // The integer text's pixels must match a plain write of the string "-42" at the same place.
  std::vector<uint8_t> shown(gfx_frame_buffer, gfx_frame_buffer + gfx_screen_width * gfx_screen_height);
  call(builtin_delete_text, {t});
  call(builtin_write, {0, 20, 20, 0, s.addr("want")});
  s.clear(0);
  s.frames(1);
  EXPECT_EQ(shown, std::vector<uint8_t>(gfx_frame_buffer, gfx_frame_buffer + gfx_screen_width * gfx_screen_height));
}

TEST(TextFonts, ClippingAtTheScreenEdges) {
  spr::Screen s(0, texts_game);
  std::memset(gfx_fonts[0] + fntf::pixels + 48 * 0xDB, 1, 48);
  const int full = s.addr("full");
  // x, y -> painted, ink box
  int above = call(builtin_write, {0, 5, -3, 0, full});
  s.frames(1);
  EXPECT_EQ(gfx_text_slots[above].pw, 12);
  EXPECT_EQ(ink_box(0), (std::array<int, 4>{5, 0, 16, 4}));
  call(builtin_delete_text, {0});
  int below = call(builtin_write, {0, 5, gfx_screen_height, 0, full});
  int left = call(builtin_write, {0, -8, 100, 0, full});
  int right = call(builtin_write, {0, gfx_screen_width - 3, 120, 0, full});
  s.clear(0);
  s.frames(1);
  EXPECT_EQ(gfx_text_slots[below].pw, 0);
  // The three texts are checked together. The left one starts at row 100 and is cut at column 0.
  // The right one ends at row 120 + 7 = 127 and is cut at the last column. The one below paints
  // nothing.
  EXPECT_EQ(ink_box(0), (std::array<int, 4>{0, 100, gfx_screen_width - 1, 127}));
  (void)left, (void)right;
  // text_out draws straight into the frame buffer without a slot, over the bottom-right corner and
  // then the top-left corner.
  text_out("\xDB", gfx_screen_width - 2, gfx_screen_height - 2);  // clipped, no write outside
  text_out("\xDB\xDB", -20, -3);
}

TEST(TextFonts, DemoNoticeSurvivesDeleteAll) {
  spr::Screen s(0, texts_game);
  vm_demo_notice = 1;
  system_font();
  // system_font sets up the notice in slot 256 while vm_demo_notice is on.
  EXPECT_NE(gfx_text_slots[256].font, nullptr);
  call(builtin_delete_text, {0});
  EXPECT_NE(gfx_text_slots[256].font, nullptr);
  const char *old = vm_message_text[91];
  vm_message_text[91] = "Demo";
  s.frames(1);
  // The notice is measured again each frame: 4 characters of width 6 give 24.
  EXPECT_EQ(gfx_text_slots[256].pw, 24);
  vm_message_text[91] = old;
  vm_demo_notice = 0;
  // Slot 256 is outside what deleting text 0 clears, so it is emptied by hand for later tests.
  gfx_text_slots[256].font = nullptr;
}

// ---------------------------------------------------------------------------
// FNT files

const char *small_bdf = R"(STARTFONT 2.1
FONT test
SIZE 8 75 75
FONTBOUNDINGBOX 4 6 0 -1
FONT_ASCENT 5
FONT_DESCENT 1
STARTCHAR A
ENCODING 65
DWIDTH 5 0
BBX 4 6 0 -1
BITMAP
60
90
F0
90
90
00
ENDCHAR
STARTCHAR dot
ENCODING 46
DWIDTH 3 0
BBX 1 1 1 0
BITMAP
80
ENDCHAR
ENDFONT
)";

// Each test runs inside a temporary directory, so relative font names resolve there. TearDown
// unloads every loaded font and restores the global error flag and the directory, because they
// outlive the test.
struct FontFiles : ::testing::Test {
  harness::TempDir dir;
  std::string old_cwd;
  void SetUp() override {
    char buf[4096];
    // If getcwd fails, TearDown goes back to "/".
    old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
  void TearDown() override {
    for (int i = 1; i < max_fonts; i++)
      if (gfx_fonts[i]) call(builtin_unload_fnt, {i});
    vm_ignore_errors = 0;
    EXPECT_EQ(chdir(old_cwd.c_str()), 0);
  }
};

TEST_F(FontFiles, ConvertedFontLoadsMeasuresAndDraws) {
  spr::Screen s(0, ".strvar name[16] = \"t.fnt\"\n.strvar txt[8] = \"A.A\"\n");
  bdf::font f;
  std::string err;
  ASSERT_TRUE(bdf::parse(small_bdf, &f, &err)) << err;
  // The 15 becomes the ink colour, as the pixel checks below read 15.
  std::vector<uint8_t> fnt = bdf::to_fnt(f, 15);
  ASSERT_TRUE(fntf::valid(fnt.data(), fnt.size()));
  const fntf::glyph a = fntf::entry(fnt.data(), 'A');
  EXPECT_EQ(a.width, 5);
  EXPECT_EQ(a.height, 6);
  EXPECT_EQ(a.yoff, 0);
  // The dot's top row is one row above the baseline: ascent 5 minus 1 gives 4.
  EXPECT_EQ(fntf::entry(fnt.data(), '.').yoff, 4);
  dir.write("t.fnt", fnt);
  int slot = call(builtin_load_fnt, {s.addr("name")});
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(gfx_font_infos[1].avg_width, 4);  // (5 + 3) / 2
  EXPECT_EQ(gfx_font_infos[1].blank_width, 2);
  EXPECT_EQ(gfx_font_infos[1].line_height, 6);
  EXPECT_EQ(gfx_font_infos[1].len, int(fnt.size()));
  EXPECT_STREQ(gfx_font_infos[1].name, "t.fnt");
  int t = call(builtin_write, {1, 10, 10, 0, s.addr("txt")});
  s.frames(1);
  // 5 + 3 + 5: the advance widths of A, dot and A.
  EXPECT_EQ(gfx_text_slots[t].pw, 13);
  // A's top bitmap row 0x60 sets columns 1 and 2, so x = 11 is inked and x = 10 is not.
  EXPECT_EQ(s.at(11, 10), 15);  // top of the A
  EXPECT_EQ(s.at(10, 10), 0);
  // The dot starts at 10 + 5 with its pixel one column in, at x = 16, and 4 rows down, at y = 14.
  EXPECT_EQ(s.at(16, 14), 15);  // the dot
  EXPECT_EQ(s.at(19, 10), 15);  // the second A from column 18
  call(builtin_unload_fnt, {1});
  s.clear(0);
  s.frames(1);
  EXPECT_EQ(gfx_text_slots[t].pw, 0);  // its font is gone: not painted
  EXPECT_EQ(s.count(0), gfx_screen_width * gfx_screen_height);
}

TEST_F(FontFiles, MalformedFilesAreRefused) {
  spr::Screen s(0, ".strvar name[16] = \"bad.fnt\"\n");
  bdf::font f;
  std::string err;
  ASSERT_TRUE(bdf::parse(small_bdf, &f, &err));
  const std::vector<uint8_t> good = bdf::to_fnt(f, 15);
  auto with_entry = [&](int c, fntf::glyph g) {
    std::vector<uint8_t> v = good;
    fntf::set_entry(v.data(), c, g);
    return v;
  };
  // The cases are: an empty file, files cut short, glyph entries with values too large, negative
  // or past the data, and a file of nothing but 0x41.
  const std::vector<uint8_t> cases[] = {
      {},
      std::vector<uint8_t>(good.begin(), good.begin() + 100),
      std::vector<uint8_t>(good.begin(), good.begin() + 5000),
      with_entry('A', {5, 6, 0, int32_t(good.size()) - 10}),
      with_entry('B', {4, 100000, 0, 5452}),
      with_entry('C', {3, -2, 0, 5452}),
      with_entry('D', {2, 2, 0, -40}),
      with_entry('E', {0x7FFFFFFF, 0x7FFFFFFF, 0, 0x7FFFFFFF}),
      std::vector<uint8_t>(good.size(), 0x41),
  };
  vm_ignore_errors = 1;
  for (auto &bytes : cases) {
    dir.write("bad.fnt", bytes);
    EXPECT_EQ(call(builtin_load_fnt, {s.addr("name")}), 0) << bytes.size();
    // A refused file leaves slot 1 empty, so the next case loads into the same slot.
    EXPECT_EQ(gfx_fonts[1], nullptr);
  }
  // a character of width 256 draws nothing (only the low 8 bits count)
  dir.write("bad.fnt", with_entry('A', {256, 1000000, 7, 0x7FFFFFF0}));
  EXPECT_EQ(call(builtin_load_fnt, {s.addr("name")}), 1);
  // no such file: error 114
  EXPECT_EQ(call(builtin_load_fnt, {s.addr("name") + 100}), 0);
}

// A font whose pixels were fitted to another palette is read again; the
// plug-in hook sees only a file of the font's own length.
TEST_F(FontFiles, ReReadOnlyAFileOfTheSameLength) {
  spr::Screen s(0, ".strvar name[16] = \"t.fnt\"\n");
  bdf::font f;
  std::string err;
  ASSERT_TRUE(bdf::parse(small_bdf, &f, &err));
  std::vector<uint8_t> fnt = bdf::to_fnt(f, 15);
  dir.write("t.fnt", fnt);
  ASSERT_EQ(call(builtin_load_fnt, {s.addr("name")}), 1);
  // The counter is static because the hook is a lambda without captures, stored as a plain
  // function pointer.
  static int hook_calls;
  hook_calls = 0;
  gfx_process_fnt = [](uint8_t *, int) { hook_calls++; };
  // One extra byte makes the file's length differ from the loaded font's len, so checkpal_font
  // must neither call the hook nor mark the font as fitted.
  fnt.push_back(0);
  dir.write("t.fnt", fnt);
  gfx_font_infos[1].crc_pix = gfx_palette_checksum + 1;  // fitted to some other palette
  checkpal_font(1);
  EXPECT_EQ(hook_calls, 0);
  EXPECT_NE(gfx_font_infos[1].crc_pix, gfx_palette_checksum);
  // With the original length restored, the file is read again: the hook runs once and crc_pix
  // takes the current palette checksum.
  fnt.pop_back();
  dir.write("t.fnt", fnt);
  checkpal_font(1);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(gfx_font_infos[1].crc_pix, gfx_palette_checksum);
  gfx_process_fnt = nullptr;
}

// A font file that memory cannot hold is error 118 (the other loaders say
// 100). The child process gets an address-space limit below the file's size.
TEST_F(FontFiles, NoMemoryForTheFileIsError118) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  spr::Screen s(0, ".strvar name[16] = \"big.fnt\"\n");
  // Truncating extends the empty file to 1 GiB without writing data.
  constexpr long long file_len = 1LL << 30;  // sparse: no disk space used
  dir.write("big.fnt", {});
  ASSERT_EQ(truncate(dir.file("big.fnt").c_str(), file_len), 0);
  long pages = 0;
  // The first field of statm is the process's total size in pages. The limit is that size plus 256
  // MiB, well below the file's 1 GiB.
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  ASSERT_GT(pages, 0);
  const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
  // EXPECT_EXIT runs this in a child process, so the address-space limit never reaches the test
  // runner.
  auto load_limited = [&] {
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
    // Only error 118 is ignored, so any other error ends the child with a different exit status.
    vm_ignored_error_numbers[0] = 118, vm_ignored_error_count = 1;  // any other error ends the game
    // _exit returns 0 only when the load gave 0 and left slot 1 empty, and skips the child's
    // destructors.
    _exit(call(builtin_load_fnt, {s.addr("name")}) == 0 && !gfx_fonts[1] ? 0 : 1);
  };
  EXPECT_EXIT(load_limited(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(TextFonts, ErrorsAsTheGameSeesThem) {
  // built-in call -> expected first line
  const std::pair<std::string, std::string> cases[] = {
      {"push_const 32\npush_const2 0, 0\npush_const2 10, 10\ncall_builtin define_region", "Error 108 (define_region)"},
      {"push_const 1\npush_const2 400, 0\npush_const2 10, 10\ncall_builtin define_region", "Error 120 (define_region)"},
      {"push_const \"none.fnt\"\ncall_builtin load_fnt", "Error 114 (load_fnt)"},
      {"push_const2 0, 0\npush_const2 0, 9\npush_const \"x\"\ncall_builtin write", "Error 117 (write)"},
      {"push_const 0\ncall_builtin move_text", "Error 119 (move_text)"},
      {"push_const2 0, 0\npush_const 0\ncall_builtin move_text", "Error 119 (move_text)"},
  };
  for (auto &[code, want] : cases) {
    // Each snippet runs in a process that drops its result and exits. The expected line must
    // appear in the game's output, naming the error and the built-in.
    harness::Run r = harness::run_game("process main\n" + code + "\n  drop\n  push_const 0\n  call_builtin exit\n");
    EXPECT_NE(r.out.find(want), std::string::npos) << code << "\n" << r.out;
  }
}

}  // namespace
