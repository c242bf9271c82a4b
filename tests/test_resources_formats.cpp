// PCX coding, FPG and MAP reading, and the PNG converter, against files made
// by ImageMagick and against each other (round trips).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "resources/formats.h"
#include "resources_env.h"
#include "tools/lib/resimage.h"

using namespace restest;

namespace {

res::bytes pcx_file(int w, int h, int bpl, const res::bytes &coded, bool palette = true) {
  res::bytes f(fmt::pcx_header + coded.size(), 0);
  f.reserve(f.size() + 769);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8, f[65] = 1;
  write_le16(&f[8], unsigned(w - 1));
  write_le16(&f[10], unsigned(h - 1));
  write_le16(&f[66], unsigned(bpl));
  std::copy(coded.begin(), coded.end(), f.begin() + fmt::pcx_header);
  if (palette) {
    f.push_back(12);
    for (int i = 0; i < 768; i++) f.push_back(uint8_t(i % 256));
  }
  return f;
}

res::bytes decode(const res::bytes &f) {
  fmt::pcx_info p = fmt::pcx_parse(f.data());
  res::bytes out(size_t(p.w) * size_t(p.h), 0xEE);
  fmt::pcx_decode(f.data(), f.size(), p, out.data());
  return out;
}

}  // namespace

TEST(ResourcesPcx, EncoderRunsMatchTheFormat) {
  const uint8_t px[] = {5, 5, 200};
  uint8_t out[6];
  ASSERT_EQ(fmt::pcx_encode(px, 3, 1, out), 4u);
  EXPECT_EQ(res::bytes(out, out + 4), (res::bytes{194, 5, 193, 200}));

  res::bytes line(70, 9), coded(140);
  ASSERT_EQ(fmt::pcx_encode(line.data(), 70, 1, coded.data()), 4u);
  EXPECT_EQ(res::bytes(coded.begin(), coded.begin() + 4), (res::bytes{255, 9, 199, 9}));

  // Runs never cross a line end: two lines of 2 equal pixels are two runs.
  res::bytes two(4, 1);
  ASSERT_EQ(fmt::pcx_encode(two.data(), 2, 2, coded.data()), 4u);
  EXPECT_EQ(res::bytes(coded.begin(), coded.begin() + 4), (res::bytes{194, 1, 194, 1}));
}

TEST(ResourcesPcx, DecoderCases) {
  struct pcx_case {
    const char *what;
    int w, h, bpl;
    res::bytes coded;
    res::bytes pixels;
  };
  const pcx_case cases[] = {
      {"padding byte of each line dropped", 3, 2, 4, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 4, 5, 6}},
      {"run ending at the line end loses the padding", 3, 2, 4, {196, 7, 195, 8, 0}, {7, 7, 7, 8, 8, 8}},
      {"run crossing a line end continues on the next line", 2, 2, 3, {197, 9}, {9, 9, 9, 9}},
      {"data ending early leaves zeros", 4, 2, 4, {1, 2, 3}, {1, 2, 3, 0, 0, 0, 0, 0}},
      {"run beyond the image is stored up to its end", 2, 1, 2, {255, 4}, {4, 4}},
      {"run crossing the end of the padded data", 3, 2, 4, {1, 2, 3, 0, 198, 5}, {1, 2, 3, 5, 5, 5}},
      {"count byte at the very end", 2, 1, 2, {1, 200}, {1, 0}},
      {"zero-length runs are skipped", 2, 1, 2, {192, 5, 6, 7}, {6, 7}},
      {"bytes per line below the width", 4, 2, 2, {1, 2, 3, 4}, {1, 2, 0, 0, 3, 4, 0, 0}},
  };
  for (const pcx_case &c : cases)
    EXPECT_EQ(decode(pcx_file(c.w, c.h, c.bpl, c.coded, false)), c.pixels) << c.what;
}

