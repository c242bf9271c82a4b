// Plug-ins end to end: small plug-ins built from tests/plugins/test_plugin.c
// in variants are put into a game's directory (or loaded by the game), and
// the program's output shows what loaded, which hooks ran and in what order.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "include/mox_plugin.h"  // the public header compiles as C++ (the plug-ins compile it as C)
#include "tests/harness.h"
#include "tools/lib/resimage.h"

namespace {

namespace fs = std::filesystem;

// Six frames: room for the screen saver to start (at a frame start once
// the clock, in hundredths, has moved on) and be followed by a whole frame,
// however slow the machine.
const std::string ending_game = R"(
.strvar done[8] = "done"
process main
    frame
    frame
    frame
    frame
    frame
    frame
    push_const done
    push_const 0
    call_builtin exit
)";

// Runs `src` in a directory holding the test plug-ins `files` (file name in
// the directory, variant built by the tests), paced: the screen saver needs
// the clock to move between frames.
harness::Run run_with_plugins(const std::string &src, const std::vector<std::pair<std::string, std::string>> &files) {
  masm::AsmResult a = harness::assemble(src);
  harness::TempDir dir;
  dir.write("game.img", a.image);
  for (auto &[name, variant] : files) {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    fs::copy_file(std::string(MOX_BUILD_DIR) + "/test_plugins/" + variant + ".so", dir.file(name));
  }
  return harness::run_program({MOX_BINARY, dir.file("game.img")}, {{"MOX_FRAMES", "20"}, {"MOX_UNPACED", "0"}}, dir.path);
}

bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

// The lines of `out` that start with `prefix`, in order.
std::vector<std::string> lines_of(const std::string &out, const std::string &prefix) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  return lines;
}

TEST(Plugins, AutoloadMarkerKeepsEveryLaterPlugInAndHooksRunAtTheirPoints) {
  harness::Run r = run_with_plugins(ending_game, {{"a.so", "auto_hooks"}, {"b.so", "plain_hooks"}});
  ASSERT_EQ(r.status, 0) << r.raw;
  EXPECT_TRUE(has(r.out, "Loading dll [./a.so]\nLoading dll [./b.so]\n")) << r.out;
  // b.so has no marker of its own but finds a.so's; both stay and end last first.
  EXPECT_TRUE(has(r.out, "[B] end\n[A] end\ndone\n")) << r.out;
  // a.so published its hooks first: b.so's never run.
  EXPECT_TRUE(lines_of(r.out, "[B] ") == std::vector<std::string>{"end"}) << r.out;
  std::vector<std::string> a = lines_of(r.out, "[A] ");
  // The hooks come alive at the first frame end; the saver runs at a later frame start
  // and a whole frame follows it.
  const std::vector<std::string> frame = {
      "ss_init",      "ss_frame",             "buffer_to_video",    "ss_end",
      "post_process", "background_to_buffer", "pre_process_buffer", "post_process_buffer",
      "process_active_palette", "buffer_to_video"};
  auto at = std::search(a.begin(), a.end(), frame.begin(), frame.end());
  EXPECT_NE(at, a.end()) << r.out;
  EXPECT_EQ(std::count(a.begin(), a.end(), "ss_init"), 1);
}

