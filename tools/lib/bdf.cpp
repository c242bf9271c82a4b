// BDF reader and the FNT and 6 x 8 writers.
#include "tools/lib/bdf.h"

#include <algorithm>
#include <sstream>

#include "graphics/fnt_format.h"

namespace bdf {

namespace {

// Returns the value 0 to 15 of one hex digit, or -1; OR-ing 0x20 folds 'A' to 'F' onto 'a' to 'f',
// so either case is accepted.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool fail(std::string *error, int line, const std::string &what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

}  // namespace

// Reads the font line by line, keyed on each line's first word. Glyph fields gather between
// STARTCHAR and ENDCHAR, and glyph keys seen outside a glyph are ignored. Out is written only when
// the whole text parses.
bool parse(const std::string &text, font *out, std::string *error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  font f;
  glyph g;
  bool in_char = false, seen_start = false;
  constexpr int max_side = 256;
  while (std::getline(in, line)) {
    n++;
    // Drops the carriage return that CRLF files leave at the end of each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "STARTFONT") {
      seen_start = true;
    } else if (key == "FONT_ASCENT") {
      words >> f.ascent;
    } else if (key == "FONT_DESCENT") {
      words >> f.descent;
    } else if (key == "STARTCHAR") {
      g = glyph{};
      in_char = true;
    } else if (key == "ENCODING" && in_char) {
      words >> g.encoding;
    } else if (key == "DWIDTH" && in_char) {
      words >> g.advance;
    } else if (key == "BBX" && in_char) {
      // Sides are limited to 0 through 256, which bounds the w times h allocation below.
      if (!(words >> g.w >> g.h >> g.xoff >> g.yoff) || g.w < 0 || g.h < 0 || g.w > max_side || g.h > max_side)
        return fail(error, n, "bad BBX");
    } else if (key == "BITMAP" && in_char) {
      // Each row is hex with four pixels per digit, most significant bit leftmost. For x = 5 it
      // reads digit 1, bit 2. A short row leaves its remaining pixels 0.
      g.bits.assign(size_t(g.w) * size_t(g.h), 0);
      for (int row = 0; row < g.h; row++) {
        if (!std::getline(in, line)) return fail(error, n, "bitmap ends early");
        n++;
        for (int x = 0; x < g.w; x++) {
          size_t digit = size_t(x / 4);
          if (digit >= line.size()) break;
          int v = hex_digit(line[digit]);
          if (v < 0) return fail(error, n, "bad bitmap digit");
          g.bits[size_t(row) * size_t(g.w) + size_t(x)] = uint8_t((v >> (3 - x % 4)) & 1);
        }
      }
    } else if (key == "ENDCHAR" && in_char) {
      // Resizes bits to w times h when BITMAP was missing or came before BBX, so both writers can
      // index it without overrunning.
      if (g.bits.size() != size_t(g.w) * size_t(g.h)) g.bits.assign(size_t(g.w) * size_t(g.h), 0);
      f.glyphs.push_back(g);
      in_char = false;
    }
  }
  if (!seen_start) return fail(error, n, "not a BDF font (no STARTFONT)");
  *out = f;
  return true;
}

// Builds a zeroed header of fntf::pixels bytes and sets palette entry colour to 63, 63, 63. It
// then appends each glyph's cell and records where that cell starts in the glyph's entry.
std::vector<uint8_t> to_fnt(const font &f, int colour) {
  std::vector<uint8_t> out(fntf::pixels, 0);
  std::copy(std::begin(fntf::signature), std::end(fntf::signature), out.begin());
  const size_t c3 = fntf::palette + 3 * size_t(colour & 255);
  out[c3] = out[c3 + 1] = out[c3 + 2] = 63;
  for (const glyph &g : f.glyphs) {
    if (g.encoding < 0 || g.encoding > 255) continue;
    const int left = std::max(g.xoff, 0);
    // The advance widens to cover the ink and is capped at 255. For example, advance 5, xoff 1 and
    // w 6 give width 7.
    const int width = std::min(std::max(g.advance, left + g.w), 255);
    // With ascent 7, yoff -1 and h 8, top is 0.
    const int top = f.ascent - (g.yoff + g.h);
    fntf::glyph e{width, g.h, top, int32_t(out.size())};
    if (width == 0 || g.h == 0) {
      e.height = 0;
      e.offset = 0;
    } else {
      std::vector<uint8_t> cell(size_t(width) * size_t(g.h), 0);
      for (int y = 0; y < g.h; y++)
        for (int x = 0; x < g.w && left + x < width; x++)
          if (g.bits[size_t(y) * size_t(g.w) + size_t(x)]) cell[size_t(y) * size_t(width) + size_t(left + x)] = uint8_t(colour);
      out.insert(out.end(), cell.begin(), cell.end());
    }
    fntf::set_entry(out.data(), g.encoding, e);
  }
  return out;
}

std::vector<uint8_t> pack_6x8(const font &f) {
  // 256 glyphs times 48 bits each is 1536 bytes, filled most significant bit first. Pixels outside
  // the 6 x 8 cell are dropped.
  std::vector<uint8_t> out(1536, 0);
  for (const glyph &g : f.glyphs) {
    if (g.encoding < 0 || g.encoding > 255) continue;
    const int top = f.ascent - (g.yoff + g.h);
    for (int y = 0; y < g.h; y++)
      for (int x = 0; x < g.w; x++) {
        const int cx = g.xoff + x, cy = top + y;
        if (cx < 0 || cx >= 6 || cy < 0 || cy >= 8 || !g.bits[size_t(y) * size_t(g.w) + size_t(x)]) continue;
        // For encoding 1, cy 0 and cx 2, n is 50, which sets mask 0x20 in byte 6.
        const int n = 48 * g.encoding + 6 * cy + cx;
        out[size_t(n >> 3)] |= uint8_t(0x80 >> (n & 7));
      }
  }
  return out;
}

}  // namespace bdf
