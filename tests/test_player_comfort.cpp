// What a player or packager meets outside the game: --help and --version,
// the lines of a failed start, the display layout of full screen and 4:3,
// the mouse mapped back through it, keys let go when the focus goes, the
// mute key, PNG screenshots and where they go.
#include <gtest/gtest.h>
#include <zlib.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/settings.h"
#include "graphics/graphics.h"
#include "input/input.h"
#include "sound/sound.h"
#include "tests/harness.h"
#include "tests/io_fixture.h"

namespace {

// Result of one shell command; status stays -1 when the pipe cannot be opened or the command did
// not end by exiting.
struct ShellRun {
  int status;
  std::string output;  // standard output and standard error together
};

// The command gets " 2>&1" so the shell sends standard error into the same pipe, and output keeps
// both streams in the order they were written.
ShellRun shell(const std::string &command) {
  ShellRun r{-1, ""};
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  // pclose gives a wait status; a command ended by a signal keeps -1, so it can match no expected
  // exit code.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The program under test, its path given by the build through MOX_BINARY.
const std::string mox = MOX_BINARY;

// Runs the built program twice: --help must name every entry of settings_list as "variable=value"
// and hold no backquote, and --version must print exactly one line, "mox " and the version text.
TEST(PlayerStart, HelpListsEverySettingAndVersionPrintsIt) {
  ShellRun help = shell(mox + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: mox GAME.img"), std::string::npos);
  for (const setting_entry &s : settings_list)
    EXPECT_NE(help.output.find(std::string(s.variable) + "=" + s.value), std::string::npos) << s.variable;
  EXPECT_EQ(help.output.find('`'), std::string::npos) << "Markdown quotes left in --help";

  ShellRun version = shell(mox + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("mox ") + MOX_VERSION_TEXT + "\n");
}

// After a game image, "--help" is the game's own argument: the game prints it through exit, and
// the status 2 is the argc the game passes to exit.
TEST(PlayerStart, HelpWithAGameIsTheGamesArgument) {
  harness::Run r = harness::run_game("process main\n push_global argv+1\n push_global argc\n call_builtin exit\n",
                                     {"--help"});
  EXPECT_EQ(r.status, 2) << r.raw;
  EXPECT_EQ(r.out, "--help\n");
}

// The specified line first, then the reason on standard error.
TEST(PlayerStart, FailedStartsSayWhy) {
  harness::TempDir dir;
  dir.write("game.mxs", std::vector<uint8_t>{'.', 't', 'e', 'x', 't', '\n'});
  dir.write("noise.bin", std::vector<uint8_t>{0x77, 0, 1, 2, 3, 0xff, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  struct Case {
    std::string args, first, second;
  } cases[] = {
      {dir.file("missing.img"), "Error: Needs a MOX executable to load!",
       "mox: cannot open " + dir.file("missing.img") + ": No such file or directory"},
      {dir.file("game.mxs"), "Unknown mox code, aborting", "mox: " + dir.file("game.mxs") + " is a text file, likely assembler source: make an image with `moxasm"},
      {dir.file("noise.bin"), "Unknown mox code, aborting", "mox: " + dir.file("noise.bin") + " is not a game image"},
  };
  for (const Case &c : cases) {
    // The dummy video driver keeps the display out of it, so each failure comes from loading the
    // file.
    ShellRun r = shell("SDL_VIDEODRIVER=dummy " + mox + " " + c.args);
    EXPECT_EQ(r.status, 26) << c.args;
    // rfind at position 0 matches only at the start, so this is a prefix test and more output may
    // follow.
    EXPECT_EQ(r.output.rfind(c.first + "\n" + c.second, 0), 0u) << r.output;
  }
}

TEST(PlayerStart, NoDisplayIsOneLineNotTextArt) {
  harness::TempDir dir;
  // A valid image, so the only thing that can fail is the missing display.
  dir.write("game.img", harness::assemble("process main\n push_global argc\n push_global argc\n call_builtin exit\n").image);
  // env -u removes every variable through which SDL could find a display.
  ShellRun r = shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + mox + " " + dir.file("game.img"));
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.output.rfind("mox: no display (DISPLAY is not set): run headless with SDL_VIDEODRIVER=dummy", 0), 0u)
      << r.output;
  // No escape byte, so no terminal colour or cursor codes.
  EXPECT_EQ(r.output.find('\033'), std::string::npos);
  // The first newline is the last byte: exactly one line.
  EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line";
}

// A game error at the second frame: with MOX_ERROR_SCREEN the error's text
// is shown as one more frame (captured here), and the program ends as before.
TEST(PlayerStart, ErrorScreenShowsTheErrorAsAFrame) {
  const std::string game = "process main\n frame\n push_const 200\n call_builtin key\n push_const 0\n call_builtin exit\n";
  for (bool screen : {false, true}) {
    harness::TempDir shots;
    // Frames 1 to 3 are asked for, but the game dies in its second frame.
    std::map<std::string, std::string> env{{"MOX_CAPTURE", shots.path}, {"MOX_CAPTURE_FRAMES", "1,2,3"}};
    if (screen) env["MOX_ERROR_SCREEN"] = "1";
    harness::Run r = harness::run_game(game, {}, env);
    EXPECT_EQ(r.status, 26);
    EXPECT_NE(r.out.find("Error 101 (key)"), std::string::npos) << r.out;
    EXPECT_EQ(harness::read_file(shots.file("frame00001.pcx")).empty(), false);
    // Frame 2 is written only when MOX_ERROR_SCREEN adds the error as one more frame.
    EXPECT_EQ(harness::read_file(shots.file("frame00002.pcx")).empty(), !screen) << screen;
  }
}

TEST(DisplayLayout, WholeScalesCentredAndFourByThree) {
  struct Case {
    int area_w, area_h, game_w, game_h;
    bool four_by_three;
    display_layout want;
  } cases[] = {
      {1920, 1080, 320, 200, false, {5, 5, 160, 40}},   // full HD: 1600 x 1000 with bars
      {1920, 1080, 640, 480, false, {2, 2, 320, 60}},
      {1920, 1080, 320, 200, true, {5, 5, 160, 40}},    // 1600 x 1200 does not fit: square pixels
      {2560, 1440, 320, 200, true, {5, 6, 480, 120}},   // 1600 x 1200, 4:3
      {3840, 2160, 320, 200, true, {5, 6, 1120, 480}},  // 3200 x 2400 > 2160: one step down
      {1366, 768, 320, 200, true, {3, 3, 203, 84}},     // 5 x 6 blocks do not fit: square pixels
      {1920, 1080, 640, 480, true, {2, 2, 320, 60}},    // 4:3 already
      {300, 180, 320, 200, false, {1, 1, 0, 0}},        // smaller than the game: unscaled, cut
  };
  // Example: 2560 x 1440 with 4:3 gives 5 x 6 blocks, 1600 x 1200, centred by (2560-1600)/2 = 480
  // and (1440-1200)/2 = 120; an area smaller than the game gives scale 1 and offsets 0, never
  // negative.
  for (const Case &c : cases) {
    display_layout l = fit_display(c.area_w, c.area_h, c.game_w, c.game_h, c.four_by_three);
    EXPECT_EQ(l.scale_x, c.want.scale_x) << c.area_w << "x" << c.area_h << " " << c.game_w << "x" << c.game_h;
    EXPECT_EQ(l.scale_y, c.want.scale_y) << c.area_w << "x" << c.area_h;
    EXPECT_EQ(l.offset_x, c.want.offset_x) << c.area_w << "x" << c.area_h;
    EXPECT_EQ(l.offset_y, c.want.offset_y) << c.area_w << "x" << c.area_h;
  }
}

// Fixture over shared input and video globals: SetUp drains pending events and clears held keys,
// and TearDown puts scale, offsets and held keys back so no test leaks them into the next.
class ComfortTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    keyboard_init();
    pump_events();
    std::fill(std::begin(key_held), std::end(key_held), 0);
    screen_width = 320;
    // The screen size bounds the mouse clamp: 319 and 199 below.
    screen_height = 200;
  }
  void TearDown() override {
    video_scale = video_scale_y = 1;
    video_offset_x = video_offset_y = 0;
    std::fill(std::begin(key_held), std::end(key_held), 0);
    IoTest::TearDown();
  }
  static void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 0); }
  // An SDL_ACTIVEEVENT with gain 0 for the given focus bits; only the input-focus bit should
  // release keys.
  static void focus_lost(Uint8 state) {
    SDL_Event ev{};
    ev.type = SDL_ACTIVEEVENT;
    ev.active.gain = 0;
    ev.active.state = state;
    push(ev);
  }
};