TEST(Plugins, HooksReceiveTheirArguments) {
  // After the first frame (the hooks are looked up at its end): a video mode,
  // a collection, a font, and the main process shown as a sprite.
  const std::string game = R"(
.global fpg = 0
process main
    frame
    push_const 320240
    call_builtin_drop set_mode
    push_const fpg
    push_const "demo.fpg"
    call_builtin load_fpg
    assign_drop
    push_const "demo.fnt"
    call_builtin_drop load_fnt
    push_local_addr file
    push_global fpg
    assign_drop
    push_local_addr graph
    push_const 1
    assign_drop
    push_local_addr x
    push_const 40
    assign_drop
    push_local_addr y
    push_const 70
    assign_drop
    frame
    push_const2 "", 0
    call_builtin exit
)";
  masm::AsmResult a = harness::assemble(game);
  harness::TempDir dir;
  dir.write("game.img", a.image);
  fs::copy_file(std::string(MOX_BUILD_DIR) + "/test_plugins/auto_hooks.so", dir.file("a.so"));
  for (const char *name : {"demo.fpg", "demo.fnt"})
    fs::copy_file(std::string(MOX_SOURCE_DIR) + "/examples/" + name, dir.file(name));
  harness::Run r = harness::run_program({MOX_BINARY, dir.file("game.img")}, {}, dir.path);
  ASSERT_EQ(r.status, 0) << r.raw;
  const std::string fpg_len = std::to_string(fs::file_size(dir.file("demo.fpg")));
  const std::string fnt_len = std::to_string(fs::file_size(dir.file("demo.fnt")));
  const std::vector<std::string> a_lines = lines_of(r.raw, "[A] ");
  auto position = [&](const std::string &line) {
    return std::find(a_lines.begin(), a_lines.end(), line) - a_lines.begin();
  };
  const auto video = position("set_video_mode"), fpg = position("process_fpg " + fpg_len + " fpg"),
             palette = position("process_palette"), fnt = position("process_fnt " + fnt_len + " fnt");
  EXPECT_LT(video, fpg) << r.raw;
  EXPECT_LT(fpg, palette) << "the collection's palette is adopted after the hook\n" << r.raw;
  EXPECT_LT(fnt, long(a_lines.size())) << r.raw;
  // pixel, x, y, width, height, centre x, centre y, angle, size, flags
  const std::vector<std::string> sprites = lines_of(r.raw, "[A] put_sprite ");
  ASSERT_FALSE(sprites.empty()) << r.raw;
  std::istringstream fields(sprites[0]);
  int v[10] = {};
  for (int &f : v) fields >> f;
  EXPECT_EQ(std::vector<int>(v + 1, v + 3), (std::vector<int>{40, 70}));
  EXPECT_GT(v[3], 0);
  EXPECT_GT(v[4], 0);
  EXPECT_EQ(std::vector<int>(v + 7, v + 10), (std::vector<int>{0, 100, 0}));
}

TEST(Plugins, StartUpSearchFailures) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string printed;     // expected in the output
    bool a_hooks_found;      // a.so's hooks run
  };
  const Case cases[] = {
      // Without the marker the plug-in is closed and what it published is withdrawn.
      {{{"b.so", "plain_hooks"}}, "Loading dll [./b.so]\n", false},
      // The last load attempt failed: its message stays as the load error, so no hook is found.
      {{{"a.so", "auto_hooks"}, {"c.so", "no_library"}}, "Loading dll [./c.so]\nCouldn't find MOX moxlibrary\n", false},
      {{{"a.so", "auto_hooks"}, {"d.so", "no_main"}}, "Loading dll [./d.so]\nCouldn't find MOX entrypoint\n", false},
      // A plug-in that sets the load error itself is closed without a message.
      {{{"a.so", "auto_hooks"}, {"e.so", "refuses"}}, "Loading dll [./e.so]\n", false},
      // Upper-case endings are found too.
      {{{"a.SO", "auto_hooks"}}, "Loading dll [./a.SO]\n", true},
  };
  for (const Case &c : cases) {
    harness::Run r = run_with_plugins(ending_game, c.files);
    SCOPED_TRACE(c.printed + r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has(r.out, c.printed));
    EXPECT_FALSE(has(r.out, "[B]") || has(r.out, "[C]") || has(r.out, "[D]") || has(r.out, "[E]"));
    EXPECT_EQ(has(r.out, "[A] post_process\n"), c.a_hooks_found);
    if (c.files[0].second == "auto_hooks") {
      EXPECT_TRUE(has(r.out, "[A] end\ndone\n"));
    }
    if (c.printed.find("Couldn't") == std::string::npos) {
      EXPECT_FALSE(has(r.out, "Couldn't"));
    }
  }
}

