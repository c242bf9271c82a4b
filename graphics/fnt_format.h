// The FNT font file as plain byte routines, with no run-time state: shared
// by the run-time, the font converter and the fuzz target.
//
// Layout: signature "fnt" 26 13 10 0 (7 bytes), one byte, the palette (768
// bytes of 6-bit red, green, blue) at 8, 580 unread bytes, the character
// table at 1356 (256 entries of four little-endian int32: width, height,
// vertical offset, offset of the pixels from the start of the file), the
// pixels from 5452 on (width x height bytes per character, colour 0
// transparent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/little_endian.h"

namespace fntf {

constexpr uint8_t signature[7] = {'f', 'n', 't', 26, 13, 10, 0};
constexpr size_t palette = 8;
constexpr size_t table = 1356;
constexpr size_t pixels = 5452;
constexpr size_t entry_size = 16;

struct glyph {
  int32_t width, height, yoff, offset;
  int drawn_width() const { return width & 255; }  // only the low 8 bits are drawn
};

inline glyph entry(const uint8_t *img, int c) {
  const uint8_t *e = img + table + entry_size * size_t(c);
  return {int32_t(read_le32(e)), int32_t(read_le32(e + 4)), int32_t(read_le32(e + 8)), int32_t(read_le32(e + 12))};
}
inline void set_entry(uint8_t *img, int c, const glyph &g) {
  uint8_t *e = img + table + entry_size * size_t(c);
  write_le32(e, uint32_t(g.width)), write_le32(e + 4, uint32_t(g.height));
  write_le32(e + 8, uint32_t(g.yoff)), write_le32(e + 12, uint32_t(g.offset));
}

inline bool has_signature(const uint8_t *img, size_t len) {
  return len >= sizeof signature && std::memcmp(img, signature, sizeof signature) == 0;
}

// A font the painter can use: the signature, the whole character table, and
// for every character it draws (low 8 bits of the width and the height not
// 0) a height that is not negative and pixels inside the file.
inline bool valid(const uint8_t *img, size_t len) {
  if (!has_signature(img, len) || len < pixels) return false;
  for (int c = 0; c < 256; c++) {
    const glyph g = entry(img, c);
    if (g.drawn_width() == 0 || g.height == 0) continue;
    if (g.height < 0 || g.offset < 0) return false;
    if (uint64_t(g.offset) + uint64_t(g.drawn_width()) * uint64_t(g.height) > len) return false;
  }
  return true;
}

}  // namespace fntf
