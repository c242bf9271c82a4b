// Scripted input (MOX_INPUT): the script's syntax and its reports, its events
// reaching the game through the event pump's own handler (scan codes, the
// shift word, ascii, the mouse block, the quit keys), and runs that repeat
// frame for frame.
#include <gtest/gtest.h>

#include <fstream>

#include "input/input.h"
#include "tests/harness.h"
#include "tools/lib/resimage.h"

namespace {

using ev = scripted_event;

TEST(InputScript, ParsesEventsAndReportsEachBadLineOnce) {
  const std::string text =
      "# a comment line\n"
      "\n"
      "3 press 30        # scan code of A\n"
      "2 release 30\r\n"
      "4 tap 57\n"
      "5 mouse -10 300\n"
      "5 button 1 down\n"
      "6 button 3 up\n"
      "7 close\n"
      "7 press esc\n"          // names; a digit is the digit's key
      "7 tap 1\n"
      "0 press 30\n"           // frames count from 1
      "x press 30\n"
      "8 press 128\n"          // scan codes are 1..127 ...
      "8 press 76\n"           // ... that some key produces
      "8 press nosuchkey\n"
      "8 press\n"
      "8 mouse 1\n"
      "8 button 6 down\n"
      "8 button 1 sideways\n"
      "8 jump 30\n"
      "8 close now\n"
      "99999999999999999999 press 30\n";
  std::string report;
  std::vector<ev> events = parse_input_script(text, "keys.txt", &report);
  struct {
    long frame;
    ev::kind_type kind;
    int a, b;
  } want[] = {
      {2, ev::release, 30, 0},   {3, ev::press, 30, 0},      {4, ev::press, 57, 0},  {5, ev::release, 57, 0},
      {5, ev::move, -10, 300},   {5, ev::button_down, 1, 0}, {6, ev::button_up, 3, 0}, {7, ev::close, 0, 0},
      {7, ev::press, 1, 0},      {7, ev::press, 2, 0},       {8, ev::release, 2, 0},
  };
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); i++) {
    EXPECT_EQ(events[i].frame, want[i].frame) << i;
    EXPECT_EQ(events[i].kind, want[i].kind) << i;
    EXPECT_EQ(events[i].a, want[i].a) << i;
    EXPECT_EQ(events[i].b, want[i].b) << i;
  }
  EXPECT_EQ(report,
            "keys.txt:12: a line starts with a frame number from 1 on, not '0'\n"
            "keys.txt:13: a line starts with a frame number from 1 on, not 'x'\n"
            "keys.txt:14: unknown key '128'\n"
            "keys.txt:15: unknown key '76'\n"
            "keys.txt:16: unknown key 'nosuchkey'\n"
            "keys.txt:17: 'press' takes one key\n"
            "keys.txt:18: 'mouse' takes the pointer's x and y in screen pixels\n"
            "keys.txt:19: 'button' takes a button 1 to 5 and 'down' or 'up'\n"
            "keys.txt:20: 'button' takes a button 1 to 5 and 'down' or 'up'\n"
            "keys.txt:21: unknown event 'jump' (press, release, tap, mouse, button, close)\n"
            "keys.txt:22: 'close' takes nothing\n"
            "keys.txt:23: a line starts with a frame number from 1 on, not '99999999999999999999'\n");
}

