// The display under SDL's dummy driver: opening the surface, set_mode with
// good and hostile mode numbers, the frame copy, the palette push, the hot
// keys, clear_screen and the start-up picture; the layout of full screen and
// 4:3, PNG screenshots and where they go, and GIF recordings.
#include <gtest/gtest.h>
#include <zlib.h>

#include <SDL/SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "input/input.h"
#include "core/builtin_table.h"
#include "engine/engine.h"
#include "tests/harness.h"
#include "tests/io_fixture.h"
#include "tools/lib/splash_art.h"

// Start and end of the embedded splash bytes; their difference is the picture's size.
extern "C" const uint8_t splash_picture[];
extern "C" const uint8_t splash_picture_end[];

namespace {

namespace fs = std::filesystem;

class VideoTest : public IoTest {
 protected:
  // MOX_NO_SPLASH is set and the splash time zeroed before the display opens, so palette pushes
  // are not held back. Held keys and the shift state are cleared so that no hot key fires by
  // accident. The fps of 24 is what the recording test's frame choice relies on.
  void SetUp() override {
    IoTest::SetUp();
    setenv("MOX_NO_SPLASH", "1", 1);
    gfx_screen_width = 320;
    gfx_screen_height = 200;
    alloc_screen_buffers();
    list_video_modes();
    gfx_splash_ms_left = 0;
    open_display();
    ASSERT_NE(gfx_video_surface, nullptr);
    clear_dirty_spans();
    std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
    vm_mem[gw::shift_state] = 0;
    vm_mem[gw::fps] = 24;
    eng_recording = eng_recorded_frames = 0;
    keyboard_init();
    in_alt_x = 0;
  }
  void TearDown() override {
    std::fill(std::begin(in_key_held), std::end(in_key_held), 0);
    gfx_screen_width = 320;
    gfx_screen_height = 200;
    IoTest::TearDown();
  }
  // Runs f inside a fresh temporary directory.
  template <class F>
  void in_temp_dir(F f) {
    // mkdtemp replaces the XXXXXX in place. f runs with this as the current directory, so
    // screenshots and recordings land here and are removed afterwards.
    char tmpl[] = "/tmp/mox_video_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path old = fs::current_path();
    fs::current_path(tmpl);
    f();
    fs::current_path(old);
    fs::remove_all(tmpl);
  }
  // Queues a key release that show_frame's event handling picks up after it has acted on the held
  // key; the screenshot test sees the key come back as not held.
  static void release_key_later(SDLKey sym) {
    SDL_Event ev{};
    ev.type = SDL_KEYUP;
    ev.key.keysym.sym = sym;
    SDL_PushEvent(&ev);
  }
};

TEST_F(VideoTest, ModeList) {
  // Each mode takes three words: width, height and its number, width * 1000 + height. There are
  // six modes, and a 0 follows the last.
  const int32_t expected[] = {320, 200, 320200, 320, 240, 320240, 320, 400, 320400,
                              360, 240, 360240, 360, 360, 360360, 376, 282, 376282};
  EXPECT_EQ(vm_mem[gw::num_video_modes], 6);
  for (int i = 0; i < 18; i++) EXPECT_EQ(vm_mem[gw::video_modes + i], expected[i]) << i;
  EXPECT_EQ(vm_mem[gw::video_modes + 18], 0);
}

TEST_F(VideoTest, SetModeFromTheListAndByArithmetic) {
  // 320240 is in the list. 640480 below is not, and is still accepted, split into 640 and 480 by
  // the same arithmetic.
  EXPECT_EQ(call(builtin_set_mode, {320240}), 0);
  EXPECT_EQ(gfx_screen_width, 320);
  EXPECT_EQ(gfx_screen_height, 240);
  EXPECT_EQ(gfx_video_surface->w, 320);
  EXPECT_EQ(gfx_video_surface->h, 240);
  EXPECT_EQ(gfx_region[0].x1, 320);
  EXPECT_EQ(gfx_region[0].y1, 240);
  // Faded to black at once, then fading in over the next frames.
  EXPECT_EQ(gfx_fade_level_r, 64);
  EXPECT_EQ(gfx_fade_target_r, 0);
  EXPECT_EQ(gfx_fade_speed, 8);
  EXPECT_EQ(vm_mem[gw::fading], 1);

  call(builtin_set_mode, {640480});
  EXPECT_EQ(gfx_screen_width, 640);
  EXPECT_EQ(gfx_screen_height, 480);
  // Both new buffers start zeroed at the new size, and the write to the last pixel checks that
  // they are large enough.
  for (size_t i = 0; i < 640u * 480u; i++) ASSERT_EQ(gfx_frame_buffer[i] | gfx_background_buffer[i], 0);
  gfx_frame_buffer[640 * 480 - 1] = 1;  // the new buffers are big enough

  // The game may rewrite the list: its entry decides.
  vm_mem[gw::video_modes + 2] = 123;
  // After the rewrite, entry 0 carries the number 123 with 100x80, and set_mode uses that entry
  // instead of any arithmetic.
  vm_mem[gw::video_modes + 0] = 100;
  vm_mem[gw::video_modes + 1] = 80;
  call(builtin_set_mode, {123});
  EXPECT_EQ(gfx_screen_width, 100);
  EXPECT_EQ(gfx_screen_height, 80);
}

TEST_F(VideoTest, UnusableModesKeepTheCurrentOne) {
  // None of these gives a usable mode. set_mode still returns 0 and leaves 320x200 in place.
  const int32_t modes[] = {0, 999, 320000, -320200, INT_MIN, INT_MAX, 40000100};
  for (int32_t m : modes) {
    EXPECT_EQ(call(builtin_set_mode, {m}), 0) << m;
    EXPECT_EQ(gfx_screen_width, 320) << m;
    EXPECT_EQ(gfx_screen_height, 200) << m;
  }
  // An entry of the list with a height beyond what the span table holds.
  vm_mem[gw::video_modes + 1] = 5000;
  call(builtin_set_mode, {320200});
  EXPECT_EQ(gfx_screen_height, 200);
  EXPECT_NE(gfx_frame_buffer, nullptr);
}

TEST_F(VideoTest, TheDumpCopiesTheWholeFrameAndClearsTheSpans) {
  // The pattern differs from row to row, so a row copied to the wrong place, or one that ignores
  // the surface pitch, fails the per-row compare.
  for (int i = 0; i < 320 * 200; i++) gfx_frame_buffer[i] = uint8_t(i * 13 + i / 320);
  mark_dirty(5, 5, 10, 10);
  long shown = gfx_frames_shown;
  show_frame();
  EXPECT_EQ(gfx_frames_shown, shown + 1);
  EXPECT_EQ(gfx_dirty_spans[5].l0, 0);
  SDL_LockSurface(gfx_video_surface);
  for (int y = 0; y < 200; y++)
    ASSERT_EQ(std::memcmp(static_cast<uint8_t *>(gfx_video_surface->pixels) + y * gfx_video_surface->pitch, gfx_frame_buffer + y * 320, 320), 0) << y;
  SDL_UnlockSurface(gfx_video_surface);
}

TEST_F(VideoTest, PaletteReachesTheSurfaceAfterTheSplash) {
  // Palette entries run 0..63 and are multiplied by 4 for SDL. Colour 7 takes bytes 21..23, and
  // colour 21's red is byte 63, which holds 63 and so gives 252.
  for (int i = 0; i < 768; i++) gfx_shown_palette[i] = uint8_t(i % 64);
  gfx_splash_ms_left = 5000;
  SDL_Color before = gfx_video_surface->format->palette->colors[7];
  set_dac();
  SDL_Color during = gfx_video_surface->format->palette->colors[7];
  EXPECT_EQ(std::memcmp(&before, &during, 3), 0) << "ignored while the splash is up";
  gfx_splash_ms_left = 0;
  set_dac();
  const SDL_Color &c = gfx_video_surface->format->palette->colors[7];
  EXPECT_EQ(c.r, gfx_shown_palette[21] * 4);
  EXPECT_EQ(c.g, gfx_shown_palette[22] * 4);
  EXPECT_EQ(c.b, gfx_shown_palette[23] * 4);
  EXPECT_EQ(gfx_video_surface->format->palette->colors[21].r, 63 * 4);
}

TEST_F(VideoTest, ClearScreenClearsOnlyTheBackground) {
  // clear_screen zeroes only the background; the frame buffer keeps its 7s.
  std::memset(gfx_frame_buffer, 7, 320 * 200);
  std::memset(gfx_background_buffer, 9, 320 * 200);
  EXPECT_EQ(call(builtin_clear_screen, {}), 0);
  for (int i = 0; i < 320 * 200; i++) ASSERT_EQ(gfx_background_buffer[i], 0);
  EXPECT_EQ(gfx_frame_buffer[0], 7);
}

TEST_F(VideoTest, FullScreenToggle) {
  // This shift state and held key, with a Return release queued, make show_frame switch to full
  // screen; restore_window then returns to a window.
  vm_mem[gw::shift_state] = 8;
  in_key_held[28] = 1;
  release_key_later(SDLK_RETURN);
  show_frame();
  EXPECT_EQ(gfx_fullscreen_on, 1);
  EXPECT_TRUE(gfx_video_surface->flags & SDL_FULLSCREEN);
  restore_window();
  EXPECT_EQ(gfx_fullscreen_on, 0);
  EXPECT_FALSE(gfx_video_surface->flags & SDL_FULLSCREEN);
}

TEST_F(VideoTest, FrameRecording) {
  in_temp_dir([&] {
    // Recording starts on this frame, and eng_recorded_frames counts each frame shown while
    // recording. At 24 fps only even frames from the sixth on are written: 6 and 8, not 4 or 7.
    vm_mem[gw::shift_state] = 12;
    in_key_held[11] = 1;  // Ctrl+Alt+0
    show_frame();
    in_key_held[11] = 0;
    vm_mem[gw::shift_state] = 0;
    for (int i = 0; i < 7; i++) show_frame();  // frames 2..8
    EXPECT_EQ(eng_recorded_frames, 8);
    // At 24 frames per second every second frame is saved, from the sixth on.
    EXPECT_FALSE(fs::exists("out00004.bmp"));
    EXPECT_TRUE(fs::exists("out00006.bmp"));
    EXPECT_FALSE(fs::exists("out00007.bmp"));
    EXPECT_TRUE(fs::exists("out00008.bmp"));

    // Stopping keeps the count at 8, and restarting goes on from it, so the next frame is 9.
    vm_mem[gw::shift_state] = 12;
    in_key_held[10] = 1;  // Ctrl+Alt+9
    show_frame();
    EXPECT_EQ(eng_recording, 0);
    EXPECT_EQ(eng_recorded_frames, 8);
    in_key_held[10] = 0;
    in_key_held[11] = 1;  // restarting continues the count
    show_frame();
    EXPECT_EQ(eng_recorded_frames, 9);

    // At 5 fps every frame is saved, so frame 10 is written.
    vm_mem[gw::fps] = 5;  // below 12 frames per second: every frame
    in_key_held[11] = 0;
    show_frame();
    EXPECT_TRUE(fs::exists("out00010.bmp"));
    eng_recording = 0;
  });
}

TEST_F(VideoTest, ScreenshotsTakeTheNextFreeNumber) {
  in_temp_dir([&] {
    // An existing SNAP0000.PCX must stay untouched at 4 bytes, and the shot takes 0001.
    std::ofstream("SNAP0000.PCX") << "keep";
    std::memset(gfx_frame_buffer, 3, 320 * 200);
    vm_mem[gw::shift_state] = 12;
    in_key_held[25] = 1;
    release_key_later(SDLK_p);
    show_frame();
    EXPECT_EQ(in_key_held[25], 0);
    EXPECT_EQ(fs::file_size("SNAP0000.PCX"), 4u);
    ASSERT_TRUE(fs::exists("SNAP0001.PCX"));
    std::ifstream f("SNAP0001.PCX", std::ios::binary);
    std::vector<uint8_t> pcx((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GT(pcx.size(), 128u + 769u);
    // PCX byte 0 is 10, and bytes 8 and 10 hold the inclusive last column and row, 319 and 199. A
    // marker byte of 12 precedes the final 768-byte palette, hence 769.
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(read_le16(&pcx[8]), 319);
    EXPECT_EQ(read_le16(&pcx[10]), 199);
    EXPECT_EQ(pcx[pcx.size() - 769], 12);
  });
}

TEST(SplashPicture, IsTheGeneratedBmp) {
  // 256138 is 320 * 200 * 4 = 256000 pixel bytes plus 138 bytes of headers.
  size_t n = size_t(splash_picture_end - splash_picture);
  ASSERT_EQ(n, 256138u);
  std::vector<uint8_t> made = splash_bmp();
  ASSERT_EQ(made.size(), n);
  EXPECT_EQ(std::memcmp(made.data(), splash_picture, n), 0) << "graphics/splash.bmp is out of date: run mksplash";
  EXPECT_EQ(splash_picture[28], 32);  // bits per pixel
  EXPECT_EQ(splash_picture[30], 3);   // bit fields
  // Passing 1 makes SDL free the memory stream itself.
  SDL_Surface *s = SDL_LoadBMP_RW(SDL_RWFromConstMem(splash_picture, int(n)), 1);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  EXPECT_EQ(s->w, 320);
  EXPECT_EQ(s->h, 200);
  EXPECT_EQ(s->format->BitsPerPixel, 32);
  SDL_FreeSurface(s);
}

TEST(DisplayLayout, WholeScalesCentredAndFourByThree) {
  // Checks the scale and the centring offsets that fit_display picks for each case.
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
  for (const Case &c : cases) {
    display_layout l = fit_display(c.area_w, c.area_h, c.game_w, c.game_h, c.four_by_three);
    EXPECT_EQ(l.scale_x, c.want.scale_x) << c.area_w << "x" << c.area_h << " " << c.game_w << "x" << c.game_h;
    EXPECT_EQ(l.scale_y, c.want.scale_y) << c.area_w << "x" << c.area_h;
    EXPECT_EQ(l.offset_x, c.want.offset_x) << c.area_w << "x" << c.area_h;
    EXPECT_EQ(l.offset_y, c.want.offset_y) << c.area_w << "x" << c.area_h;
  }
}

// PNG stores lengths and sizes big-endian.
uint32_t be32(const std::vector<uint8_t> &b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The PNG's chunks in order, each checked against its CRC; IDAT inflated.
TEST(PngShot, IndexedScaledPictureWithThePalette) {
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  uint8_t palette[768] = {};
  // 63 becomes 255 and 32 becomes 129, matching v * 255 / 63 in integer arithmetic.
  palette[3] = 63, palette[4] = 32, palette[5] = 0;  // colour 1
  // 3x2 pixels at scales 2 and 3 become 6x6. Each raw row is a filter byte 0 plus 6 pixels, 7
  // bytes in all, 42 for the picture.
  std::vector<uint8_t> png = png_image(pixels, 3, 2, 2, 3, palette);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  std::vector<std::string> types;
  std::vector<uint8_t> idat, plte;
  // Chunks start after the 8-byte signature, each laid out as length, type, data, and then a CRC
  // over the type and data.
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
  EXPECT_EQ(plte[4], 129);
  std::vector<uint8_t> raw(6 * 7);
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), uLong(idat.size())), Z_OK);
  ASSERT_EQ(raw_size, raw.size());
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
  // A fixed linear congruential sequence makes repeatable noise over all byte values. bands is
  // colour row / 10, so rows 0..99 use colours 0..9.
  for (size_t i = 0; i < noise.size(); i++) {
    seed = seed * 1103515245u + 12345u;
    noise[i] = uint8_t(seed >> 16);
    bands[i] = uint8_t(i / w / 10);
  }
  std::vector<uint8_t> grey(768), red(768);
  for (int c = 0; c < 256; c++) {
    grey[size_t(c) * 3] = grey[size_t(c) * 3 + 1] = grey[size_t(c) * 3 + 2] = uint8_t(c / 4);
    red[size_t(c) * 3] = uint8_t(c % 64);
  }
  std::vector<uint8_t> gif = gif_animation({noise.data(), bands.data()}, {grey.data(), red.data()}, w, h, 4);
  harness::TempDir dir;
  dir.write("a.gif", gif);
  for (int f = 0; f < 2; f++) {
    const std::string rgb = dir.file("f" + std::to_string(f) + ".rgb");
    // Needs ImageMagick's convert; [f] picks the frame. Each pixel must equal its palette entry
    // scaled by 255 / 63.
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
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("MOX_SHOTS");
  EXPECT_EQ(pictures_folder(), home + "/Bilder");
  setenv("MOX_SHOTS", dir.file("shots").c_str(), 1);
  EXPECT_EQ(pictures_folder(), dir.file("shots"));
  unsetenv("MOX_SHOTS");
  // A HOME without that file falls back to the current directory.
  setenv("HOME", dir.file("nowhere").c_str(), 1);
  EXPECT_EQ(pictures_folder(), ".");
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
