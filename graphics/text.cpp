// Fonts and texts: the font slots (slot 0 the built-in 6 x 8 font), FNT
// loading and palette fitting, the text slots and their painting, and the
// plain text output of plug-ins.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builtin_arguments.h"
#include "graphics/fnt_format.h"
#include "graphics/display.h"
#include "graphics/drawings.h"
#include "graphics/image_files.h"
#include "graphics/palette.h"
#include "graphics/text.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

uint8_t *gfx_fonts[max_fonts];
font_info gfx_font_infos[max_fonts];
text_slot gfx_text_slots[max_text_slots];
uint8_t *gfx_painting_font = nullptr;
void (*gfx_process_fnt)(uint8_t *image, int len) = nullptr;

namespace {

constexpr size_t sys_font_len = fntf::pixels + 256 * 48;  // 17740 bytes
constexpr int demo_slot = 256;

// Width and height measures of a checked font image.
void measure_font(const uint8_t *img, font_info *fi) {
  int64_t sum = 0, count = 0, height = 0;
  bool any_height = false;
  for (int c = 0; c < 256; c++) {
    const fntf::glyph g = fntf::entry(img, c);
    if (g.width != 0) sum += g.width, count++;
    if (g.height != 0) {
      const int64_t bottom = int64_t(g.height) + g.yoff;
      height = any_height ? std::max(height, bottom) : bottom;
      any_height = true;
    }
  }
  // A font whose characters all have width 0 gets widths of 0.
  fi->avg_width = count ? clamp_to_int32(sum / count) : 0;
  fi->blank_width = fi->avg_width / 2;
  fi->reserved = 0;
  fi->line_height = clamp_to_int32(height);
}

// Remap a font's pixels to the screen palette and note it.
void fit_pixels(int slot) {
  const size_t len = size_t(gfx_font_infos[slot].len);
  if (len > fntf::pixels)
    remap_pixels(gfx_fonts[slot] + fntf::pixels, int(len - fntf::pixels), gfx_fonts[slot] + fntf::palette, nullptr);
  gfx_font_infos[slot].crc_pix = gfx_palette_checksum;
}

// Font image of a write/write_int argument (error 116: the system font).
uint8_t *font_argument(int32_t f) {
  if (f < 0 || f >= max_fonts || !gfx_fonts[f]) {
    game_error(game::error_invalid_font);
    return gfx_fonts[0];
  }
  return gfx_fonts[f];
}

// Text slot for (x, y, code): slot 1 when free, else the first slot from 2
// that is free or holds a text at the same place with the same code; 0 none.
int find_text_slot(int32_t x, int32_t y, int32_t code) {
  if (!gfx_text_slots[1].font) return 1;
  for (int k = 2; k < 256; k++) {
    const text_slot &t = gfx_text_slots[k];
    if (!t.font || (t.x == x && t.y == y && t.code == code)) return k;
  }
  return 0;
}

// write (kind 0) and write_int (kind 1): font, x, y, code, word index.
void new_text(builtin_arguments<builtin_argument_count_write> args, int kind) {
  const int32_t f = args[1], x = args[2], y = args[3], word = args[5];
  int32_t code = args[4];
  args.result(0);
  uint8_t *font = font_argument(f);
  const int slot = find_text_slot(x, y, code);
  if (!slot) return game_error(game::error_too_many_texts);
  if (code < 0 || code > 8) {
    game_error(game::error_invalid_alignment);
    code = 0;
  }
  text_slot &t = gfx_text_slots[slot];
  t.kind = kind;
  t.word = word;
  t.font = font;
  t.x = x, t.y = y, t.code = code;
  vm_eval_stack[vm_sp] = slot;
}

// Advance of character c in the font whose table is gfx_painting_font.
int advance(const uint8_t *img, uint8_t c, int blank) {
  const int w = fntf::entry(img, c).drawn_width();
  return w ? w : blank;
}

// One character with its top-left corner at (x, y + its offset), colour 0
// transparent, clipped to the screen.
void draw_char(const uint8_t *img, uint8_t c, int64_t x, int64_t y) {
  const fntf::glyph g = fntf::entry(img, c);
  const int w = g.drawn_width();
  if (!w || g.height <= 0) return;
  const int64_t top = y + g.yoff;
  const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min<int64_t>(w, gfx_screen_width - x);
  const int64_t j0 = std::max<int64_t>(0, -top), j1 = std::min<int64_t>(g.height, gfx_screen_height - top);
  const uint8_t *src = img + g.offset;
  for (int64_t j = j0; j < j1; j++) {
    uint8_t *dst = gfx_frame_buffer + (top + j) * gfx_screen_width + x;
    const uint8_t *row = src + j * w;
    for (int64_t i = i0; i < i1; i++) dst[i] = row[i] ? row[i] : dst[i];
  }
}

// The characters of s from column h on row l: those wholly left of the
// screen are skipped, and drawing stops after the first that reaches past
// the right edge.
void draw_string(const uint8_t *img, const uint8_t *s, int64_t h, int64_t l, int blank) {
  for (; *s && h < gfx_screen_width; s++) {
    const int w = advance(img, *s, blank);
    if (h + w > 0) draw_char(img, *s, h, l);
    h += w;
  }
}

// The text of a slot: its string, or the decimal form of its variable;
// null when its word index is outside the image.
const uint8_t *text_string(const text_slot &t, char *buf) {
  if (&t == &gfx_text_slots[demo_slot]) return reinterpret_cast<const uint8_t *>(vm_message_text[91] ? vm_message_text[91] : "");
  if (!valid_word(t.word)) return nullptr;
  if (t.kind == 1) {
    std::snprintf(buf, 16, "%lld", static_cast<long long>(vm_mem[t.word]));
    return reinterpret_cast<const uint8_t *>(buf);
  }
  return reinterpret_cast<const uint8_t *>(string_at(t.word));
}

void paint_text(text_slot &t) {
  t.pw = 0;
  int j = 0;
  while (j < max_fonts && gfx_fonts[j] != t.font) j++;
  if (j == max_fonts) return;
  checkpal_font(j);
  char number[16];
  const uint8_t *s = text_string(t, number);
  if (!s) return;
  gfx_painting_font = gfx_fonts[j] + fntf::table;
  const int blank = gfx_font_infos[j].blank_width;
  const int64_t width = text_width(j, s);
  const int64_t o = gfx_font_infos[j].line_height;
  int64_t h = t.x, l = t.y;
  const int col = t.code % 3, line = t.code / 3;
  if (col == 1) h -= width >> 1;
  if (col == 2) h -= width;
  if (line == 1) l -= o >> 1;
  if (line == 2) l -= o;
  if (!(l < gfx_screen_height && l + o >= 1)) return;
  t.px = clamp_to_int32(h), t.py = clamp_to_int32(l), t.pw = clamp_to_int32(width), t.ph = clamp_to_int32(o);
  draw_string(gfx_fonts[j], s, h, l, blank);
}

// A font file's image for a slot: fetched, checked (with want_len, its
// length too), handed to the hook. Null after an error (reported) or on a
// length other than want_len.
uint8_t *read_font(char *name, size_t *len, size_t want_len = 0) {
  uint8_t *img = nullptr;
  if (!res_fetch(name, game::error_font_not_found, &img, len, false, game::error_too_many_texts)) return nullptr;
  if (want_len && *len != want_len) {
    std::free(img);
    return nullptr;
  }
  if (!fntf::has_signature(img, *len)) {
    std::free(img);
    return game_error(game::error_not_a_font), nullptr;
  }
  if (gfx_process_fnt) gfx_process_fnt(img, int(*len));
  if (!fntf::valid(img, *len)) {
    std::free(img);
    return game_error(game::error_not_a_font), nullptr;
  }
  return img;
}

}  // namespace

