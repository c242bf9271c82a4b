// Bitmap fonts in the BDF text format, and their conversion to the FNT font
// file of the run-time and to the packed 6 x 8 bitmap of its system font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bdf {

struct glyph {
  int encoding = -1;          // character code, -1 none
  int advance = 0;            // DWIDTH x
  int w = 0, h = 0, xoff = 0, yoff = 0;  // BBX
  std::vector<uint8_t> bits;  // w x h, 1 for a set pixel
};

struct font {
  int ascent = 0, descent = 0;
  std::vector<glyph> glyphs;
};

// Parse BDF text. False with a message on a malformed file.
bool parse(const std::string &text, font *out, std::string *error);

// The FNT file of characters 0..255 (codes outside are dropped): each
// character is a cell of its advance (at least its bitmap's right edge)
// by its bitmap's height, placed at its row below the font's top; set
// pixels take colour `colour`, whose palette entry is white.
std::vector<uint8_t> to_fnt(const font &f, int colour);

// 1536 bytes: characters 0..255 in 6 x 8 cells (rows of 6 bits one after
// another, most significant bit first), the glyph on the cell's baseline
// at row ascent; pixels outside the cell are dropped.
std::vector<uint8_t> pack_6x8(const font &f);

}  // namespace bdf