TEST(ResourcesPcx, PaletteFollowsTheLastRun) {
  res::bytes f = pcx_file(2, 1, 2, {3, 4});
  fmt::pcx_info p = fmt::pcx_parse(f.data());
  uint8_t px[2];
  size_t end = fmt::pcx_decode(f.data(), f.size(), p, px);
  EXPECT_EQ(end, fmt::pcx_header + 3) << "the byte 12 is read as a run beyond the image";
  EXPECT_EQ(f.size() - end, 768u);
  // A run that ends the image one pixel short of its count is the last one.
  f = pcx_file(3, 1, 3, {1, 2, 197, 3});
  p = fmt::pcx_parse(f.data());
  uint8_t px3[3];
  EXPECT_EQ(fmt::pcx_decode(f.data(), f.size(), p, px3), fmt::pcx_header + 4);
  EXPECT_EQ(res::bytes(px3, px3 + 3), (res::bytes{1, 2, 3}));
}

namespace {

// The plain reading of the coding, one pixel at a time: the pixel with index
// k of the coded lines goes to line k / L, column k % L, and is kept when the
// column is inside the width; the run that passes L x h pixels is the last.
// Returns the pixels and the offset after the last byte read.
std::pair<res::bytes, size_t> plain_decode(const res::bytes &f) {
  const fmt::pcx_info p = fmt::pcx_parse(f.data());
  const size_t w = size_t(std::max(p.w, 0)), h = size_t(std::max(p.h, 0)), line = size_t(p.line);
  res::bytes px(w * h, 0);
  const size_t total = line * h;
  size_t k = 0, pos = fmt::pcx_header;
  while (pos < f.size()) {
    size_t n = 1;
    uint8_t v = f[pos++];
    if (v >= 192) {
      if (pos == f.size()) break;
      n = v & 63u;
      v = f[pos++];
    }
    const bool last = k + n > total;
    for (size_t i = 0; i < n && k < total; i++, k++)
      if (k % line < w) px[k / line * w + k % line] = v;
    if (last) break;
  }
  return {px, pos};
}

}  // namespace

// Random coded data on small images: odd widths with padding, lines shorter
// than the width, runs of every length (zero included) across line ends and
// past the last line, data cut anywhere, with and without a palette after it.
TEST(ResourcesPcx, DecoderAgreesWithThePlainReading) {
  uint32_t seed = 2463534242u;
  auto next = [&seed](uint32_t n) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed % n;
  };
  for (int file = 0; file < 3000; file++) {
    const int w = 1 + int(next(9)), h = 1 + int(next(5));
    const int bpl = std::max(0, w + int(next(5)) - (next(4) == 0 ? 3 : 0));
    res::bytes coded;
    const size_t target = size_t(bpl) * size_t(h) + next(8);  // pixels to code, a few beyond the end
    for (size_t k = 0; k < target;) {
      const uint32_t kind = next(4);
      if (kind == 0) {  // a run, often across a line end
        const uint8_t n = uint8_t(next(64));
        coded.push_back(uint8_t(192 + n)), coded.push_back(uint8_t(next(256)));
        k += n;
      } else {
        coded.push_back(uint8_t(next(192)));
        k++;
      }
    }
    if (next(3) == 0) coded.resize(next(uint32_t(coded.size()) + 1));  // cut anywhere, a count byte included
    const res::bytes f = pcx_file(w, h, bpl, coded, next(2) == 0);
    const auto [want, want_end] = plain_decode(f);
    res::bytes got(want.size(), 0xEE);
    const size_t end = fmt::pcx_decode(f.data(), f.size(), fmt::pcx_parse(f.data()), got.data());
    ASSERT_EQ(got, want) << "file " << file << ": " << w << "x" << h << ", " << bpl << " bytes per line";
    ASSERT_EQ(end, want_end) << "file " << file;
  }
}

