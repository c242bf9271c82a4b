// Fonts and texts: the system font, loaded fonts and the text slots the
// frame paints (text.cpp, font_06x08.cpp).
#pragma once

#include <cstdint>

extern const uint8_t system_font_bits[1536];  // the system font, 1 bit per pixel, 6 x 8 per character
// What is known of a loaded font.
struct font_info {
  int32_t avg_width;      // average width
  int32_t blank_width;    // blank width
  int32_t reserved;
  int32_t line_height;       // text height
  uint32_t crc_own;   // checksum of the font's own palette
  uint32_t crc_pix;   // checksum of the palette the pixels are mapped to
  int32_t len;        // file length
  char name[80];      // file name, "" when too long
};
constexpr int max_fonts = 32;  // font slots
constexpr int max_text_slots = 257;   // slot 0 unused, 1..255 the game's, 256 the vm_demo_notice notice
extern uint8_t *gfx_fonts[max_fonts];  // FNT images by slot; slot 0 the system font
extern font_info gfx_font_infos[max_fonts];  // what is known of the font in each slot
// One text the frame paints.
struct text_slot {
  int32_t kind;     // 0 string, 1 integer variable
  uint8_t *font;    // font image, null = slot free
  int32_t x, y;
  int32_t word;     // word index of the string or the variable
  int32_t code;     // alignment 0..8
  int32_t px, py, pw, ph;  // box painted last (pw 0: not painted this frame)
};
extern text_slot gfx_text_slots[max_text_slots];  // the texts of write and write_int, and the notice
extern uint8_t *gfx_painting_font;           // character table of the font being painted
// Plug-in hook called with (image, length) after a font file is read.
extern void (*gfx_process_fnt)(uint8_t *image, int len);
void init_texts();        // clear font slots, texts, drawings, video-mode list
void system_font();       // install the built-in 6x8 font in slot 0
void paint_text_slots(int first);  // paint text slots first..255, or slot 256 alone
void checkpal_font(int slot);  // bring a loaded font's pixels in line with the palette
void text_out(const char *s, int x, int y);  // system-font text at (x, y), clipped to the screen
int64_t text_width(int slot, const uint8_t *s);  // width of s in loaded font `slot`
// s in loaded font `slot` from (x, y) into the frame buffer, colour 0 transparent, clipped.
void draw_text(int slot, const uint8_t *s, int64_t x, int64_t y);
