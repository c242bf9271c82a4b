// The palette: as loaded and as shown, fades, the nearest-colour search,
// the transparency (ghost) tables and the colour of the system font
// (palette.cpp).
#pragma once

#include <array>
#include <cstdint>

extern uint8_t gfx_game_palette[768];  // palette as loaded, 6-bit components (exported as "palette")
extern uint8_t gfx_shown_palette[768];    // palette as shown (exported as "active_palette")
extern const std::array<uint8_t, 768> system_dac;  // the default palette: 16 ramps of 16 colours
extern uint32_t gfx_palette_checksum;     // checksum of gfx_game_palette
extern int gfx_fade_level_r, gfx_fade_level_g, gfx_fade_level_b;  // current fade level (0 normal, 64 black, -64 white)
extern int gfx_fade_target_r, gfx_fade_target_g, gfx_fade_target_b;  // fade target level
extern int gfx_fade_speed;    // fade step per frame
extern uint8_t *gfx_ghost_tables;  // 66048 bytes of transparency tables
extern uint8_t *gfx_ghost;      // gfx_ghost_tables + 512: the 256 x 256 mixing table (exported by address)
extern int gfx_squared_diff[64 * 64];   // (i - j)^2 for components i, j
extern int gfx_palette_resend;  // frames in which the palette is to be sent again
extern uint8_t gfx_font_colour;     // colour of the system font's pixels, never a find_color answer
extern int gfx_fade_on_new_palette;      // 1: the next palette_changed starts a fade in
extern uint8_t *gfx_system_font_pixels;  // the 12288 pixel bytes of font slot 0, null until installed
// Plug-in hooks of palette changes; null unless a plug-in has them.
extern void (*gfx_process_palette)();
extern void (*gfx_process_active_palette)();

uint32_t palette_crc(const uint8_t *pal);  // the palette checksum of 768 bytes
void build_squared_diff();               // build gfx_squared_diff
void init_palette();             // start-up: clear gfx_game_palette and gfx_shown_palette, level 64 toward 0 at speed 8, push (init step 12)
void init_default_palette();         // copy system_dac into gfx_game_palette and make it current (init step 18)
void palette_changed();            // derive everything from a replaced gfx_game_palette
void fade_step();              // advance the fade one step and rebuild gfx_shown_palette
int fade_step_pending();        // 1 while the shown level has not reached the target
void fade_out_for_exit();       // set the closing fade (speed 4 toward 64)
void fade_to_black_now();       // fade to black at speed 8, pushing each step, without frames
void pal_frame_step();          // the palette step of a composed frame (fade, set_palette, fading)
uint8_t find_color(int r, int g, int b);  // nearest colour among 1..255 (not gfx_font_colour)
void init_colour_cube();              // sort the palette into the colour cube
void build_ghost_table();             // rebuild the transparency table from the cube
// Remap len pixel bytes to the current palette while a forced palette is
// active: through table when given, else through a table built from pal.
void remap_pixels(uint8_t *pixels, int len, const uint8_t *pal, const uint8_t *table);
void fade_on_now();             // targets 0, speed 8, fading = 1 when short of them (fade_on)
void fade_off_now();            // targets 64, speed 8 (fade_off)
