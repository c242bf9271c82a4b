// The keyboard and mouse: the scan-code table, the event pump and the mouse
// block, the mouse mapped back through a scaled display, keys let go when
// the focus goes, and the joystick built-ins without a joystick.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include "graphics/graphics.h"
#include "input/input.h"
#include "core/builtin_table.h"
#include "tests/io_fixture.h"

namespace {

// Every test starts with no held keys, no shown taps, no quit request, an unscaled 320 x 200
// screen and an empty SDL queue, so the mouse clamps and key flags do not carry over from one test
// to the next.
class InputTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    keyboard_init();
    // Runs the event pump once so that any events SDL already had queued are consumed before the
    // test pushes its own.
    pump_events();  // drop whatever SDL queued before
    std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
    // keys_shown followed by release_shown_taps clears any tap left pending by an earlier test.
    keys_shown();  // and no tap kept from before
    release_shown_taps();
    in_alt_x = 0;
    gfx_video_scale = gfx_video_scale_y = 1;
    gfx_video_offset_x = gfx_video_offset_y = 0;
    gfx_screen_width = 320;
    gfx_screen_height = 200;
  }
  // The scale, offset and held-key globals are shared with other tests, so they are put back here.
  void TearDown() override {
    in_alt_x = 0;
    gfx_video_scale = gfx_video_scale_y = 1;
    gfx_video_offset_x = gfx_video_offset_y = 0;
    std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
    IoTest::TearDown();
  }
  // Fails the test if SDL refuses the event, for example when its queue is full.
  static void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 0); }
  static void focus_lost(Uint8 state) {
    SDL_Event ev{};
    ev.type = SDL_ACTIVEEVENT;
    ev.active.gain = 0;
    ev.active.state = state;
    push(ev);
  }
  // hw goes into keysym.scancode and unicode into keysym.unicode. The tests below show that the
  // game's scan code comes from the SDL sym, not from hw.
  static void key(bool down, SDLKey sym, int mod = 0, Uint16 unicode = 0, Uint8 hw = 0) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = SDLMod(mod);
    ev.key.keysym.unicode = unicode;
    ev.key.keysym.scancode = hw;
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
  }
  static void button(bool down, int b) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = Uint8(b);
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
  }
  static void motion(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = Uint16(x);
    ev.motion.y = Uint16(y);
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
  }
  // Returns a reference into vm_mem, so a test can both read a game word and write it.
  game_word &w(int word) { return vm_mem[word]; }
};

TEST_F(InputTest, ScanCodeTable) {
  const std::pair<int, int> table[] = {
      {SDLK_ESCAPE, 1},     {SDLK_1, 2},        {SDLK_9, 10},       {SDLK_0, 11},      {SDLK_MINUS, 12},
      {SDLK_PLUS, 13},      {SDLK_BACKSPACE, 14}, {SDLK_TAB, 15},   {SDLK_q, 16},      {SDLK_p, 25},
      {SDLK_LEFTBRACKET, 26}, {SDLK_RETURN, 28}, {SDLK_LCTRL, 29},  {SDLK_RCTRL, 29},  {SDLK_a, 30},
      {SDLK_l, 38},         {SDLK_QUOTE, 40},   {SDLK_BACKQUOTE, 41}, {SDLK_LSHIFT, 42}, {SDLK_z, 44},
      {SDLK_x, 45},         {SDLK_m, 50},       {SDLK_SLASH, 53},   {SDLK_KP_DIVIDE, 53}, {SDLK_RSHIFT, 54},
      {SDLK_KP_MULTIPLY, 55}, {SDLK_PRINT, 55}, {SDLK_LALT, 56},    {SDLK_RALT, 56},   {SDLK_SPACE, 57},
      {SDLK_CAPSLOCK, 58},  {SDLK_F1, 59},      {SDLK_F10, 68},     {SDLK_NUMLOCK, 69}, {SDLK_SCROLLOCK, 70},
      {SDLK_HOME, 71},      {SDLK_UP, 72},      {SDLK_PAGEUP, 73},  {SDLK_KP_MINUS, 74}, {SDLK_LEFT, 75},
      {SDLK_RIGHT, 77},     {SDLK_END, 79},     {SDLK_DOWN, 80},    {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82},
      {SDLK_DELETE, 83},    {SDLK_F11, 87},     {SDLK_F12, 88},
      // no scan code
      {SDLK_KP0, 0},        {SDLK_KP_PERIOD, 0}, {SDLK_KP_PLUS, 0}, {SDLK_KP_ENTER, 0}, {SDLK_KP_EQUALS, 0},
      {SDLK_EQUALS, 0},     {SDLK_F13, 0},      {SDLK_LMETA, 0},    {SDLK_LSUPER, 0},  {SDLK_MENU, 0},
      {SDLK_WORLD_0, 0},    {SDLK_COLON, 0},
  };
  // The table is indexed by SDL key sym and holds a game scan code. Keys that share a scan code,
  // such as both Ctrl keys, both Alt keys, or Slash and keypad Divide, must all map to it.
  for (auto [sym, scan] : table) EXPECT_EQ(in_sdl_key_to_scan[sym], scan) << "SDL key " << sym;
  int filled = 0;
  for (uint8_t s : in_sdl_key_to_scan) filled += s != 0;
  // Exactly 87 entries are nonzero, so a mapping added to or removed from the table shows up here
  // even if the sample above misses it.
  EXPECT_EQ(filled, 87);
}