void init_texts() {
  for (int i = 1; i < max_fonts; i++) std::free(gfx_fonts[i]);
  std::memset(gfx_fonts + 1, 0, sizeof(gfx_fonts[0]) * (max_fonts - 1));
  std::memset(gfx_font_infos + 1, 0, sizeof(gfx_font_infos[0]) * (max_fonts - 1));
  std::memset(gfx_text_slots, 0, sizeof gfx_text_slots);
  clear_drawings();
  vm_mem[gw::num_video_modes] = 0;
  std::memset(vm_mem + gw::video_modes, 0, 32 * 3 * sizeof(int32_t));
}

void system_font() {
  std::free(gfx_fonts[0]);
  auto *img = static_cast<uint8_t *>(std::calloc(sys_font_len, 1));
  if (!img) fatal_error(1);
  std::memcpy(img, fntf::signature, sizeof fntf::signature);
  uint8_t *pix = img + fntf::pixels;
  for (int c = 0; c < 256; c++) {
    fntf::set_entry(img, c, {6, 8, 0, int32_t(fntf::pixels + 48 * c)});
    for (int bit = 0; bit < 48; bit++) {
      const int n = 48 * c + bit;
      pix[n] = (system_font_bits[n >> 3] >> (7 - (n & 7))) & 1;
    }
  }
  gfx_fonts[0] = img;
  gfx_font_infos[0] = {};
  gfx_font_infos[0].avg_width = 6, gfx_font_infos[0].blank_width = 3, gfx_font_infos[0].line_height = 8;
  gfx_font_infos[0].len = int32_t(sys_font_len);
  gfx_system_font_pixels = pix;
  // The vm_demo_notice notice: top centre of the screen.
  if (vm_demo_notice) gfx_text_slots[demo_slot] = {0, img, gfx_screen_width / 2, 2, 0, 1, 0, 0, 0, 0};
}