TEST(Plugins, GameLoadedPlugInsNumberTheirFunctionsInTurn) {
  const std::string game = R"(
.strvar message[80] = ""
process main
    load_plugin "sub\\f1.so"
    load_plugin "missing.so"
    load_plugin "f2.so"
    push_const message
    push_const 3
    push_const 4
    call_plugin 1        ; add of f1
    call_builtin itoa
    string_append
    push_const " "
    string_append
    call_plugin 2        ; tag of f2
    call_builtin itoa
    string_append
    push_const " "
    string_append
    call_plugin 0        ; tag of f1
    call_plugin 7        ; no function of that number: nothing happens
    call_builtin itoa
    string_append
    push_const 0
    call_builtin exit
)";
  // The start-up search loads them too, but numbers nothing then.
  harness::Run r = run_with_plugins(game, {{"sub/f1.so", "functions_1"}, {"f2.so", "functions_2"}});
  ASSERT_EQ(r.status, 0) << r.raw;
  EXPECT_TRUE(has(r.out, "Loading dll [./sub/f1.so]\n")) << "backslashes become slashes\n" << r.out;
  EXPECT_TRUE(has(r.out, "Loading dll [./missing.so]\nNot found\n")) << r.out;
  // "name[number] address parameters " lines, numbered over both loads.
  std::vector<std::string> registered;
  for (const char *name : {"tag[", "add["})
    for (const std::string &line : lines_of(r.out, name)) {
      std::istringstream fields(line);
      std::string number, address, parameters;
      fields >> number >> address >> parameters;
      registered.push_back(name + number + " " + parameters);
    }
  std::sort(registered.begin(), registered.end(), [](const std::string &a, const std::string &b) {
    return std::stoi(a.substr(4)) < std::stoi(b.substr(4));
  });
  EXPECT_EQ(registered, (std::vector<std::string>{"tag[0] 0", "add[1] 2", "tag[2] 0", "add[3] 2"})) << r.out;
  // The start-up search kept nothing (no marker); the game's two stay and end last first.
  EXPECT_TRUE(has(r.out, "[F2] end\n[F1] end\n7 20 10\n")) << r.out;
  EXPECT_EQ(lines_of(r.out, "[F1] end").size(), 1u);
}

TEST(Plugins, TooManyPlugInsOrTooLongANameFailWithAMessage) {
  std::string game = R"(
.global n = 0
process main
    load_plugin ")" + std::string(300, 'x') + R"(.so"
again:
    load_plugin "f1.so"
    push_const n
    post_inc
    push_const 129
    cmp_gt
    jump_false again
    push_const 0
    push_const 0
    call_builtin exit
)";
  harness::Run r = run_with_plugins(game, {{"f1.so", "functions_1"}});
  ASSERT_EQ(r.status, 0) << r.raw;
  EXPECT_GE(lines_of(r.out, "Too many plug-ins [f1.so]").size(), 1u) << r.out;
  EXPECT_TRUE(has(r.out, "Plug-in name too long")) << r.out;
  EXPECT_EQ(lines_of(r.out, "[F1] end").size(), size_t(MOX_MAX_PLUGINS)) << r.out;
}

// The two example plug-ins with their games.
TEST(Plugins, ExampleCalcAnswersTheGame) {
  harness::Run r = harness::run_program({MOX_BINARY, "plugin_calc.img"}, {}, MOX_BUILD_DIR "/examples");
  EXPECT_EQ(r.status, 0) << r.raw;
  EXPECT_TRUE(has(r.out, "max[0] ") && has(r.out, "\nmax 7 clamp 10 digits 5 sum 60 60\n")) << r.out;
}

TEST(Plugins, ExampleScanlinesDarkensEveryOtherRowOfTheDemo) {
  // Frame 40 of the demo, without and with the filter beside it.
  std::vector<uint8_t> frames[2];
  for (int with = 0; with < 2; with++) {
    harness::TempDir dir, out;
    for (const char *name : {"demo.fpg", "demo.fnt"})
      fs::copy_file(std::string(MOX_SOURCE_DIR) + "/examples/" + name, dir.file(name));
    if (with) fs::copy_file(MOX_BUILD_DIR "/examples/plugins/scanlines.so", dir.file("scanlines.so"));
    harness::Run r = harness::run_program(
        {MOX_BINARY, MOX_BUILD_DIR "/examples/demo.img"},
        {{"MOX_SEED", "1"}, {"MOX_FRAMES", "40"}, {"MOX_CAPTURE", out.path}, {"MOX_CAPTURE_FRAMES", "40"}}, dir.path);
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
    std::vector<uint8_t> pcx = harness::read_file(out.file("frame00040.pcx"));
    ASSERT_GT(pcx.size(), 128u + 769u);
    frames[with] = res::read_pcx(pcx).images.at(0).pixels;
  }
  ASSERT_EQ(frames[0].size(), frames[1].size());
  const size_t width = 320;
  size_t even_changed = 0, odd_changed = 0;
  for (size_t i = 0; i < frames[0].size(); i++) ((i / width) % 2 ? odd_changed : even_changed) += frames[0][i] != frames[1][i];
  EXPECT_EQ(even_changed, 0u);
  EXPECT_GT(odd_changed, 1000u);
}

}  // namespace