TEST_F(InputTest, KeyPressAndRelease) {
  // The hardware byte 38 is ignored for the scan code: SDLK_a maps to 30 through
  // in_sdl_key_to_scan.
  key(true, SDLK_a, 0, 'a', 38);
  pump_events();
  EXPECT_EQ(w(gw::scan_code), 30);
  EXPECT_EQ(w(gw::ascii), 'a');
  EXPECT_EQ(in_key_held[30], 1);
  // After the press has been marked as seen, the release below clears in_key_held[30] at once
  // instead of keeping the key down as an unseen tap.
  keys_shown();  // a frame of the game has seen it
  key(false, SDLK_a);
  pump_events();
  EXPECT_EQ(in_key_held[30], 0);
  EXPECT_EQ(w(gw::scan_code), 30) << "a release keeps the last key";
  EXPECT_EQ(w(gw::ascii), 'a');

  struct {
    SDLKey sym;
    Uint16 unicode;
    Uint8 hw;
    int ascii, scan;
  } chars[] = {
      {SDLK_a, 'A', 38, 65, 30},        // Shift+a
      {SDLK_RETURN, 13, 36, 13, 28},
      {SDLK_ESCAPE, 27, 9, 27, 1},
      {SDLK_UP, 0, 111, 0, 72},         // no character
      {SDLK_e, 0xE9, 26, 26, 18},       // a character above 127: the hardware byte stays
      {SDLK_KP_ENTER, 13, 104, 13, 0},  // no scan code, but a character
  };
  // Each press sets both ascii and scan_code. The ascii value comes from unicode up to 127 and
  // from the hardware byte above that, so SDLK_e with 0xE9 gives 26. Keypad Enter keeps the
  // character 13 with scan code 0.
  for (auto &c : chars) {
    key(true, c.sym, 0, c.unicode, c.hw);
    pump_events();
    EXPECT_EQ(w(gw::ascii), c.ascii) << c.sym;
    EXPECT_EQ(w(gw::scan_code), c.scan) << c.sym;
  }
  EXPECT_EQ(in_key_held[0], 1) << "keys without a scan code land in entry 0";
}

