// MAP, FPG and PCX files for the resource tools, on top of the byte
// routines the run-time uses.
#include "tools/lib/resimage.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "resources/formats.h"

namespace res {

namespace {

// Every reader and writer failure passes through here as a std::runtime_error carrying the reason.
[[noreturn]] void bad(const std::string &why) { throw std::runtime_error(why); }

// Each point takes 4 bytes, x then y, each a little-endian 16-bit value read as signed, so 0xFFFF
// becomes -1.
std::vector<point> read_points(const uint8_t *p, int n) {
  std::vector<point> pts(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) pts[size_t(i)] = {int16_t(read_le16(p + 4 * i)), int16_t(read_le16(p + 4 * i + 2))};
  return pts;
}

// Run by write_map, write_fpg and write_pcx before they lay out any bytes. Both sides must be in
// 1..fmt::max_side, pixels must hold exactly w*h bytes, and the point count must fit in 16 bits.
void check_size(const image &img) {
  if (img.w < 1 || img.h < 1 || img.w > fmt::max_side || img.h > fmt::max_side)
    bad("image size " + std::to_string(img.w) + "x" + std::to_string(img.h) + " is outside 1..32768");
  if (img.pixels.size() != size_t(img.w) * size_t(img.h)) bad("pixel count does not match the size");
  if (img.points.size() > 0xFFFF) bad("too many control points");
}

}  // namespace

bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) bad("cannot open " + path);
  return bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const bytes &data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
  if (!out) bad("cannot write " + path);
}

collection read_map(const bytes &d) {
  fmt::map_info m;
  // The pixel copy below takes w*h bytes from m.pixels on, and relies on map_parse having refused
  // sizes that pass the end, as its error text says.
  if (!fmt::map_parse(d.data(), d.size(), &m)) bad("not a MAP file, or its sizes pass its end");
  collection c;
  std::memcpy(c.pal.data(), d.data() + fmt::map_palette, c.pal.size());
  image img;
  img.w = m.w, img.h = m.h;
  img.points = read_points(d.data() + fmt::map_points, m.np);
  img.pixels.assign(d.begin() + long(m.pixels), d.begin() + long(m.pixels + size_t(m.w) * size_t(m.h)));
  c.images.push_back(std::move(img));
  return c;
}

collection read_fpg(const bytes &data) {
  if (!fmt::has_signature(data.data(), data.size(), fmt::sig_fpg) || data.size() < fmt::fpg_records)
    bad("not an FPG file");
  bytes d = data;  // fpg_walk hands out writable records
  collection c;
  std::memcpy(c.pal.data(), d.data() + fmt::fpg_palette, c.pal.size());
  // Runs once per graphic record with its code and a pointer to it. In a record the description
  // sits at 8 (at most 32 bytes), width, height and point count at 52, 56 and 60, the points from
  // 64, and the pixels right after them.
  fmt::fpg_walk(d.data(), d.size(), [&](int code, uint8_t *rec) {
    image img;
    img.code = code;
    img.w = int32_t(read_le32(rec + 52)), img.h = int32_t(read_le32(rec + 56));
    int np = int32_t(read_le32(rec + 60));
    img.description.assign(reinterpret_cast<const char *>(rec + 8), strnlen(reinterpret_cast<const char *>(rec + 8), 32));
    img.points = read_points(rec + 64, np);
    const uint8_t *px = rec + 64 + 4 * np;
    img.pixels.assign(px, px + size_t(img.w) * size_t(img.h));
    c.images.push_back(std::move(img));
  });
  return c;
}

collection read_pcx(const bytes &data) {
  if (!fmt::pcx_accepts(data.data(), data.size())) bad("not an 8-bit single-plane run-length PCX file");
  fmt::pcx_info p = fmt::pcx_parse(data.data());
  // The product is taken in 64 bits so that a large width times height cannot wrap before it is
  // compared with what the data could code.
  if (p.w < 1 || p.h < 1 || uint64_t(p.w) * uint64_t(p.h) > fmt::pcx_max_coded(data.size()))
    bad("PCX sizes do not fit its data");
  collection c;
  image img;
  img.w = p.w, img.h = p.h;
  img.pixels.resize(size_t(p.w) * size_t(p.h));
  size_t end = fmt::pcx_decode(data.data(), data.size(), p, img.pixels.data());
  // The 768 bytes from where decoding stopped become the palette, each 8-bit value divided by 4 to
  // 6 bits (255 becomes 63).
  if (data.size() - end >= c.pal.size()) {
    for (size_t i = 0; i < c.pal.size(); i++) c.pal[i] = data[end + i] / 4;
  } else {  // no 256-colour palette: a grey ramp
    // Colour i gets i/4 in each channel, so indices 0..3 are black and 252..255 are 63.
    for (int i = 0; i < 256; i++) c.pal[3 * i] = c.pal[3 * i + 1] = c.pal[3 * i + 2] = uint8_t(i / 4);
  }
  c.images.push_back(std::move(img));
  return c;
}

