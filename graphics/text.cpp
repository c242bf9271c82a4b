// Fonts and texts: the font slots (slot 0 the built-in 6 x 8 font), FNT
// loading and palette fitting, the text slots and their painting, and the
// plain text output of plug-ins.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/fnt_format.h"
#include "graphics/graphics.h"
#include "resources/resources.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

uint8_t *fonts[max_fonts];
font_info f_i[max_fonts];
text_slot texto[max_textos];
uint8_t *fnt = nullptr;
void (*process_fnt)(uint8_t *image, int len) = nullptr;

namespace {

constexpr size_t sys_font_len = fntf::pixels + 256 * 48;  // 17740 bytes
constexpr int demo_slot = 256;

int clamp32(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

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
  fi->ancho = count ? clamp32(sum / count) : 0;
  fi->espacio = fi->ancho / 2;
  fi->reserved = 0;
  fi->alto = clamp32(height);
}

// Remap a font's pixels to the screen palette and note it.
void fit_pixels(int slot) {
  const size_t len = size_t(f_i[slot].len);
  if (len > fntf::pixels)
    adaptar(fonts[slot] + fntf::pixels, int(len - fntf::pixels), fonts[slot] + fntf::palette, nullptr);
  f_i[slot].crc_pix = palcrc;
}

// Font image of a write/write_int argument (error 116: the system font).
uint8_t *font_argument(int32_t f) {
  if (f < 0 || f >= max_fonts || !fonts[f]) {
    e(116);
    return fonts[0];
  }
  return fonts[f];
}

// Text slot for (x, y, code): slot 1 when free, else the first slot from 2
// that is free or holds a text at the same place with the same code; 0 none.
int find_text_slot(int32_t x, int32_t y, int32_t code) {
  if (!texto[1].font) return 1;
  for (int k = 2; k < 256; k++) {
    const text_slot &t = texto[k];
    if (!t.font || (t.x == x && t.y == y && t.code == code)) return k;
  }
  return 0;
}

// write (kind 0) and write_int (kind 1): font, x, y, code, word index.
void new_text(int kind) {
  const int32_t f = arg(5, 1), x = arg(5, 2), y = arg(5, 3), word = arg(5, 5);
  int32_t code = arg(5, 4);
  retorna(5, 0);
  uint8_t *font = font_argument(f);
  const int slot = find_text_slot(x, y, code);
  if (!slot) return e(118);
  if (code < 0 || code > 8) {
    e(117);
    code = 0;
  }
  text_slot &t = texto[slot];
  t.kind = kind;
  t.word = word;
  t.font = font;
  t.x = x, t.y = y, t.code = code;
  pila[sp] = slot;
}

// Advance of character c in the font whose table is fnt.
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
  const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min<int64_t>(w, vga_an - x);
  const int64_t j0 = std::max<int64_t>(0, -top), j1 = std::min<int64_t>(g.height, vga_al - top);
  const uint8_t *src = img + g.offset;
  for (int64_t j = j0; j < j1; j++) {
    uint8_t *dst = copia + (top + j) * vga_an + x;
    const uint8_t *row = src + j * w;
    for (int64_t i = i0; i < i1; i++) dst[i] = row[i] ? row[i] : dst[i];
  }
}

// The characters of s from column h on row l: those wholly left of the
// screen are skipped, and drawing stops after the first that reaches past
// the right edge.
void draw_string(const uint8_t *img, const uint8_t *s, int64_t h, int64_t l, int blank) {
  for (; *s && h < vga_an; s++) {
    const int w = advance(img, *s, blank);
    if (h + w > 0) draw_char(img, *s, h, l);
    h += w;
  }
}

// The text of a slot: its string, or the decimal form of its variable;
// null when its word index is outside the image.
const uint8_t *text_string(const text_slot &t, char *buf) {
  if (&t == &texto[demo_slot]) return reinterpret_cast<const uint8_t *>(text[91] ? text[91] : "");
  if (!valid_word(t.word)) return nullptr;
  if (t.kind == 1) {
    std::snprintf(buf, 16, "%lld", static_cast<long long>(mem[t.word]));
    return reinterpret_cast<const uint8_t *>(buf);
  }
  return reinterpret_cast<const uint8_t *>(string_at(t.word));
}

void paint_text(text_slot &t) {
  t.pw = 0;
  int j = 0;
  while (j < max_fonts && fonts[j] != t.font) j++;
  if (j == max_fonts) return;
  checkpal_font(j);
  char number[16];
  const uint8_t *s = text_string(t, number);
  if (!s) return;
  fnt = fonts[j] + fntf::table;
  const int blank = f_i[j].espacio;
  int64_t width = 0;
  for (const uint8_t *c = s; *c; c++) width += advance(fonts[j], *c, blank);
  const int64_t o = f_i[j].alto;
  int64_t h = t.x, l = t.y;
  const int col = t.code % 3, line = t.code / 3;
  if (col == 1) h -= width >> 1;
  if (col == 2) h -= width;
  if (line == 1) l -= o >> 1;
  if (line == 2) l -= o;
  if (!(l < vga_al && l + o >= 1)) return;
  t.px = clamp32(h), t.py = clamp32(l), t.pw = clamp32(width), t.ph = clamp32(o);
  draw_string(fonts[j], s, h, l, blank);
}