// Full screen at 5 x 6 with bars: window positions come back as game pixels,
// the bars clamp to the screen's edges.
TEST_F(ComfortTest, MouseMapsBackThroughBarsAndBlocks) {
  video_scale = 5, video_scale_y = 6;
  video_offset_x = 160, video_offset_y = 0;
  struct Case {
    int x, y, game_x, game_y;
  } cases[] = {{160, 0, 0, 0}, {164, 5, 0, 0}, {165, 6, 1, 1}, {1759, 1199, 319, 199}, {10, 10, 0, 1},
               {1900, 500, 319, 83}};
  // The game sees the mouse in its memory at gw::mouse: x first, then y.
  int32_t *m = mem + gw::mouse;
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

TEST_F(ComfortTest, LosingTheFocusLetsGoOfHeldKeys) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = SDLK_RIGHT;
  push(down);
  down.key.keysym.sym = SDLK_LCTRL;
  down.key.keysym.mod = KMOD_LCTRL;
  push(down);
  pump_events();
  ASSERT_EQ(key_held[77], 1);
  // The two entries that the pushed Right and left Ctrl presses set.
  ASSERT_EQ(key_held[29], 1);

  focus_lost(SDL_APPMOUSEFOCUS);  // the mouse leaving is not the focus
  pump_events();
  EXPECT_EQ(key_held[77], 1);

  focus_lost(SDL_APPINPUTFOCUS);
  pump_events();
  EXPECT_EQ(key_held[77], 0);
  EXPECT_EQ(key_held[29], 0);
  // The shift state word in game memory is cleared too, not only the held-key table.
  EXPECT_EQ(mem[gw::shift_state], 0);
}