collection read_any(const bytes &d) {
  static const uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (d.size() >= 8 && std::memcmp(d.data(), png_sig, 8) == 0) return read_png(d);
  if (fmt::has_signature(d.data(), d.size(), fmt::sig_map)) return read_map(d);
  if (fmt::has_signature(d.data(), d.size(), fmt::sig_fpg)) return read_fpg(d);
  if (fmt::pcx_accepts(d.data(), d.size())) return read_pcx(d);
  bad("not a PNG, MAP, FPG or 8-bit PCX file");
}

bytes write_map(const image &img, const palette &pal) {
  check_size(img);
  // The buffer first holds the head and the points, and the pixels are appended after them: head,
  // 4 bytes per point, then w*h pixel bytes.
  bytes out(fmt::map_points + 4 * img.points.size());
  fmt::map_write_head(out.data(), img.w, img.h, pal.data(), int(img.points.size()));
  for (size_t i = 0; i < img.points.size(); i++) {
    write_le16(out.data() + fmt::map_points + 4 * i, uint16_t(img.points[i].x));
    write_le16(out.data() + fmt::map_points + 4 * i + 2, uint16_t(img.points[i].y));
  }
  out.insert(out.end(), img.pixels.begin(), img.pixels.end());
  return out;
}

bytes write_fpg(const collection &c) {
  // A zero-filled fixed head (signature, palette, default ranges) up to fpg_records, then one
  // record per image in the collection's order.
  bytes out(fmt::fpg_records, 0);
  std::memcpy(out.data(), fmt::sig_fpg.data(), fmt::sig_fpg.size());
  std::memcpy(out.data() + fmt::fpg_palette, c.pal.data(), c.pal.size());
  fmt::map_default_ranges(out.data() + fmt::fpg_ranges);
  for (const image &img : c.images) {
    check_size(img);
    if (img.code < 1 || img.code > 999) bad("graphic code " + std::to_string(img.code) + " is outside 1..999");
    // For example, 2 points and a 16x16 image give rec_header + 8 + 256 bytes.
    size_t len = fmt::rec_header + 4 * img.points.size() + img.pixels.size();
    size_t at = out.size();
    out.resize(at + len, 0);
    uint8_t *r = out.data() + at;
    write_le32(r, uint32_t(img.code));
    write_le32(r + 4, uint32_t(len));
    // At most 31 bytes go into the zero-filled field, so the description always ends with a NUL
    // inside the 32 bytes read_fpg reads.
    std::memcpy(r + 8, img.description.data(), std::min<size_t>(img.description.size(), 31));
    write_le32(r + 52, uint32_t(img.w));
    write_le32(r + 56, uint32_t(img.h));
    write_le32(r + 60, uint32_t(img.points.size()));
    for (size_t i = 0; i < img.points.size(); i++) {
      write_le16(r + 64 + 4 * i, uint16_t(img.points[i].x));
      write_le16(r + 66 + 4 * i, uint16_t(img.points[i].y));
    }
    std::memcpy(r + 64 + 4 * img.points.size(), img.pixels.data(), img.pixels.size());
  }
  return out;
}

bytes write_pcx(const image &img, const palette &pal) {
  check_size(img);
  // Sized for the worst case (header, two bytes per pixel, the marker byte and the palette), then
  // cut to the bytes actually used.
  bytes out(fmt::pcx_header + 2 * img.pixels.size() + 1 + pal.size());
  fmt::pcx_write_header(out.data(), img.w, img.h);
  size_t n = fmt::pcx_header + fmt::pcx_encode(img.pixels.data(), img.w, img.h, out.data() + fmt::pcx_header);
  // The marker byte 12, then the palette scaled from 6 to 8 bits by times 4, so 63 becomes 252.
  out[n++] = 12;
  for (uint8_t v : pal) out[n++] = uint8_t(v * 4);
  out.resize(n);
  return out;
}

// Picks by squared distance over indices 1..255 only, with the lower index winning ties, so colour
// 0 is never returned.
int nearest(const palette &pal, int r, int g, int b) {
  int best = 1, dist = 1 << 30;
  for (int c = 1; c < 256; c++) {
    int dr = pal[3 * c] - r, dg = pal[3 * c + 1] - g, db = pal[3 * c + 2] - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < dist) dist = d, best = c;
  }
  return best;
}

void remap(image &img, const palette &from, const palette &to) {
  if (from == to) return;
  // Entry 0 stays 0, so transparent pixels remain 0 while every other index maps to its nearest
  // colour in to.
  uint8_t table[256] = {0};
  for (int c = 1; c < 256; c++) table[c] = uint8_t(nearest(to, from[3 * c], from[3 * c + 1], from[3 * c + 2]));
  for (uint8_t &p : img.pixels) p = table[p];
}

}  // namespace res
