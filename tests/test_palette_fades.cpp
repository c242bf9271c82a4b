// The palette: fade steps, the fade built-ins, roll_palette, set_color,
// find_color, the default palette and the system-font recolouring.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "tests/io_fixture.h"

namespace {

// Each test starts from the default palette, shown unfaded, with every fade level and target at 0
// and speed 8. The palette globals below are reset so that no test sees state left by another.
class PaletteTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // This vector backs gfx_ghost_tables for the whole test, and gfx_ghost points 512 bytes into
    // it. TearDown clears both pointers before the vector is freed.
    ghost_store.assign(66048, 0);
    gfx_ghost_tables = ghost_store.data();
    gfx_ghost = gfx_ghost_tables + 512;
    build_squared_diff();
    gfx_system_font_pixels = nullptr;
    gfx_font_colour = 1;
    gfx_palette_resend = 0;
    gfx_fade_on_new_palette = 0;
    gfx_forced_palette = 0;
    gfx_splash_ms_left = 0;
    // The normal palette, shown unfaded.
    std::memcpy(gfx_game_palette, system_dac.data(), 768);
    gfx_fade_level_r = gfx_fade_level_g = gfx_fade_level_b = 0;
    gfx_fade_target_r = gfx_fade_target_g = gfx_fade_target_b = 0;
    gfx_fade_speed = 8;
    // With the level already at its target, this step only copies the game palette into the shown
    // palette.
    fade_step();
  }
  void TearDown() override {
    gfx_ghost_tables = gfx_ghost = nullptr;
    IoTest::TearDown();
  }
  std::vector<uint8_t> ghost_store;
};

TEST_F(PaletteTest, FadeToHalfInOneFrame) {
  gfx_game_palette[30] = 40;
  gfx_game_palette[31] = 20;
  // A fade argument of 50 gives level 32. Each shown component is the game component minus the
  // level, kept within 0..63: 40 - 32 = 8, and 20 - 32 gives 0. A speed of 64 covers the whole
  // distance in one frame.
  EXPECT_EQ(call(builtin_fade, {50, 50, 50, 64}), 0);
  EXPECT_EQ(vm_mem[gw::fading], 1);
  pal_frame_step();
  EXPECT_EQ(gfx_fade_level_r, 32);
  EXPECT_EQ(gfx_shown_palette[30], 8);
  EXPECT_EQ(gfx_shown_palette[31], 0);
  pal_frame_step();
  EXPECT_EQ(vm_mem[gw::fading], 0) << "the frame after the target is reached reads 0";
}

TEST_F(PaletteTest, FadeToBlackAndToWhite) {
  call(builtin_fade, {0, 0, 0, 8});
  // Level 0 to 64 at step 8 takes 8 frames. After 7 frames the level is 56, so colour 15's red of
  // 63 still shows as 7.
  for (int i = 0; i < 7; i++) pal_frame_step();
  EXPECT_EQ(gfx_fade_level_g, 56);
  EXPECT_NE(gfx_shown_palette[15 * 3], 0);
  pal_frame_step();
  for (uint8_t c : gfx_shown_palette) ASSERT_EQ(c, 0);

  call(builtin_fade, {200, 200, 200, 8});
  // 200 maps to level -64, which is 128 away from 64, so it takes 16 frames at step 8. Every
  // component then rises to at least 63 and is kept at 63.
  for (int i = 0; i < 16; i++) pal_frame_step();
  EXPECT_EQ(gfx_fade_level_b, -64);
  for (uint8_t c : gfx_shown_palette) ASSERT_EQ(c, 63);
}

TEST_F(PaletteTest, FadeArgumentsAreFolded) {
  // Arguments are kept within 0..200 before mapping, so -50 acts as 0 (level 64) and 300 as 200
  // (level -64).
  call(builtin_fade, {-50, 300, 50, -8});
  EXPECT_EQ(gfx_fade_target_r, 64);
  EXPECT_EQ(gfx_fade_target_g, -64);
  EXPECT_EQ(gfx_fade_target_b, 32);
  fade_step();  // the step is the magnitude of the speed
  EXPECT_EQ(gfx_fade_level_r, 8);
  EXPECT_EQ(gfx_fade_level_g, -8);

  call(builtin_fade, {100, 100, 100, 0x10004});  // low 16 bits: 4
  fade_step();
  EXPECT_EQ(gfx_fade_level_r, 4);
  call(builtin_fade, {0, 0, 0, INT_MIN});  // magnitude 2^31, low 16 bits 0
  fade_step();
  // The step is 0, so the level stays at the 4 reached before.
  EXPECT_EQ(gfx_fade_level_r, 4);
}

TEST_F(PaletteTest, FadeOfSpeedZeroNeverEnds) {
  // With step 0 the level never moves, so the fading flag stays set.
  call(builtin_fade, {0, 100, 100, 0});
  for (int i = 0; i < 50; i++) pal_frame_step();
  EXPECT_EQ(vm_mem[gw::fading], 1);
  EXPECT_EQ(gfx_fade_level_r, 0);
}