// Ctrl+Alt+M through SDL's event queue and the frame loop: one switch per
// press, however long the keys are held; a muted mix is silence.
TEST(MuteKey, CtrlAltMSwitchesOncePerPress) {
  // The game only loops over frames, so each g.frames step runs the frame loop that reads the
  // keys.
  harness::Game g("process main\nloop:\n frame\n jump loop\n");
  ASSERT_TRUE(g.ok);
  keyboard_setup();  // the program's own start does this before the game
  // Reset here because sound_muted is a global that another test may have left set.
  sound_muted = false;
  auto key = [](Uint8 type, int mod) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = SDLK_m;
    ev.key.keysym.mod = SDLMod(mod);
    ASSERT_EQ(SDL_PushEvent(&ev), 0);
  };
  const int ctrl_alt = KMOD_LCTRL | KMOD_LALT;
  const int16_t loud[4] = {1000, -1000, 32767, -32768};
  int16_t mix[4];

  key(SDL_KEYDOWN, ctrl_alt);
  g.frames(1);
  EXPECT_TRUE(sound_muted);
  // Held for three more frames: the switch is by press, so it must not flip back.
  g.frames(3);  // still held
  EXPECT_TRUE(sound_muted);
  std::copy(loud, loud + 4, mix);
  scale_final_mix(mix, 4);
  // A muted mix is zeroed, the extreme samples 32767 and -32768 included.
  EXPECT_EQ(std::vector<int16_t>(mix, mix + 4), std::vector<int16_t>(4, 0));

  key(SDL_KEYUP, ctrl_alt);
  // Without Alt, M is left to the game and must not touch the mute state.
  key(SDL_KEYDOWN, KMOD_LCTRL);  // M with Ctrl only is the game's
  g.frames(2);
  key(SDL_KEYUP, KMOD_LCTRL);
  g.frames(1);
  EXPECT_TRUE(sound_muted);

  key(SDL_KEYDOWN, ctrl_alt);
  g.frames(1);
  key(SDL_KEYUP, ctrl_alt);
  g.frames(1);
  EXPECT_FALSE(sound_muted);
  std::copy(loud, loud + 4, mix);
  scale_final_mix(mix, 4);
  // Unmuted, the mix passes through unchanged.
  EXPECT_EQ(std::vector<int16_t>(mix, mix + 4), std::vector<int16_t>(loud, loud + 4));
  // Held keys are a global; clearing them keeps this test's presses out of later ones.
  std::fill(std::begin(key_held), std::end(key_held), 0);
}