TEST_F(InputTest, ShiftStateBits) {
  // The shift word has one bit per modifier: Left Shift sets 2, and either Ctrl sets 4, so Shift
  // with both Ctrl keys gives 6.
  key(true, SDLK_LSHIFT, KMOD_LSHIFT);
  pump_events();
  EXPECT_EQ(w(gw::shift_state), 2);
  key(true, SDLK_RCTRL, KMOD_LSHIFT | KMOD_RCTRL);
  key(true, SDLK_LCTRL, KMOD_LSHIFT | KMOD_RCTRL | KMOD_LCTRL);
  pump_events();
  EXPECT_EQ(w(gw::shift_state), 6);
  EXPECT_EQ(in_key_held[29], 1);
  keys_shown();  // a frame of the game has seen them
  // Releasing one Ctrl rebuilds the bits from the mask; the shared key flag drops.
  key(false, SDLK_RCTRL, KMOD_LSHIFT | KMOD_LCTRL);
  pump_events();
  EXPECT_EQ(w(gw::shift_state), 6);
  EXPECT_EQ(in_key_held[29], 0);
  // The pump rebuilds the shift word from the mask on each key event. NUM and CAPS give 32 + 64,
  // LMETA and MODE add nothing, and bit 2 is gone because Shift has left the mask.
  key(false, SDLK_LSHIFT, KMOD_NUM | KMOD_CAPS | KMOD_LMETA | KMOD_MODE);
  pump_events();
  EXPECT_EQ(w(gw::shift_state), 32 + 64);
  // Insert lasts until the next release of any key.
  key(true, SDLK_INSERT, 0);
  pump_events();
  EXPECT_EQ(w(gw::shift_state), 32 + 64 + 128);
  key(false, SDLK_INSERT, 0);
  pump_events();
  EXPECT_EQ(w(gw::shift_state), 0);
  w(gw::shift_state) = 5;
  apply_modifiers(0);
  EXPECT_EQ(w(gw::shift_state), 5);
  // apply_modifiers only sets bits. Starting from 5, this mask gives 13 = 5 | 8, and an empty mask
  // changes nothing; the clearing seen above comes from the pump.
  apply_modifiers(KMOD_RSHIFT | KMOD_RALT);
  EXPECT_EQ(w(gw::shift_state), 13);
}

TEST_F(InputTest, QuitRequests) {
  key(true, SDLK_LALT, KMOD_LALT);
  key(true, SDLK_x, KMOD_LALT, 'x');
  pump_events();
  EXPECT_EQ(in_alt_x, 1) << "Alt+X";

  // Alt alone, or X after Alt was released, does not.
  in_alt_x = 0;
  // X goes down before Alt here, so the order is wrong and no Alt+X is seen.
  key(false, SDLK_x, 0);
  key(false, SDLK_LALT, 0);
  key(true, SDLK_x, 0, 'x');
  key(true, SDLK_LALT, KMOD_LALT);
  pump_events();
  EXPECT_EQ(in_alt_x, 0);

  in_alt_x = 0;
  // The words are cleared so that only SDL_QUIT can set in_alt_x here, not a leftover Alt or X.
  w(gw::shift_state) = 0;
  w(gw::scan_code) = 0;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  pump_events();
  EXPECT_EQ(in_alt_x, 1) << "window closed";
}

TEST_F(InputTest, MouseBlock) {
  game_word *m = vm_mem + gw::mouse;
  motion(100, 50);
  button(true, SDL_BUTTON_LEFT);
  button(true, SDL_BUTTON_RIGHT);
  button(true, SDL_BUTTON_WHEELUP);
  // m[0] and m[1] hold the position, and m[9], m[10] and m[11] hold the left, middle and right
  // buttons. A wheel event sets none of these three.
  read_mouse();
  EXPECT_EQ(m[0], 100);
  EXPECT_EQ(m[1], 50);
  EXPECT_EQ(m[9], 1);
  EXPECT_EQ(m[10], 0);
  EXPECT_EQ(m[11], 1);
  EXPECT_EQ(in_mouse_read_x, 100);
  button(false, SDL_BUTTON_LEFT);
  button(true, SDL_BUTTON_MIDDLE);
  read_mouse();
  EXPECT_EQ(m[9], 0);
  EXPECT_EQ(m[10], 1);

  // Kept inside the screen, whoever moved it.
  m[0] = -50;
  m[1] = 5000;
  read_mouse();
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 199);
  EXPECT_EQ(in_mouse_read_y, 199);
  // 65535 stays 65535 in the Uint16 motion field and is clamped to the screen width minus 1, which
  // is 319.
  motion(65535, 3);
  read_mouse();
  EXPECT_EQ(m[0], 319);

  // A scaled window reports window pixels; the game gets its own.
  gfx_video_scale = gfx_video_scale_y = 3;
  // Window pixels are divided by the scale and rounded down: 300 / 3 = 100 and 299 / 3 = 99.
  motion(300, 299);
  read_mouse();
  EXPECT_EQ(m[0], 100);
  EXPECT_EQ(m[1], 99);
}