// A font file's image for a slot: fetched, checked (with want_len, its
// length too), handed to the hook. Null after an error (reported) or on a
// length other than want_len.
uint8_t *read_font(char *name, size_t *len, size_t want_len = 0) {
  uint8_t *img = nullptr;
  if (!res_fetch(name, 114, &img, len, false, 118)) return nullptr;
  if (want_len && *len != want_len) {
    std::free(img);
    return nullptr;
  }
  if (!fntf::has_signature(img, *len)) {
    std::free(img);
    return e(115), nullptr;
  }
  if (process_fnt) process_fnt(img, int(*len));
  if (!fntf::valid(img, *len)) {
    std::free(img);
    return e(115), nullptr;
  }
  return img;
}

}  // namespace

void init_texts() {
  for (int i = 1; i < max_fonts; i++) std::free(fonts[i]);
  std::memset(fonts + 1, 0, sizeof(fonts[0]) * (max_fonts - 1));
  std::memset(f_i + 1, 0, sizeof(f_i[0]) * (max_fonts - 1));
  std::memset(texto, 0, sizeof texto);
  // (the drawing table belongs to the primitives, not built yet)
  mem[gw::num_video_modes] = 0;
  std::memset(mem + gw::video_modes, 0, 32 * 3 * sizeof(int32_t));
}

void system_font() {
  std::free(fonts[0]);
  auto *img = static_cast<uint8_t *>(std::calloc(sys_font_len, 1));
  if (!img) exer(1);
  std::memcpy(img, fntf::signature, sizeof fntf::signature);
  uint8_t *pix = img + fntf::pixels;
  for (int c = 0; c < 256; c++) {
    fntf::set_entry(img, c, {6, 8, 0, int32_t(fntf::pixels + 48 * c)});
    for (int bit = 0; bit < 48; bit++) {
      const int n = 48 * c + bit;
      pix[n] = (_06x08[n >> 3] >> (7 - (n & 7))) & 1;
    }
  }
  fonts[0] = img;
  f_i[0] = {};
  f_i[0].ancho = 6, f_i[0].espacio = 3, f_i[0].alto = 8;
  f_i[0].len = int32_t(sys_font_len);
  system_font_pixels = pix;
  // The demo notice: top centre of the screen.
  if (demo) texto[demo_slot] = {0, img, vga_an / 2, 2, 0, 1, 0, 0, 0, 0};
}

void pinta_textos(int first) {
  if (first == demo_slot) {
    if (texto[demo_slot].font && !(reloj & 64)) paint_text(texto[demo_slot]);
    return;
  }
  for (int i = std::max(first, 0); i < 256; i++)
    if (texto[i].font) paint_text(texto[i]);
}

void checkpal_font(int j) {
  if (j < 1 || j >= max_fonts || !fonts[j]) return;
  font_info &fi = f_i[j];
  if (fi.crc_pix == palcrc) return;
  if (fi.crc_pix == fi.crc_own) return fit_pixels(j);
  // The pixels were fitted to another palette: read the file again.
  if (!fi.name[0]) return;
  const int old_function = v_function;
  v_function = -1;  // a file that went away is not the game's error here
  size_t len = 0;
  uint8_t *img = read_font(fi.name, &len, size_t(fi.len));
  v_function = old_function;
  if (!img) return;
  std::memcpy(fonts[j], img, len);
  std::free(img);
  if (fi.crc_own == palcrc)
    fi.crc_pix = palcrc;
  else
    fit_pixels(j);
}

void text_out(const char *s, int x, int y) {
  if (!fonts[0] || !s) return;
  draw_string(fonts[0], reinterpret_cast<const uint8_t *>(s), x, y, f_i[0].espacio);
}

// ---------------------------------------------------------------------------
// Built-ins

// load_fnt(name) -> font slot 1..31, or 0
void bif::load_fnt() {
  char name[260];
  std::snprintf(name, sizeof name, "%s", string_at(arg(1, 1)));
  retorna(1, 0);
  int slot = 1;
  while (slot < max_fonts && fonts[slot]) slot++;
  if (slot == max_fonts) return e(113);
  size_t len = 0;
  uint8_t *img = read_font(name, &len);
  if (!img) return;
  fonts[slot] = img;
  font_info &fi = f_i[slot];
  measure_font(img, &fi);
  fi.crc_own = fi.crc_pix = palette_crc(img + fntf::palette);
  fi.len = int32_t(len);
  const size_t n = std::strlen(name);
  if (n < sizeof fi.name)
    std::memcpy(fi.name, name, n + 1);
  else
    fi.name[0] = 0;
  if (forced_palette) fit_pixels(slot);
  pila[sp] = slot;
}

// unload_fnt(slot) -> slot
void bif::unload_fnt() {
  const int32_t slot = arg(1, 1);
  if (slot < 1 || slot >= max_fonts || !fonts[slot]) return;
  std::free(fonts[slot]);
  fonts[slot] = nullptr;
  f_i[slot] = {};
}

// write(font, x, y, code, string) -> text number, or 0
void bif::__write() { new_text(0); }

// write_int(font, x, y, code, variable) -> text number, or 0
void bif::write_int() { new_text(1); }

// delete_text(n or 0) -> n
void bif::delete_text() {
  const int32_t n = arg(1, 1);
  if (n == 0) {
    for (int i = 1; i < 256; i++) texto[i].font = nullptr;
  } else if (n >= 1 && n <= 255) {
    texto[n].font = nullptr;
  } else {
    e(119);
  }
}

// move_text(n, x, y) -> n
void bif::move_text() {
  const int32_t n = arg(3, 1), x = arg(3, 2), y = arg(3, 3);
  retorna(3, n);
  if (n < 1 || n > 255) return e(119);
  texto[n].x = x, texto[n].y = y;
}