// The words the game reads during each frame, after the scripted events of
// that frame went through the pump.
TEST(InputScript, EventsReachTheGameAsRealOnes) {
  harness::Game g("process main\nl:\n  frame\n  jump l\n");
  ASSERT_TRUE(g.ok);
  keyboard_setup();  // the scan-code table, as the program fills it before start-up
  std::string report;
  set_input_script(parse_input_script("2 press a\n"
                                      "3 press 42\n"    // left Shift by its scan code
                                      "4 press b\n"     // shifted
                                      "5 release lshift\n"
                                      "5 release a\n"
                                      "6 tap 1\n"
                                      "6 mouse 400 50\n"
                                      "6 button 1 down\n"
                                      "7 button 1 up\n"
                                      "7 press lctrl\n"  // Ctrl+c: a control character
                                      "7 press c\n"
                                      "8 release c\n"
                                      "8 release lctrl\n"
                                      "9 press caps_lock\n",  // Caps Lock on
                                      "t", &report));
  ASSERT_EQ(report, "");
  struct {
    int scan, ascii, shift, held_a, mouse_x, mouse_y, left;
  } want[] = {
      {0, 0, 0, 0, 160, 100, 0},   // 1: nothing yet; the pointer at the centre
      {30, 'a', 0, 1, 160, 100, 0},
      {42, 0, 2, 1, 160, 100, 0},
      {48, 'B', 2, 1, 160, 100, 0},
      {0, 0, 0, 0, 160, 100, 0},   // 5: releases keep no scan code of their own
      {2, '1', 0, 0, 319, 50, 1},  // 6: kept inside the screen
      {46, 3, 4, 0, 319, 50, 0},
      {0, 0, 0, 0, 319, 50, 0},
      {58, 0, 64, 0, 319, 50, 0},
  };
  game_word *m = vm_mem + gw::mouse;
  for (size_t f = 0; f < std::size(want); f++) {
    ASSERT_EQ(g.frames(1), 1);
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    EXPECT_EQ(vm_mem[gw::scan_code], want[f].scan);
    EXPECT_EQ(vm_mem[gw::ascii], want[f].ascii);
    EXPECT_EQ(vm_mem[gw::shift_state], want[f].shift);
    EXPECT_EQ(in_key_held[30], want[f].held_a);
    EXPECT_EQ(m[0], want[f].mouse_x);
    EXPECT_EQ(m[1], want[f].mouse_y);
    EXPECT_EQ(m[9], want[f].left);
  }
  EXPECT_EQ(in_key_held[2], 0) << "a tap is released the next frame";
  set_input_script({});
  std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
}

// A key pressed and released before the game's next frame is held during
// that frame, in the key table, and let go at the one after; a key pressed
// again before the game saw it let go stays held.
TEST(InputScript, ATapBetweenTwoFramesIsHeldForOneFrame) {
  harness::Game g("process main\nl:\n  frame\n  jump l\n");
  ASSERT_TRUE(g.ok);
  keyboard_setup();
  std::string report;
  set_input_script(parse_input_script("2 press space\n2 release space\n"
                                      "4 press a\n4 release a\n4 press a\n"
                                      "6 release a\n"
                                      "7 press esc\n7 release esc\n7 press space\n7 release space\n",
                                      "t", &report));
  ASSERT_EQ(report, "");
  struct {
    int space, a, esc;
  } want[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 1}, {0, 0, 0}};
  for (size_t f = 0; f < std::size(want); f++) {
    ASSERT_EQ(g.frames(1), 1);
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    EXPECT_EQ(in_key_held[game::key_space], want[f].space);
    EXPECT_EQ(in_key_held[game::key_a], want[f].a);
    EXPECT_EQ(in_key_held[game::key_esc], want[f].esc);
  }
  set_input_script({});
  std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
}

// A game that counts its frames and ends itself with status 3 at frame 40.
const char *counting_game = R"(
.global frames = 0
process main
l:
  push_const frames
  pre_inc
  push_const 40
  cmp_ge
  jump_false next
  push_const2 "", 3
  call_builtin exit
next:
  frame
  jump l
)";

TEST(InputScript, QuitKeysAndClosingTheWindowEndTheGame) {
  harness::TempDir dir;
  dir.write("game.img", harness::assemble(counting_game).image);
  const std::pair<const char *, const char *> scripts[] = {
      {"Ctrl+Esc", "10 press lctrl\n11 press esc\n"},
      {"Alt+X", "10 press alt\n10 press x\n"},
      {"the window closed", "10 close\n"},
      {"Esc alone does not quit", "10 press esc\n"},
  };
  for (auto [what, script] : scripts) {
    std::ofstream(dir.file("keys.txt")) << script;
    harness::Run r = harness::run_program({MOX_BINARY, dir.file("game.img")}, {{"MOX_INPUT", dir.file("keys.txt")}},
                                          dir.path);
    EXPECT_EQ(r.status, std::string(what).find("not") == std::string::npos ? 26 : 3) << what << "\n" << r.raw;
  }
}