TEST_F(InputTest, StartUpMouseBlock) {
  gfx_screen_width = 360;
  gfx_screen_height = 240;
  // init_mouse puts the pointer at the centre of the 360 x 240 screen (180, 120) and sets the
  // other block words checked below.
  init_mouse();
  game_word *m = vm_mem + gw::mouse;
  EXPECT_EQ(m[0], 180);
  EXPECT_EQ(m[1], 120);
  EXPECT_EQ(m[2], -512);
  EXPECT_EQ(m[6], 100);
  EXPECT_EQ(m[13], 2);
  EXPECT_EQ(in_mouse_read_x, 180);
}

TEST_F(InputTest, JoystickWithoutAJoystick) {
  // With no joystick present, joy_active stays 0 and every button and in-range axis reads as 0.
  joy_init();
  EXPECT_EQ(w(gw::joy_active), 0);
  EXPECT_EQ(call(builtin_get_joy_button, {0}), 0);
  EXPECT_EQ(call(builtin_get_joy_button, {-1}), 0);
  EXPECT_EQ(call(builtin_get_joy_position, {0}), 0);
  EXPECT_EQ(call(builtin_get_joy_position, {3}), 0);
  // Axes outside 0..3 are error 134; ignored, the result is 0.
  vm_ignored_error_numbers[0] = 134;
  vm_ignored_error_count = 1;
  EXPECT_EQ(call(builtin_get_joy_position, {4}), 0);
  EXPECT_EQ(call(builtin_get_joy_position, {-1}), 0);
}

TEST_F(InputTest, BadJoystickAxisStopsTheGame) {
  // Without the ignore list, the same call ends the process with code 26. EXPECT_EXIT runs it in a
  // child process so the test binary survives.
  EXPECT_EXIT(call(builtin_get_joy_position, {4}), ::testing::ExitedWithCode(26), "");
}

// Full screen at 5 x 6 with bars: window positions come back as game pixels,
// the bars clamp to the screen's edges.
TEST_F(InputTest, MouseMapsBackThroughBarsAndBlocks) {
  // x is (x - 160) / 5 and y is y / 6, rounded down and clamped. For example, 165 gives 1, 1759
  // gives 319, 10 lies in the left bar and gives 0, 1900 gives 348, which is clamped to 319, and
  // 500 / 6 gives 83.
  gfx_video_scale = 5, gfx_video_scale_y = 6;
  gfx_video_offset_x = 160, gfx_video_offset_y = 0;
  struct Case {
    int x, y, game_x, game_y;
  } cases[] = {{160, 0, 0, 0}, {164, 5, 0, 0}, {165, 6, 1, 1}, {1759, 1199, 319, 199}, {10, 10, 0, 1},
               {1900, 500, 319, 83}};
  game_word *m = vm_mem + gw::mouse;
  for (const Case &c : cases) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = Uint16(c.x);
    ev.motion.y = Uint16(c.y);
    push(ev);
    read_mouse();
    EXPECT_EQ(m[0], c.game_x) << c.x;
    EXPECT_EQ(m[1], c.game_y) << c.y;
  }
}

TEST_F(InputTest, LosingTheFocusLetsGoOfHeldKeys) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_RIGHT;
  push(down);
  // The same event is reused for a second key, this time with LCTRL in its modifier mask.
  down.key.keysym.sym = SDLK_LCTRL;
  down.key.keysym.mod = KMOD_LCTRL;
  push(down);
  pump_events();
  ASSERT_EQ(in_key_held[77], 1);
  ASSERT_EQ(in_key_held[29], 1);

  focus_lost(SDL_APPMOUSEFOCUS);  // the mouse leaving is not the focus
  pump_events();
  EXPECT_EQ(in_key_held[77], 1);

  // Losing the input focus lets go of every held key and clears the shift word, so no key stays
  // stuck down while the window is in the background.
  focus_lost(SDL_APPINPUTFOCUS);
  pump_events();
  EXPECT_EQ(in_key_held[77], 0);
  EXPECT_EQ(in_key_held[29], 0);
  EXPECT_EQ(vm_mem[gw::shift_state], 0);
}

}  // namespace