void paint_text_slots(int first) {
  if (first == demo_slot) {
    if (gfx_text_slots[demo_slot].font && !(vm_clock_now & 64)) paint_text(gfx_text_slots[demo_slot]);
    return;
  }
  for (int i = std::max(first, 0); i < 256; i++)
    if (gfx_text_slots[i].font) paint_text(gfx_text_slots[i]);
}

void checkpal_font(int j) {
  if (j < 1 || j >= max_fonts || !gfx_fonts[j]) return;
  font_info &fi = gfx_font_infos[j];
  if (fi.crc_pix == gfx_palette_checksum) return;
  if (fi.crc_pix == fi.crc_own) return fit_pixels(j);
  // The pixels were fitted to another palette: read the file again.
  if (!fi.name[0]) return;
  const int old_function = vm_current_builtin;
  vm_current_builtin = -1;  // a file that went away is not the game's error here
  size_t len = 0;
  uint8_t *img = read_font(fi.name, &len, size_t(fi.len));
  vm_current_builtin = old_function;
  if (!img) return;
  std::memcpy(gfx_fonts[j], img, len);
  std::free(img);
  if (fi.crc_own == gfx_palette_checksum)
    fi.crc_pix = gfx_palette_checksum;
  else
    fit_pixels(j);
}

int64_t text_width(int slot, const uint8_t *s) {
  int64_t width = 0;
  for (; *s; s++) width += advance(gfx_fonts[slot], *s, gfx_font_infos[slot].blank_width);
  return width;
}

void draw_text(int slot, const uint8_t *s, int64_t x, int64_t y) {
  draw_string(gfx_fonts[slot], s, x, y, gfx_font_infos[slot].blank_width);
}

void text_out(const char *s, int x, int y) {
  if (!gfx_fonts[0] || !s) return;
  draw_string(gfx_fonts[0], reinterpret_cast<const uint8_t *>(s), x, y, gfx_font_infos[0].blank_width);
}

// ---------------------------------------------------------------------------
// Built-ins

// load_fnt(name) -> font slot 1..31, or 0
void builtin_load_fnt() {
  BUILTIN_ARGUMENTS(load_fnt);
  char name[260];
  std::snprintf(name, sizeof name, "%s", string_at(args[1]));
  args.result(0);
  int slot = 1;
  while (slot < max_fonts && gfx_fonts[slot]) slot++;
  if (slot == max_fonts) return game_error(game::error_too_many_fonts);
  size_t len = 0;
  uint8_t *img = read_font(name, &len);
  if (!img) return;
  gfx_fonts[slot] = img;
  font_info &fi = gfx_font_infos[slot];
  measure_font(img, &fi);
  fi.crc_own = fi.crc_pix = palette_crc(img + fntf::palette);
  fi.len = int32_t(len);
  const size_t n = std::strlen(name);
  if (n < sizeof fi.name)
    std::memcpy(fi.name, name, n + 1);
  else
    fi.name[0] = 0;
  if (gfx_forced_palette) fit_pixels(slot);
  vm_eval_stack[vm_sp] = slot;
}

// unload_fnt(slot) -> slot
void builtin_unload_fnt() {
  BUILTIN_ARGUMENTS(unload_fnt);
  const int32_t slot = args[1];
  if (slot < 1 || slot >= max_fonts || !gfx_fonts[slot]) return;
  std::free(gfx_fonts[slot]);
  gfx_fonts[slot] = nullptr;
  gfx_font_infos[slot] = {};
}

// write(font, x, y, code, string) -> text number, or 0
void builtin_write() {
  BUILTIN_ARGUMENTS(write);
  new_text(args, 0);
}

// write_int(font, x, y, code, variable) -> text number, or 0
void builtin_write_int() {
  BUILTIN_ARGUMENTS(write_int);
  new_text(args, 1);
}

// delete_text(n or 0) -> n
void builtin_delete_text() {
  BUILTIN_ARGUMENTS(delete_text);
  const int32_t n = args[1];
  if (n == 0) {
    for (int i = 1; i < 256; i++) gfx_text_slots[i].font = nullptr;
  } else if (n >= 1 && n <= 255) {
    gfx_text_slots[n].font = nullptr;
  } else {
    game_error(game::error_invalid_text);
  }
}

// move_text(n, x, y) -> n
void builtin_move_text() {
  BUILTIN_ARGUMENTS(move_text);
  const int32_t n = args[1], x = args[2], y = args[3];
  args.result(n);
  if (n < 1 || n > 255) return game_error(game::error_invalid_text);
  gfx_text_slots[n].x = x, gfx_text_slots[n].y = y;
}