// Every 8-bit PCX that ImageMagick wrote decodes to the colours it reads back.
TEST(ResourcesPcx, ImageMagickFiles) {
  for (const char *name : {"im_odd33", "im_runs"}) {
    res::bytes pcx = res::read_file(data_dir() / (std::string(name) + ".pcx"));
    res::bytes rgb = res::read_file(data_dir() / (std::string(name) + ".rgb"));
    res::collection c = res::read_pcx(pcx);
    const res::image &img = c.images[0];
    ASSERT_EQ(size_t(img.w) * size_t(img.h) * 3, rgb.size()) << name;
    for (size_t i = 0; i < img.pixels.size(); i++)
      for (int k = 0; k < 3; k++)
        ASSERT_EQ(c.pal[3 * img.pixels[i] + size_t(k)], rgb[3 * i + size_t(k)] / 4) << name << " pixel " << i;
  }
  EXPECT_EQ(res::read_pcx(res::read_file(data_dir() / "im_odd33.pcx")).images[0].w, 33);
  res::bytes rgb24 = res::read_file(data_dir() / "im_rgb.pcx");
  EXPECT_FALSE(fmt::pcx_accepts(rgb24.data(), rgb24.size())) << "three planes are refused";
}

TEST(ResourcesFpg, WalkRegistersCodesUntilTheFirstBadRecord) {
  res::collection c;
  c.pal = ramp_palette();
  for (int code : {1, 3, 3, 4}) c.images.push_back(make_image(3, 2, code));
  c.images[2].pixels.assign(6, 42);  // the second code 3 replaces the first
  res::bytes f = res::write_fpg(c);
  // Renumber the fourth record 1000: it ends the walk, code 4 is not seen.
  size_t rec = fmt::fpg_records;
  for (int i = 0; i < 3; i++) rec += read_le32(&f[rec + 4]);
  write_le32(&f[rec], 1000);
  std::map<int, uint8_t> seen;
  fmt::fpg_walk(f.data(), f.size(), [&](int code, uint8_t *r) { seen[code] = r[64]; });
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[3], 42);
}

TEST(ResourcesFpg, RecordsThatLieAboutTheirSizeEndTheWalk) {
  res::collection c;
  c.images = {make_image(4, 4, 1), make_image(4, 4, 2)};
  const res::bytes good = res::write_fpg(c);
  const size_t second = fmt::fpg_records + read_le32(&good[fmt::fpg_records + 4]);
  struct lie {
    const char *what;
    size_t at;
    uint32_t value;
    size_t expect;
  };
  const lie lies[] = {
      {"height past the end", second + 56, 5, 1},
      {"points past the end", second + 60, 0x10000, 1},
      {"negative width", second + 52, uint32_t(-4), 1},
      {"length zero ends after the record", fmt::fpg_records + 4, 0, 1},
      {"length past the end", fmt::fpg_records + 4, 1u << 30, 1},
      {"huge sizes", fmt::fpg_records + 52, 1u << 20, 0},
  };
  for (const lie &l : lies) {
    res::bytes f = good;
    write_le32(&f[l.at], l.value);
    size_t n = 0;
    fmt::fpg_walk(f.data(), f.size(), [&](int, uint8_t *) { n++; });
    EXPECT_EQ(n, l.expect) << l.what;
  }
  // A length that ends inside the record's own pixels would let a record
  // hidden in them be registered, its header open to writes into the first.
  res::collection big;
  big.images = {make_image(8, 8, 1)};
  res::bytes f = res::write_fpg(big);
  uint8_t *px = &f[fmt::fpg_records + 64];
  std::fill(px, px + 64, 0);
  write_le32(px, 2);
  write_le32(px + 4, 64);
  write_le32(&f[fmt::fpg_records + 4], 64);
  std::vector<int> codes;
  fmt::fpg_walk(f.data(), f.size(), [&](int code, uint8_t *) { codes.push_back(code); });
  EXPECT_EQ(codes, std::vector<int>{1}) << "records never overlap";

  res::bytes cut(good.begin(), good.end() - 1);
  size_t n = 0;
  fmt::fpg_walk(cut.data(), cut.size(), [&](int, uint8_t *) { n++; });
  EXPECT_EQ(n, 1u) << "a truncated last record";
}