// Ctrl+Alt+P held for two frames writes one screenshot of the frame buffer
// (its wait for the key's release takes the script's release), and the
// frames go on: Ctrl+Esc ends the game later.
TEST(InputScript, HotKeysFromAScript) {
  harness::TempDir dir, out;
  dir.write("game.img", harness::assemble(counting_game).image);
  std::ofstream(dir.file("keys.txt")) << "5 press lctrl\n5 press alt\n5 press p\n7 release p\n8 release alt\n"
                                         "20 press esc\n";
  harness::Run r = harness::run_program(
      {MOX_BINARY, dir.file("game.img")},
      {{"MOX_INPUT", dir.file("keys.txt")}, {"MOX_CAPTURE", out.path}, {"MOX_CAPTURE_FRAMES", "5"}}, dir.path);
  EXPECT_EQ(r.status, 26) << "Ctrl (still held) and Esc\n" << r.raw;
  std::vector<uint8_t> snap = harness::read_file(dir.file("SNAP0000.PCX")),
                       frame = harness::read_file(out.file("frame00005.pcx"));
  ASSERT_GT(snap.size(), 128u + 769u);
  ASSERT_GT(frame.size(), 128u + 769u);
  EXPECT_EQ(res::read_pcx(snap).images.at(0).pixels, res::read_pcx(frame).images.at(0).pixels);
  EXPECT_TRUE(harness::read_file(dir.file("SNAP0001.PCX")).empty()) << "one screenshot for one press";
}

// P tapped within one frame while Ctrl+Alt is held: one screenshot, and the
// hot key does not wait for a release that has already come.
TEST(InputScript, HotKeyTappedWithinAFrame) {
  harness::TempDir dir;
  dir.write("game.img", harness::assemble(counting_game).image);
  std::ofstream(dir.file("keys.txt")) << "5 press lctrl\n5 press alt\n6 press p\n6 release p\n8 release alt\n"
                                         "20 press esc\n";
  harness::Run r = harness::run_program({MOX_BINARY, dir.file("game.img")}, {{"MOX_INPUT", dir.file("keys.txt")}},
                                        dir.path);
  EXPECT_EQ(r.status, 26) << r.raw;
  EXPECT_GT(harness::read_file(dir.file("SNAP0000.PCX")).size(), 128u + 769u);
  EXPECT_TRUE(harness::read_file(dir.file("SNAP0001.PCX")).empty()) << "one screenshot for one tap";
}

// The pointer follows the script and a held key paints, over random numbers:
// two runs with one seed and one script show the same frames.
const char *pointer_game = R"(
.global r
.global marker
process main
  push_const marker
  push_const4 0, 0, 0, 0
  push_const "+"
  call_builtin write
  assign_drop
  push_const4 0, 10, 10, 0
  push_const r
  call_builtin_drop write_int
l:
  push_const r
  push_const2 0, 999999
  call_builtin rand
  assign_drop
  push_global marker
  push_global mouse
  push_global mouse+1
  call_builtin_drop move_text
  push_const 0                 ; colour 0 red while A is held
  push_const 30
  call_builtin key
  push_const 63
  mul
  push_const2 0, 0
  call_builtin_drop set_color
  frame
  jump l
)";

TEST(InputScript, OneSeedAndOneScriptShowTheSameFrames) {
  harness::TempDir dir;
  dir.write("game.img", harness::assemble(pointer_game).image);
  std::ofstream(dir.file("keys.txt")) << "2 mouse 40 30\n5 mouse 200 150\n6 press a\n9 release a\n";
  auto run = [&](bool scripted) {
    harness::TempDir out;
    std::map<std::string, std::string> env{
        {"MOX_SEED", "5"}, {"MOX_FRAMES", "10"}, {"MOX_CAPTURE", out.path}, {"MOX_CAPTURE_FRAMES", "4,8"}};
    if (scripted) env["MOX_INPUT"] = dir.file("keys.txt");
    harness::Run r = harness::run_program({MOX_BINARY, dir.file("game.img")}, env, dir.path);
    EXPECT_EQ(r.status, 26) << r.raw;
    return std::vector<std::vector<uint8_t>>{harness::read_file(out.file("frame00004.pcx")),
                                             harness::read_file(out.file("frame00008.pcx"))};
  };
  auto first = run(true), again = run(true), unscripted = run(false);
  for (size_t i = 0; i < first.size(); i++) {
    ASSERT_GT(first[i].size(), 128u + 769u) << "frame " << i;
    EXPECT_TRUE(first[i] == again[i]) << "capture " << i << ": the same run shows the same frame";
    EXPECT_FALSE(first[i] == unscripted[i]) << "capture " << i << ": the script moved the pointer";
  }
  // Frame 8: A held, colour 0 red in the palette that was shown.
  const std::vector<uint8_t> &pcx = first[1];
  EXPECT_GE(pcx[pcx.size() - 768], 63 * 4 - 3);
}

}  // namespace