TEST_F(PaletteTest, FadeOnAndOff) {
  vm_mem[gw::fading] = 0;
  // fade_on does not set the flag when the levels are already at 0.
  call(builtin_fade_on, {});
  EXPECT_EQ(vm_mem[gw::fading], 0) << "already at the normal level";
  call(builtin_fade_off, {});
  EXPECT_EQ(vm_mem[gw::fading], 1);
  EXPECT_EQ(gfx_fade_target_r, 64);
  EXPECT_EQ(gfx_fade_speed, 8);
  for (int i = 0; i < 8; i++) pal_frame_step();
  EXPECT_FALSE(fade_step_pending());
  // After 8 frames fade_off has reached level 64. fade_on then aims at 0 again, so a step is
  // pending once more.
  call(builtin_fade_on, {});
  EXPECT_EQ(gfx_fade_target_g, 0);
  EXPECT_TRUE(fade_step_pending());
}

TEST_F(PaletteTest, PaletteSentAgainWhilePaletteResendIsSet) {
  gfx_palette_resend = 2;
  gfx_game_palette[3] = 33;
  // Each frame with resend set copies the game palette and counts the setting down by one. It does
  // not set the fading flag.
  pal_frame_step();
  EXPECT_EQ(gfx_shown_palette[3], 33);
  EXPECT_EQ(gfx_palette_resend, 1);
  EXPECT_EQ(vm_mem[gw::fading], 0);
}

TEST_F(PaletteTest, RollPalette) {
  auto colour = [](int c) { return std::vector<uint8_t>(gfx_game_palette + c * 3, gfx_game_palette + c * 3 + 3); };
  std::vector<std::vector<uint8_t>> before;
  for (int c = 0; c < 256; c++) before.push_back(colour(c));

  // Rotates colours 16..23 by one place and returns the first colour. Each colour moves up one,
  // and the last wraps to the first, so colour 17 gets the old 16 and colour 16 the old 23.
  // Colours outside the range are untouched.
  EXPECT_EQ(call(builtin_roll_palette, {16, 8, 1}), 16);
  EXPECT_EQ(gfx_palette_resend, 1);
  for (int k = 0; k < 8; k++) EXPECT_EQ(colour(16 + (k + 1) % 8), before[16 + k]) << k;
  EXPECT_EQ(colour(15), before[15]);
  EXPECT_EQ(colour(24), before[24]);

  call(builtin_roll_palette, {-16, 8, -1});  // the magnitude of the first colour; back again
  for (int c = 0; c < 256; c++) EXPECT_EQ(colour(c), before[c]) << c;

  call(builtin_roll_palette, {250, 100, 2});  // the count is cut to 6
  // Step 2 within 250..255: for example, k = 4 puts the old colour 254 at 250.
  for (int k = 0; k < 6; k++) EXPECT_EQ(colour(250 + (k + 2) % 6), before[250 + k]) << k;

  std::memcpy(gfx_game_palette, system_dac.data(), 768);
  call(builtin_roll_palette, {0, 256, INT_MIN});  // INT_MIN mod 256 = 0
  // A count of 0 leaves the palette as it is.
  call(builtin_roll_palette, {10, 0, 5});
  call(builtin_roll_palette, {INT_MIN, INT_MIN, INT_MIN});
  for (int c = 0; c < 256; c++) EXPECT_EQ(colour(c), before[c]) << c;
}

TEST_F(PaletteTest, SetColorFoldsItsArguments) {
  // The colour number is taken mod 256 (300 gives 44), and each component is the magnitude's low 6
  // bits: 70 gives 6, -5 gives 5. The first argument is returned unchanged.
  EXPECT_EQ(call(builtin_set_color, {300, 70, -5, 10}), 300);
  EXPECT_EQ(gfx_game_palette[44 * 3], 6);
  EXPECT_EQ(gfx_game_palette[44 * 3 + 1], 5);
  EXPECT_EQ(gfx_game_palette[44 * 3 + 2], 10);
  EXPECT_EQ(gfx_palette_resend, 1);
  // INT_MIN has magnitude 2^31, so it picks colour 0 and red 0. INT_MAX gives 63 and -1 gives 1.
  call(builtin_set_color, {INT_MIN, INT_MIN, INT_MAX, -1});
  EXPECT_EQ(gfx_game_palette[0], 0);
  EXPECT_EQ(gfx_game_palette[1], 63);
  EXPECT_EQ(gfx_game_palette[2], 1);
}