// PNG stores lengths and CRCs big-endian; the caller must keep at + 3 inside the buffer.
uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The PNG's chunks in order, each checked against its CRC; IDAT inflated.
TEST(PngShot, IndexedScaledPictureWithThePalette) {
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  uint8_t palette[768] = {};
  palette[3] = 63, palette[4] = 32, palette[5] = 0;  // colour 1
  // 3 x 2 pixels scaled 2 across and 3 down make the 6 x 6 picture checked in IHDR.
  std::vector<uint8_t> png = png_image(pixels, 3, 2, 2, 3, palette);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  std::vector<std::string> types;
  std::vector<uint8_t> idat, plte;
  // Chunks start after the 8-byte signature; each is length, type, data and CRC, 12 bytes more
  // than its data, and the CRC covers type and data, hence at + 4 and len + 4.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t len = be32(png, at);
    ASSERT_LE(at + 12 + len, png.size());
    std::string type(png.begin() + long(at + 4), png.begin() + long(at + 8));
    types.push_back(type);
    EXPECT_EQ(be32(png, at + 8 + len), uint32_t(crc32(0, png.data() + at + 4, uInt(len + 4)))) << type;
    std::vector<uint8_t> data(png.begin() + long(at + 8), png.begin() + long(at + 8 + len));
    if (type == "IHDR") {
      EXPECT_EQ(be32(data, 0), 6u);
      EXPECT_EQ(be32(data, 4), 6u);
      EXPECT_EQ(data[8], 8);
      EXPECT_EQ(data[9], 3);  // indexed
    }
    if (type == "PLTE") plte = data;
    if (type == "IDAT") idat = data;
    at += 12 + len;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  ASSERT_EQ(plte.size(), 768u);
  EXPECT_EQ(plte[3], 255);
  // Six-bit components widen as c * 255 / 63 truncated: 63 gives 255 and 32 gives 129.
  EXPECT_EQ(plte[4], 129);
  // Each of the 6 rows is one filter byte, 0, then 6 pixel bytes: 42 in all.
  std::vector<uint8_t> raw(6 * 7);
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), uLong(idat.size())), Z_OK);
  ASSERT_EQ(raw_size, raw.size());
  // Every source pixel appears twice across; rows 0 to 2 come from the first source row and rows 3
  // to 5 from the second.
  const std::vector<uint8_t> row0 = {0, 1, 1, 2, 2, 3, 3}, row1 = {0, 4, 4, 5, 5, 6, 6};
  for (int y = 0; y < 6; y++)
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + y * 7, raw.begin() + y * 7 + 7), y < 3 ? row0 : row1) << y;
}

// Two frames, one of noise (the LZW dictionary fills and is cleared), each
// with its own palette, read back by ImageMagick as RGB.
TEST(GifRecording, FramesAndPalettesReadBack) {
  const int w = 160, h = 100;
  std::vector<uint8_t> noise(size_t(w) * h), bands(size_t(w) * h);
  uint32_t seed = 12345;
  for (size_t i = 0; i < noise.size(); i++) {
    seed = seed * 1103515245u + 12345u;
    noise[i] = uint8_t(seed >> 16);
    // i / w / 10 is the row divided by 10, so colours 0 to 9 in bands ten rows high.
    bands[i] = uint8_t(i / w / 10);
  }
  std::vector<uint8_t> grey(768), red(768);
  for (int c = 0; c < 256; c++) {
    // Grey uses c / 4 and red c % 64, so both stay within six bits.
    grey[size_t(c) * 3] = grey[size_t(c) * 3 + 1] = grey[size_t(c) * 3 + 2] = uint8_t(c / 4);
    red[size_t(c) * 3] = uint8_t(c % 64);
  }
  std::vector<uint8_t> gif = gif_animation({noise.data(), bands.data()}, {grey.data(), red.data()}, w, h, 4);
  harness::TempDir dir;
  dir.write("a.gif", gif);
  for (int f = 0; f < 2; f++) {
    const std::string rgb = dir.file("f" + std::to_string(f) + ".rgb");
    ASSERT_EQ(system(("convert '" + dir.file("a.gif") + "[" + std::to_string(f) + "]' -depth 8 rgb:'" + rgb + "'").c_str()), 0);
    std::vector<uint8_t> got = harness::read_file(rgb);
    ASSERT_EQ(got.size(), size_t(w) * h * 3) << f;
    const std::vector<uint8_t> &pixels = f == 0 ? noise : bands;
    const std::vector<uint8_t> &pal = f == 0 ? grey : red;
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i++)
      for (int k = 0; k < 3; k++) wrong += got[i * 3 + k] != uint8_t(pal[size_t(pixels[i]) * 3 + k] * 255 / 63);
    EXPECT_EQ(wrong, 0u) << "frame " << f;
  }
}

// The folder comes from MOX_SHOTS when set, else from XDG_PICTURES_DIR in HOME's user-dirs file
// with $HOME expanded, else ".".
TEST(PngShot, PicturesFolderFollowsTheSettingThenXdg) {
  harness::TempDir dir;
  const std::string home = dir.file("home");
  ASSERT_EQ(system(("mkdir -p '" + home + "/.config' '" + home + "/Bilder' '" + dir.file("shots") + "'").c_str()), 0);
  {
    FILE *f = fopen((home + "/.config/user-dirs.dirs").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", f);
    fclose(f);
  }
  const char *old_home = getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
  // Unset so the user-dirs file is looked for under the test's HOME.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("MOX_SHOTS");
  EXPECT_EQ(pictures_folder(), home + "/Bilder");
  setenv("MOX_SHOTS", dir.file("shots").c_str(), 1);
  EXPECT_EQ(pictures_folder(), dir.file("shots"));
  unsetenv("MOX_SHOTS");
  setenv("HOME", dir.file("nowhere").c_str(), 1);
  // A HOME with no config file gives the current directory.
  EXPECT_EQ(pictures_folder(), ".");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
