// The display under SDL's dummy driver: opening the surface, set_mode with
// good and hostile mode numbers, the frame copy, the palette push, the hot
// keys, clear_screen and the start-up picture.
#include <gtest/gtest.h>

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
#include "tests/io_fixture.h"
#include "tools/lib/splash_art.h"

extern "C" const uint8_t splash_picture[];
extern "C" const uint8_t splash_picture_end[];

namespace {

namespace fs = std::filesystem;

class VideoTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    setenv("MOX_NO_SPLASH", "1", 1);
    screen_width = 320;
    screen_height = 200;
    alloc_screen_buffers();
    list_video_modes();
    splash_ms_left = 0;
    open_display();
    ASSERT_NE(video_surface, nullptr);
    clear_dirty_spans();
    std::fill(std::begin(key_held), std::end(key_held), 0);
    mem[gw::shift_state] = 0;
    mem[gw::fps] = 24;
    recording = recorded_frames = 0;
    keyboard_init();
    alt_x = 0;
  }
  void TearDown() override {
    std::fill(std::begin(key_held), std::end(key_held), 0);
    screen_width = 320;
    screen_height = 200;
    IoTest::TearDown();
  }
  // Runs f inside a fresh temporary directory.
  template <class F>
  void in_temp_dir(F f) {
    char tmpl[] = "/tmp/mox_video_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path old = fs::current_path();
    fs::current_path(tmpl);
    f();
    fs::current_path(old);
    fs::remove_all(tmpl);
  }
  static void release_key_later(SDLKey sym) {
    SDL_Event ev{};
    ev.type = SDL_KEYUP;
    ev.key.keysym.sym = sym;
    SDL_PushEvent(&ev);
  }
};

TEST_F(VideoTest, ModeList) {
  const int32_t expected[] = {320, 200, 320200, 320, 240, 320240, 320, 400, 320400,
                              360, 240, 360240, 360, 360, 360360, 376, 282, 376282};
  EXPECT_EQ(mem[gw::num_video_modes], 6);
  for (int i = 0; i < 18; i++) EXPECT_EQ(mem[gw::video_modes + i], expected[i]) << i;
  EXPECT_EQ(mem[gw::video_modes + 18], 0);
}

TEST_F(VideoTest, SetModeFromTheListAndByArithmetic) {
  EXPECT_EQ(call(builtin_set_mode, {320240}), 0);
  EXPECT_EQ(screen_width, 320);
  EXPECT_EQ(screen_height, 240);
  EXPECT_EQ(video_surface->w, 320);
  EXPECT_EQ(video_surface->h, 240);
  EXPECT_EQ(region[0].x1, 320);
  EXPECT_EQ(region[0].y1, 240);
  // Faded to black at once, then fading in over the next frames.
  EXPECT_EQ(fade_level_r, 64);
  EXPECT_EQ(fade_target_r, 0);
  EXPECT_EQ(fade_speed, 8);
  EXPECT_EQ(mem[gw::fading], 1);

  call(builtin_set_mode, {640480});
  EXPECT_EQ(screen_width, 640);
  EXPECT_EQ(screen_height, 480);
  for (size_t i = 0; i < 640u * 480u; i++) ASSERT_EQ(frame_buffer[i] | background_buffer[i], 0);
  frame_buffer[640 * 480 - 1] = 1;  // the new buffers are big enough

  // The game may rewrite the list: its entry decides.
  mem[gw::video_modes + 2] = 123;
  mem[gw::video_modes + 0] = 100;
  mem[gw::video_modes + 1] = 80;
  call(builtin_set_mode, {123});
  EXPECT_EQ(screen_width, 100);
  EXPECT_EQ(screen_height, 80);
}

TEST_F(VideoTest, UnusableModesKeepTheCurrentOne) {
  const int32_t modes[] = {0, 999, 320000, -320200, INT_MIN, INT_MAX, 40000100};
  for (int32_t m : modes) {
    EXPECT_EQ(call(builtin_set_mode, {m}), 0) << m;
    EXPECT_EQ(screen_width, 320) << m;
    EXPECT_EQ(screen_height, 200) << m;
  }
  // An entry of the list with a height beyond what the span table holds.
  mem[gw::video_modes + 1] = 5000;
  call(builtin_set_mode, {320200});
  EXPECT_EQ(screen_height, 200);
  EXPECT_NE(frame_buffer, nullptr);
}

TEST_F(VideoTest, TheDumpCopiesTheWholeFrameAndClearsTheSpans) {
  for (int i = 0; i < 320 * 200; i++) frame_buffer[i] = uint8_t(i * 13 + i / 320);
  mark_dirty(5, 5, 10, 10);
  long shown = frames_shown;
  show_frame();
  EXPECT_EQ(frames_shown, shown + 1);
  EXPECT_EQ(dirty_spans[5].l0, 0);
  SDL_LockSurface(video_surface);
  for (int y = 0; y < 200; y++)
    ASSERT_EQ(std::memcmp(static_cast<uint8_t *>(video_surface->pixels) + y * video_surface->pitch, frame_buffer + y * 320, 320), 0) << y;
  SDL_UnlockSurface(video_surface);
}

