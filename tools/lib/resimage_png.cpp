// PNG reading and writing for the resource tools, through libpng.
//
// Indexed PNGs keep their indices and palette (8-bit components become
// 6-bit). Grey and true-colour PNGs take a palette of their distinct colours
// (at most 255, colour 0 for transparent pixels). The graphic code, control
// points and description travel in text chunks "mox code", "mox points"
// ("x,y x,y ...") and "mox description".
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/lib/resimage.h"

namespace res {

namespace {

// The whole PNG in memory and the offset of the next byte to hand to libpng.
struct reader {
  const bytes &d;
  size_t pos;
};

void read_cb(png_structp png, png_bytep out, png_size_t n) {
  auto *r = static_cast<reader *>(png_get_io_ptr(png));
  // Raises a libpng error instead of reading past the end of d.
  if (n > r->d.size() - r->pos) png_error(png, "PNG data ends early");
  std::memcpy(out, r->d.data() + r->pos, n);
  r->pos += n;
}
void write_cb(png_structp png, png_bytep in, png_size_t n) {
  auto *out = static_cast<bytes *>(png_get_io_ptr(png));
  out->insert(out->end(), in, in + n);
}
void flush_cb(png_structp) {}
// Stores libpng's message in the string given to png_create_*_struct and jumps back to the setjmp
// in read_png or write_png. That code then frees libpng's state and throws with the message.
void error_cb(png_structp png, png_const_charp msg) {
  *static_cast<std::string *>(png_get_error_ptr(png)) = msg;
  png_longjmp(png, 1);
}
void warning_cb(png_structp, png_const_charp) {}

// Drops the low two bits, so 255 becomes 63.
uint8_t to6(int v) { return uint8_t(v >> 2); }
// Repeats the top bits in the low ones, so 63 becomes 255 and 0 stays 0, and to6(to8(v)) gives v
// back.
uint8_t to8(int v) { return uint8_t(v << 2 | v >> 4); }

void read_text(png_structp png, png_infop info, image &img) {
  png_textp text = nullptr;
  int n = 0;
  png_get_text(png, info, &text, &n);
  for (int i = 0; i < n; i++) {
    std::string key = text[i].key, value = text[i].text ? text[i].text : "";
    // A missing "mox code" chunk leaves the default code 1, while a non-numeric one becomes 0
    // through atoi.
    if (key == "mox code") {
      img.code = std::atoi(value.c_str());
    } else if (key == "mox description") {
      img.description = value.substr(0, 31);
    } else if (key == "mox points") {
      // Reads int, any one character, int, until a read fails, so "3,4 10,-2" gives two points;
      // each value is cut to 16 bits.
      std::istringstream in(value);
      int x, y;
      char comma;
      while (in >> x >> comma >> y) img.points.push_back({int16_t(x), int16_t(y)});
    }
  }
}

}  // namespace

collection read_png(const bytes &d) {
  std::string err;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, error_cb, warning_cb);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng cannot start");
  reader r{d, 0};
  collection c;
  image img;
  std::vector<png_bytep> rows;
  bytes raw;
  // Any libpng error raised after this point comes back here through error_cb, and err is added to
  // the thrown message.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("bad PNG: " + err);
  }
  png_set_read_fn(png, &r, read_cb);
  // Images wider or taller than 32768 are refused, the same limit check_size keeps for writing.
  png_set_user_limits(png, 32768, 32768);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  png_set_strip_16(png);
  png_set_packing(png);
  // After these transforms a palette image gives one index byte per pixel, with packing spreading
  // 1-, 2- and 4-bit indices. Every other type gives RGBA with 8 bits per channel, and alpha is
  // 255 where the file has none.
  if (type != PNG_COLOR_TYPE_PALETTE) {
    png_set_expand(png);  // grey below 8 bits, tRNS to alpha
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
  img.w = int(png_get_image_width(png, info));
  img.h = int(png_get_image_height(png, info));
  const size_t stride = png_get_rowbytes(png, info);
  raw.resize(stride * size_t(img.h));
  rows.resize(size_t(img.h));
  for (int y = 0; y < img.h; y++) rows[size_t(y)] = raw.data() + size_t(y) * stride;
  png_read_image(png, rows.data());
  png_read_end(png, info);
  read_text(png, info, img);
  img.pixels.resize(size_t(img.w) * size_t(img.h));
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp pal = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &pal, &n);
    // Entries beyond the file's palette stay 0 in c.pal.
    for (int i = 0; i < n && i < 256; i++)
      c.pal[3 * size_t(i)] = to6(pal[i].red), c.pal[3 * size_t(i) + 1] = to6(pal[i].green),
                          c.pal[3 * size_t(i) + 2] = to6(pal[i].blue);
    for (int y = 0; y < img.h; y++) std::memcpy(&img.pixels[size_t(y) * size_t(img.w)], rows[size_t(y)], size_t(img.w));
  } else {
    std::map<uint32_t, uint8_t> index;  // 6-bit colour -> palette index
    for (size_t i = 0; i < img.pixels.size(); i++) {
      const uint8_t *p = raw.data() + (i / size_t(img.w)) * stride + (i % size_t(img.w)) * 4;
      // Alpha below 128 counts as transparent and takes colour 0.
      if (p[3] < 128) {
        img.pixels[i] = 0;
        continue;
      }
      // Colours are merged after reduction to 6 bits, so (255,0,0) and (252,0,0) share one index.
      uint32_t key = uint32_t(to6(p[0])) << 16 | uint32_t(to6(p[1])) << 8 | to6(p[2]);
      auto it = index.find(key);
      if (it == index.end()) {
        // Indices 1..255 are handed out in order of first appearance, so the 256th distinct colour
        // fails.
        if (index.size() == 255) {
          png_destroy_read_struct(&png, &info, nullptr);
          throw std::runtime_error("the PNG has more than 255 colours (in 6 bits); give it a palette");
        }
        uint8_t c6 = uint8_t(index.size() + 1);
        it = index.emplace(key, c6).first;
        c.pal[3 * c6] = uint8_t(key >> 16), c.pal[3 * c6 + 1] = uint8_t(key >> 8), c.pal[3 * c6 + 2] = uint8_t(key);
      }
      img.pixels[i] = it->second;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  c.images.push_back(std::move(img));
  return c;
}

// Writes an 8-bit indexed PNG with all 256 palette entries scaled to 8 bits and one tRNS entry
// that makes index 0 fully transparent. The code chunk is always written; the points and
// description chunks only when they are not empty.
bytes write_png(const image &img, const palette &pal) {
  if (img.w < 1 || img.h < 1 || img.pixels.size() != size_t(img.w) * size_t(img.h))
    throw std::runtime_error("bad image for PNG");
  std::string err;
  bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, error_cb, warning_cb);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("libpng cannot start");
  png_color colours[256];
  for (int i = 0; i < 256; i++)
    colours[i] = {to8(pal[3 * size_t(i)]), to8(pal[3 * size_t(i) + 1]), to8(pal[3 * size_t(i) + 2])};
  png_byte alpha0 = 0;
  std::string code = std::to_string(img.code), points;
  // Points are written as "x,y" separated by spaces, the form read_text parses back.
  for (const point &p : img.points) points += (points.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
  std::vector<png_text> text;
  // Each entry points into code, points or img.description, and these live until png_write_png has
  // finished.
  auto add_text = [&](const char *key, const std::string &value) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = const_cast<char *>(key);
    t.text = const_cast<char *>(value.c_str());
    text.push_back(t);
  };
  add_text("mox code", code);
  if (!points.empty()) add_text("mox points", points);
  if (!img.description.empty()) add_text("mox description", img.description);
  // Rows point straight into img.pixels, w bytes each, with no copy.
  std::vector<png_bytep> rows(size_t(img.h));
  for (int y = 0; y < img.h; y++)
    rows[size_t(y)] = const_cast<png_bytep>(img.pixels.data() + size_t(y) * size_t(img.w));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write PNG: " + err);
  }
  png_set_write_fn(png, &out, write_cb, flush_cb);
  png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_set_tRNS(png, info, &alpha0, 1, nullptr);
  png_set_text(png, info, text.data(), int(text.size()));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace res
