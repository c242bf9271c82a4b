// The file formats of graphics and palettes as plain byte routines, with no
// run-time state: shared by the run-time loaders, the resource tools and the
// fuzz targets. Every reader checks its sizes against the bytes it was given.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/little_endian.h"

namespace fmt {

// ---- signatures: three letters, 0x1A 0x0D 0x0A 0x00, then a version byte ----
using signature = std::array<uint8_t, 7>;
constexpr signature sig_fpg{'f', 'p', 'g', 0x1A, 0x0D, 0x0A, 0};
constexpr signature sig_map{'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0};
constexpr signature sig_pal{'p', 'a', 'l', 0x1A, 0x0D, 0x0A, 0};
constexpr signature sig_fnt{'f', 'n', 't', 0x1A, 0x0D, 0x0A, 0};
constexpr signature sig_dat{'d', 'a', 't', 0x1A, 0x0D, 0x0A, 0};
inline bool has_signature(const uint8_t *img, size_t len, const signature &s) {
  return len >= s.size() && std::memcmp(img, s.data(), s.size()) == 0;
}

// ---- palettes: 768 bytes of 6-bit red, green, blue ----
constexpr int pal_bytes = 768;
// Components are 6-bit: a file palette with larger values is cut to 63.
inline void clamp_palette(uint8_t *pal) {
  for (int i = 0; i < pal_bytes; i++)
    if (pal[i] > 63) pal[i] = 63;
}

// ---- FPG ----
constexpr size_t fpg_palette = 8;     // 768 palette bytes
constexpr size_t fpg_ranges = 776;    // 16 colour ranges of 36 bytes
constexpr size_t fpg_records = 1352;  // first graphic record
constexpr size_t rec_header = 64;     // fixed part of a graphic record
constexpr int max_side = 32768;       // largest width or height accepted from a file

// Bytes a graphic record at `rec` needs (header, points, pixels), or 0 when
// its header does not fit in `avail` bytes or its fields are out of range.
inline size_t record_size(const uint8_t *rec, size_t avail) {
  if (avail < rec_header) return 0;
  int64_t w = int32_t(read_le32(rec + 52)), h = int32_t(read_le32(rec + 56)), np = int32_t(read_le32(rec + 60));
  if (w < 0 || h < 0 || w > max_side || h > max_side || np < 0 || np > 0xFFFF) return 0;
  uint64_t need = rec_header + 4 * uint64_t(np) + uint64_t(w) * uint64_t(h);
  return need <= avail ? size_t(need) : 0;
}

// Walk the records of an FPG image, calling f(code, record) for each whose
// code is 1..999 and whose header, points and pixels lie inside the image.
// The walk ends at the first record with another code, one that does not fit,
// or one whose length does not reach past its own pixels. Returns the final
// position.
template <class F>
size_t fpg_walk(uint8_t *img, size_t len, F &&f) {
  size_t pos = fpg_records;
  while (pos < len && len - pos >= rec_header) {
    uint8_t *rec = img + pos;
    int32_t code = int32_t(read_le32(rec));
    const size_t size = code < 1 || code > 999 ? 0 : record_size(rec, len - pos);
    if (size == 0) break;
    f(code, rec);
    // A length shorter than the record would put the next record inside its
    // pixels, where writes into one graphic change the other's header.
    int32_t step = int32_t(read_le32(rec + 4));
    if (step <= 0 || size_t(step) < size || size_t(step) > len - pos) {
      pos = len;
      break;
    }
    pos += size_t(step);
  }
  return pos;
}

// ---- MAP ----
constexpr size_t map_width = 8, map_height = 10, map_code = 12, map_palette = 48, map_ranges = 816;
constexpr size_t map_npoints = 1392, map_points = 1394;
constexpr size_t map_record = 1330;  // the graphic record inside a map block
struct map_info {
  int w, h, np;
  size_t pixels;  // byte offset of the pixels
};
// Read and check a MAP header: the points and pixels it declares must lie
// inside the `len` bytes.
inline bool map_parse(const uint8_t *img, size_t len, map_info *m) {
  if (!has_signature(img, len, sig_map) || len < map_points) return false;
  m->w = int(read_le16(img + map_width));
  m->h = int(read_le16(img + map_height));
  m->np = int(read_le16(img + map_npoints));
  m->pixels = map_points + 4 * size_t(m->np);
  return m->pixels <= len && uint64_t(m->w) * uint64_t(m->h) <= len - m->pixels;
}
// The 576 bytes of colour ranges a written MAP carries: range r holds 16,
// three zero bytes, then 32 bytes of 16 * r.
inline void map_default_ranges(uint8_t *out) {
  for (int r = 0; r < 16; r++) {
    uint8_t *p = out + 36 * r;
    p[0] = 16, p[1] = p[2] = p[3] = 0;
    std::memset(p + 4, 16 * r, 32);
  }
}
// The 1394-byte head of a MAP file for w x h pixels and `np` points.
inline void map_write_head(uint8_t *out, int w, int h, const uint8_t *pal, int np) {
  std::memset(out, 0, map_points);
  std::memcpy(out, sig_map.data(), sig_map.size());
  write_le16(out + map_width, unsigned(w));
  write_le16(out + map_height, unsigned(h));
  write_le32(out + map_code, 1);
  std::memcpy(out + map_palette, pal, pal_bytes);
  map_default_ranges(out + map_ranges);
  write_le16(out + map_npoints, unsigned(np));
}

// ---- PCX ----
constexpr size_t pcx_header = 128;
struct pcx_info {
  int w, h;   // xmax - xmin + 1, ymax - ymin + 1
  int line;   // bytes per line x planes
};
// The header test: RLE coding, 8 bits per pixel, one plane.
inline bool pcx_accepts(const uint8_t *img, size_t len) {
  return len >= pcx_header && img[2] == 1 && img[3] == 8 && img[65] == 1;
}
// Most pixel bytes `len` bytes of coded data can describe (63 per two bytes).
inline uint64_t pcx_max_coded(size_t len) { return (uint64_t(len) / 2 + 1) * 63; }
inline pcx_info pcx_parse(const uint8_t *img) {
  pcx_info p;
  p.w = int16_t(read_le16(img + 8)) - int16_t(read_le16(img + 4)) + 1;
  p.h = int16_t(read_le16(img + 10)) - int16_t(read_le16(img + 6)) + 1;
  p.line = int(read_le16(img + 66)) * img[65];
  return p;
}
// Decode the pixels into dest (w x h bytes). Runs are placed by position in
// the coded line; bytes beyond the width are padding and dropped. Decoding
// stops after h lines' worth of coded bytes (a run going beyond them stored
// up to that point; when the lines end exactly, the next run is read and
// dropped) or at the end of the data; pixels not decoded are 0.
// Returns the offset just after the last byte read.
inline size_t pcx_decode(const uint8_t *img, size_t len, const pcx_info &p, uint8_t *dest) {
  const size_t w = size_t(std::max(p.w, 0)), h = size_t(std::max(p.h, 0)), line = size_t(p.line);
  const size_t kept = std::min(w, line);       // the columns of a coded line that are pixels
  if (line < w) std::memset(dest, 0, w * h);  // the columns beyond a short coded line stay 0
  uint8_t *row = dest;                         // the current line of dest
  size_t y = line > 0 ? 0 : h, col = 0, pos = pcx_header;
  while (y < h) {
    uint8_t v;
    size_t n;
    if (pos + 8 <= len && col + 8 < kept) {
      // Well inside a line, eight bytes are stored at once: the bytes beyond
      // what the coded bytes give are written again by the runs that follow,
      // or zeroed when the data ends first.
      uint64_t coded;
      std::memcpy(&coded, img + pos, 8);
      if constexpr (std::endian::native == std::endian::big) coded = __builtin_bswap64(coded);
      const uint64_t counts = coded & (coded << 1) & 0x8080808080808080ull;  // bytes of 192 or more
      if ((counts & 0x80) == 0) {  // single pixels up to the next count byte
        const size_t singles = counts ? size_t(std::countr_zero(counts)) / 8 : 8;
        std::memcpy(row + col, img + pos, 8);
        col += singles, pos += singles;
        continue;
      }
      n = img[pos] & 63u, v = img[pos + 1], pos += 2;
      if (n <= 8) {  // a short run
        const uint64_t pattern = v * 0x0101010101010101ull;
        std::memcpy(row + col, &pattern, 8);
        col += n;
        continue;
      }
    } else if (pos + 1 < len) {
      const uint8_t b = img[pos];
      n = b >= 192 ? b & 63u : 1;
      v = b >= 192 ? img[pos + 1] : b;
      pos += b >= 192 ? 2 : 1;
    } else {
      if (pos >= len) goto out_of_data;
      v = img[pos++];
      if (v >= 192) goto out_of_data;  // a count with no value
      n = 1;
    }
    while (n > 0) {  // a run, line by line
      const size_t k = std::min(n, line - col);
      if (col < kept) std::memset(row + col, v, std::min(k, kept - col));
      col += k, n -= k;
      if (col == line) {
        col = 0, row += w;
        if (++y == h) {
          if (n > 0) return pos;  // the run went beyond the last line: it ends the pixels
          break;
        }
      }
    }
  }
  // Every line is complete: the next run of at least one pixel (with
  // well-formed data, the byte 12 before the palette) is read and ends them.
  while (pos < len) {
    const uint8_t v = img[pos++];
    if (v < 192 || pos == len) break;
    pos++;                      // the run's value
    if ((v & 63u) != 0) break;  // runs of length 0 describe nothing
  }
  return pos;
out_of_data:
  // The rest of this line (which may hold an eight-byte store) and, unless
  // zeroed first, every line after it.
  const size_t from = std::min(col, kept);
  std::memset(row + from, 0, (line < w ? kept : size_t(dest + w * h - row)) - from);
  return pos;
}
// Encode w x h pixels: runs of equal bytes of at most 63 that never cross a
// line. `out` needs room for 2 * w * h bytes. Returns the bytes written.
inline size_t pcx_encode(const uint8_t *px, int w, int h, uint8_t *out) {
  uint8_t *o = out;
  for (int y = 0; y < h; y++) {
    const uint8_t *row = px + size_t(y) * size_t(w);
    for (int x = 0; x < w;) {
      uint8_t v = row[x];
      int n = 1;
      while (x + n < w && n < 63 && row[x + n] == v) n++;
      if (n > 1 || v >= 64) *o++ = uint8_t(192 + n);
      *o++ = v;
      x += n;
    }
  }
  return size_t(o - out);
}
// The 128-byte header written for a w x h image.
inline void pcx_write_header(uint8_t *hd, int w, int h) {
  std::memset(hd, 0, pcx_header);
  hd[0] = 10, hd[1] = 5, hd[2] = 1, hd[3] = 8;
  write_le16(hd + 8, unsigned(w - 1));
  write_le16(hd + 10, unsigned(h - 1));
  write_le16(hd + 12, unsigned(w));
  write_le16(hd + 14, unsigned(h));
  hd[65] = 1;
  write_le16(hd + 66, unsigned(w));
  write_le16(hd + 70, unsigned(w));
  write_le16(hd + 72, unsigned(h));
}

}  // namespace fmt