TEST_F(VideoTest, PaletteReachesTheSurfaceAfterTheSplash) {
  for (int i = 0; i < 768; i++) shown_palette[i] = uint8_t(i % 64);
  splash_ms_left = 5000;
  SDL_Color before = video_surface->format->palette->colors[7];
  set_dac();
  SDL_Color during = video_surface->format->palette->colors[7];
  EXPECT_EQ(std::memcmp(&before, &during, 3), 0) << "ignored while the splash is up";
  splash_ms_left = 0;
  set_dac();
  const SDL_Color &c = video_surface->format->palette->colors[7];
  EXPECT_EQ(c.r, shown_palette[21] * 4);
  EXPECT_EQ(c.g, shown_palette[22] * 4);
  EXPECT_EQ(c.b, shown_palette[23] * 4);
  EXPECT_EQ(video_surface->format->palette->colors[21].r, 63 * 4);
}

TEST_F(VideoTest, ClearScreenClearsOnlyTheBackground) {
  std::memset(frame_buffer, 7, 320 * 200);
  std::memset(background_buffer, 9, 320 * 200);
  EXPECT_EQ(call(builtin_clear_screen, {}), 0);
  for (int i = 0; i < 320 * 200; i++) ASSERT_EQ(background_buffer[i], 0);
  EXPECT_EQ(frame_buffer[0], 7);
}

TEST_F(VideoTest, FullScreenToggle) {
  mem[gw::shift_state] = 8;
  key_held[28] = 1;
  release_key_later(SDLK_RETURN);
  show_frame();
  EXPECT_EQ(fullscreen_on, 1);
  EXPECT_TRUE(video_surface->flags & SDL_FULLSCREEN);
  restore_window();
  EXPECT_EQ(fullscreen_on, 0);
  EXPECT_FALSE(video_surface->flags & SDL_FULLSCREEN);
}

TEST_F(VideoTest, FrameRecording) {
  in_temp_dir([&] {
    mem[gw::shift_state] = 12;
    key_held[11] = 1;  // Ctrl+Alt+0
    show_frame();
    key_held[11] = 0;
    mem[gw::shift_state] = 0;
    for (int i = 0; i < 7; i++) show_frame();  // frames 2..8
    EXPECT_EQ(recorded_frames, 8);
    // At 24 frames per second every second frame is saved, from the sixth on.
    EXPECT_FALSE(fs::exists("out00004.bmp"));
    EXPECT_TRUE(fs::exists("out00006.bmp"));
    EXPECT_FALSE(fs::exists("out00007.bmp"));
    EXPECT_TRUE(fs::exists("out00008.bmp"));

    mem[gw::shift_state] = 12;
    key_held[10] = 1;  // Ctrl+Alt+9
    show_frame();
    EXPECT_EQ(recording, 0);
    EXPECT_EQ(recorded_frames, 8);
    key_held[10] = 0;
    key_held[11] = 1;  // restarting continues the count
    show_frame();
    EXPECT_EQ(recorded_frames, 9);

    mem[gw::fps] = 5;  // below 12 frames per second: every frame
    key_held[11] = 0;
    show_frame();
    EXPECT_TRUE(fs::exists("out00010.bmp"));
    recording = 0;
  });
}

TEST_F(VideoTest, ScreenshotsTakeTheNextFreeNumber) {
  in_temp_dir([&] {
    std::ofstream("SNAP0000.PCX") << "keep";
    std::memset(frame_buffer, 3, 320 * 200);
    mem[gw::shift_state] = 12;
    key_held[25] = 1;
    release_key_later(SDLK_p);
    show_frame();
    EXPECT_EQ(key_held[25], 0);
    EXPECT_EQ(fs::file_size("SNAP0000.PCX"), 4u);
    ASSERT_TRUE(fs::exists("SNAP0001.PCX"));
    std::ifstream f("SNAP0001.PCX", std::ios::binary);
    std::vector<uint8_t> pcx((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GT(pcx.size(), 128u + 769u);
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(read_le16(&pcx[8]), 319);
    EXPECT_EQ(read_le16(&pcx[10]), 199);
    EXPECT_EQ(pcx[pcx.size() - 769], 12);
  });
}

TEST(SplashPicture, IsTheGeneratedBmp) {
  size_t n = size_t(splash_picture_end - splash_picture);
  ASSERT_EQ(n, 256138u);
  std::vector<uint8_t> made = splash_bmp();
  ASSERT_EQ(made.size(), n);
  EXPECT_EQ(std::memcmp(made.data(), splash_picture, n), 0) << "graphics/splash.bmp is out of date: run mksplash";
  EXPECT_EQ(splash_picture[28], 32);  // bits per pixel
  EXPECT_EQ(splash_picture[30], 3);   // bit fields
  SDL_Surface *s = SDL_LoadBMP_RW(SDL_RWFromConstMem(splash_picture, int(n)), 1);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  EXPECT_EQ(s->w, 320);
  EXPECT_EQ(s->h, 200);
  EXPECT_EQ(s->format->BitsPerPixel, 32);
  SDL_FreeSurface(s);
}

}  // namespace