TEST(ResourcesMap, HeaderSizesAreCheckedAgainstTheFile) {
  res::image img = make_image(5, 3, 1, {{2, 1}});
  res::bytes f = res::write_map(img, ramp_palette());
  fmt::map_info m;
  ASSERT_TRUE(fmt::map_parse(f.data(), f.size(), &m));
  EXPECT_EQ(m.pixels, fmt::map_points + 4u);
  EXPECT_FALSE(fmt::map_parse(f.data(), f.size() - 1, &m)) << "one pixel short";
  write_le16(&f[fmt::map_npoints], 2);
  EXPECT_FALSE(fmt::map_parse(f.data(), f.size(), &m)) << "one point more than the file holds";
  res::bytes shorter(f.begin(), f.begin() + 1000);
  EXPECT_FALSE(fmt::map_parse(shorter.data(), shorter.size(), &m));
}

// PNG -> MAP / FPG / PCX -> PNG keeps pixels, palette, code and points.
TEST(ResourcesConvert, RoundTripsThroughEveryFormat) {
  res::palette pal = ramp_palette(5);
  res::image img = make_image(33, 7, 12, {{16, 3}, {-1, 200}});
  img.description = "hero";
  res::collection png = res::read_png(res::write_png(img, pal));
  ASSERT_EQ(png.images[0].pixels, img.pixels);
  EXPECT_EQ(png.pal, pal);
  EXPECT_EQ(png.images[0].code, 12);
  ASSERT_EQ(png.images[0].points.size(), 2u);
  EXPECT_EQ(png.images[0].points[1].x, -1);

  res::collection map = res::read_map(res::write_map(png.images[0], png.pal));
  EXPECT_EQ(map.images[0].pixels, img.pixels);
  EXPECT_EQ(map.pal, pal);
  EXPECT_EQ(map.images[0].points.size(), 2u);

  res::collection pcx = res::read_pcx(res::write_pcx(img, pal));
  EXPECT_EQ(pcx.images[0].pixels, img.pixels);
  EXPECT_EQ(pcx.pal, pal);

  res::collection many;
  many.pal = pal;
  many.images = {img, make_image(1, 1, 999), make_image(64, 2, 500)};
  res::collection fpg = res::read_fpg(res::write_fpg(many));
  ASSERT_EQ(fpg.images.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(fpg.images[i].code, many.images[i].code);
    EXPECT_EQ(fpg.images[i].pixels, many.images[i].pixels);
    EXPECT_EQ(fpg.images[i].points.size(), many.images[i].points.size());
  }
  EXPECT_EQ(fpg.images[0].description, "hero");
  res::collection back = res::read_png(res::write_png(fpg.images[2], fpg.pal));
  EXPECT_EQ(back.images[0].pixels, many.images[2].pixels);
}

TEST(ResourcesConvert, TrueColourPngGetsAPaletteOfItsColours) {
  // Made by ImageMagick: red, blue, red / red, red, transparent.
  res::collection c = res::read_png(res::read_file(data_dir() / "im_rgba.png"));
  const res::image &img = c.images[0];
  ASSERT_EQ(img.w, 3);
  EXPECT_EQ(img.pixels, (res::bytes{1, 2, 1, 1, 1, 0}));
  EXPECT_EQ(c.pal[3], 63);
  EXPECT_EQ(c.pal[6 + 2], 63);

  res::palette pal = ramp_palette(), other = ramp_palette(3);
  res::image moved = make_image(2, 2);
  moved.pixels = {0, 10, 10, 20};
  const res::bytes before = moved.pixels;
  res::remap(moved, other, pal);
  EXPECT_EQ(moved.pixels[0], 0) << "colour 0 stays 0 when remapped";
  for (size_t i = 1; i < 4; i++)
    EXPECT_EQ(pal[3 * moved.pixels[i]], other[3 * before[i]]) << "nearest colour keeps the red";
}