TEST_F(PaletteTest, DefaultPaletteAndFontColours) {
  // Sixteen ramps from dark to light; black only at 0 and 240, white at 15.
  for (int ramp = 0; ramp < 16; ramp++) {
    auto sum = [&](int i) { return system_dac[(ramp * 16 + i) * 3] + system_dac[(ramp * 16 + i) * 3 + 1] +
                                   system_dac[(ramp * 16 + i) * 3 + 2]; };
    EXPECT_LT(sum(0), sum(15)) << "ramp " << ramp;
  }
  // Colour 15's red is byte 45, so the first ramp's red runs 0, 4, ..., 56 and then ends at 63.
  for (int i = 0; i < 15; i++) EXPECT_EQ(system_dac[i * 3], i * 4);
  EXPECT_EQ(system_dac[45], 63);

  // The system font: colour 1 pixels become white with a black shadow to
  // the right, except at the last column of a character row.
  std::vector<uint8_t> font(12288, 0);
  font[0] = 1;                 // shadowed at 1
  font[7] = 1;                 // last column: no shadow at 8
  font[16] = 1, font[17] = 1;  // the next pixel is itself a font pixel
  gfx_system_font_pixels = font.data();
  gfx_font_colour = 1;
  init_default_palette();
  EXPECT_EQ(gfx_font_colour, 15);
  EXPECT_EQ(font[0], 15);
  EXPECT_EQ(font[1], 240);
  EXPECT_EQ(font[7], 15);
  EXPECT_EQ(font[8], 0);
  EXPECT_EQ(font[16], 15);
  EXPECT_EQ(font[17], 15);
  EXPECT_EQ(font[18], 240);
  // init_default_palette also records the checksum of the default palette.
  EXPECT_EQ(gfx_palette_checksum, palette_crc(system_dac.data()));
  gfx_system_font_pixels = nullptr;

  // Colour 15 is the font's now, so white answers the next nearest colour.
  EXPECT_EQ(call(builtin_find_color, {63, 63, 63}), 63);
  EXPECT_EQ(call(builtin_find_color, {0, 0, 0}), 240);
  EXPECT_EQ(call(builtin_find_color, {-63, 127, 127}), 63) << "magnitude, low 6 bits";
}

TEST_F(PaletteTest, FindColorNeverAnswersZeroOrTheFontColour) {
  // Every colour is black here except colour 5, whose red is 10.
  std::memset(gfx_game_palette, 0, 768);
  gfx_game_palette[5 * 3] = 10;
  gfx_font_colour = 2;
  // Colour 0 and the font colour are never answered, and among equal distances the lowest colour
  // wins. For (12, 0, 0) colour 5 is nearer, at 2 against 12.
  EXPECT_EQ(find_color(0, 0, 0), 1) << "first of the equal distances, colour 0 skipped";
  gfx_font_colour = 1;
  EXPECT_EQ(find_color(0, 0, 0), 2);
  EXPECT_EQ(find_color(12, 0, 0), 5);
}

TEST_F(PaletteTest, Checksum) {
  std::vector<uint8_t> p(768, 0);
  EXPECT_EQ(palette_crc(p.data()), 0u);
  p[767] = 1;
  // A single byte of 1 gives 2, not 1, so the checksum is not a plain byte sum.
  EXPECT_EQ(palette_crc(p.data()), 2u);
  p[766] = 1;
  EXPECT_EQ(palette_crc(p.data()), 6u);
}

TEST_F(PaletteTest, AdaptarRemapsOnlyUnderAForcedPalette) {
  std::vector<uint8_t> px = {0, 1, 2, 3};
  uint8_t table[256];
  for (int i = 0; i < 256; i++) table[i] = uint8_t(255 - i);
  // Without a forced palette the pixels are left as they are, even when a table is given.
  remap_pixels(px.data(), 4, gfx_game_palette, table);
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 1, 2, 3}));

  gfx_forced_palette = 1;
  remap_pixels(px.data(), 4, gfx_game_palette, table);
  // With a forced palette, each pixel is replaced through the table: colour i becomes 255 - i.
  EXPECT_EQ(px, (std::vector<uint8_t>{255, 254, 253, 252}));

  gfx_palette_checksum = palette_crc(gfx_game_palette);
  px = {0, 1, 2, 3};
  remap_pixels(px.data(), 4, gfx_game_palette, nullptr);  // same palette: nothing to do
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 1, 2, 3}));

  std::vector<uint8_t> other(768, 0);
  other[1 * 3] = 63, other[1 * 3 + 1] = 63, other[1 * 3 + 2] = 63;  // white
  gfx_font_colour = 15;
  px = {0, 1, 2};
  // Each pixel of another palette takes the nearest colour of the game palette, but colour 0 is
  // kept. White skips colour 15, the font colour, and gets 63. Black skips colour 0 and gets 240.
  remap_pixels(px.data(), 3, other.data(), nullptr);
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 63, 240})) << "colour 0 stays 0";
}

TEST_F(PaletteTest, ForcePalOfZeroStopsRemapping) {
  gfx_forced_palette = 1;
  // force_pal(0) returns 0 and turns remapping off.
  EXPECT_EQ(call(builtin_force_pal, {0}), 0);
  EXPECT_EQ(gfx_forced_palette, 0);
}

}  // namespace
