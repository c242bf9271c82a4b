// The rasterisers' exact pixels over a large table of drawings: straight,
// clipped, scaled and rotated graphics of many shapes, every flag
// combination, angles round the circle (0, quarter and half turns, tiny and
// huge ones), tiny to huge sizes, positions in, across and beyond the edges
// of buffers and regions. Each drawing's buffer and box is reduced to a
// checksum and compared with the table in tests/data/sprite_raster_checksums.txt,
// which holds the checksums of the rasterisers as they were before their
// inner loops were rewritten for speed; a faster rasteriser must still give
// every pixel, no more and no fewer.
//
// MOX_WRITE_SPRITE_CHECKSUMS=1 rewrites the table from the current code
// (only when the drawing is meant to change).
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sprite_fixture.h"

namespace {

const std::string table_path = std::string(MOX_SOURCE_DIR) + "/tests/data/sprite_raster_checksums.txt";

struct Shape {
  int w, h, cx, cy;  // cx < 0: no control point
  int (*pixel)(int i, int j);
};

// Graphics from one pixel to wider than the buffers, with and without colour
// 0, with control points on the corners, inside and far outside.
const Shape shapes[] = {
    {1, 1, -1, -1, [](int, int) { return 5; }},
    {16, 16, -1, -1, [](int i, int j) { return 1 + (i + 16 * j) % 250; }},
    {32, 32, -1, -1,
     [](int i, int j) {
       const double dx = i - 15.5, dy = j - 15.5;
       return dx * dx + dy * dy >= 15.1 * 15.1 ? 0 : 1 + (7 * i + 13 * j + 29) % 255;
     }},
    {37, 23, 3, 20, [](int i, int j) { return (i * 7 + j * 3) % 5 == 0 ? 0 : 1 + (i * 29 + j * 71) % 255; }},
    {7, 1, -1, -1, [](int i, int) { return 10 + i; }},
    {1, 9, 0, 8, [](int, int j) { return j == 4 ? 0 : 20 + j; }},
    {300, 3, -1, -1, [](int i, int j) { return 1 + (i * 3 + j) % 200; }},
    {64, 48, 63, 47, [](int i, int j) { return (i ^ j) & 1 ? 0 : 1 + (i + j * 64) % 251; }},
    {20, 20, 40, 65531, [](int i, int j) { return 100 + (i + j) % 50; }},
    {2, 2, 1, 0, [](int i, int j) { return 30 + i + 2 * j; }},
    {5, 5, 0, 0, [](int, int) { return 0; }},
};
constexpr int n_shapes = int(std::size(shapes));

const int angles[] = {0,      0,      1,         -1,       90000,  180000, 270000,     -90000,  45000,
                      30000,  12345,  359999,    360000,   735000, 100,    89999,      90001,   179999,
                      180001, 269999, 2000000000, INT_MIN, 225000, 7777,   -123456789, 315000,  60000};
const int sizes[] = {100, 100, 100, 150, 150, 50, 1, 2, 3, 33, 99, 101, 200, 250, 1000, 0, -100, -150, 5000, 100000};
const int buffers[][2] = {{96, 64}, {96, 64}, {96, 64}, {96, 64}, {320, 200}, {1, 1}, {3, 50}, {61, 7}};

struct Case {
  int shape, angle, size, flags, an, al, x, y, reg;
  region_t rect;  // region 5 when reg = 5
};

uint32_t next_random(uint32_t *s) {
  *s ^= *s << 13, *s ^= *s >> 17, *s ^= *s << 5;
  return *s;
}

// The table of drawings, the same on every run.
std::vector<Case> make_cases() {
  std::vector<Case> cases;
  uint32_t s = 2463534242u;
  auto pick = [&](int n) { return int(next_random(&s) % uint32_t(n)); };
  for (int n = 0; n < 8000; n++) {
    Case c{};
    c.shape = pick(n_shapes);
    c.angle = angles[pick(int(std::size(angles)))];
    c.size = sizes[pick(int(std::size(sizes)))];
    c.flags = pick(8) | (pick(8) == 0 ? 8 << pick(20) : 0);
    const auto &b = buffers[pick(int(std::size(buffers)))];
    c.an = b[0], c.al = b[1];
    if (n % 4 == 0) {  // the rotated and scaled sprites of a game: a round graphic at size 150
      c.shape = 2, c.size = 150, c.angle = pick(360000) + 1, c.flags = pick(8);
      c.an = 96, c.al = 64;
    }
    const Shape &g = shapes[c.shape];
    const int reach = int(std::min<int64_t>(int64_t(std::max(g.w, g.h)) * std::abs(int64_t(c.size)) / 100 + 2, 400));
    switch (pick(4)) {
      case 0:  // anywhere around the buffer
        c.x = pick(c.an + reach + 1) - reach / 2, c.y = pick(c.al + reach + 1) - reach / 2;
        break;
      case 1:  // close to an edge
        c.x = (pick(2) ? 0 : c.an) + pick(2 * reach + 1) - reach, c.y = pick(c.al);
        break;
      case 2:
        c.x = pick(c.an), c.y = (pick(2) ? 0 : c.al) + pick(2 * reach + 1) - reach;
        break;
      default:  // inside
        c.x = pick(c.an), c.y = pick(c.al);
    }
    if (pick(25) == 0) c.x += pick(2) ? 100000 : -100000;
    c.reg = -1;
    if (pick(4) == 0) {
      c.reg = 5;
      const int x0 = pick(c.an + 20) - 10, y0 = pick(c.al + 20) - 10;
      c.rect = {x0, x0 + pick(c.an + 10) - 1, y0, y0 + pick(c.al + 10) - 1};
    }
    cases.push_back(c);
  }
  return cases;
}

std::string describe(const Case &c) {
  std::ostringstream o;
  o << "shape " << c.shape << " angle " << c.angle << " size " << c.size << " flags " << c.flags << " buffer "
    << c.an << "x" << c.al << " at (" << c.x << ", " << c.y << ")";
  if (c.reg == 5) o << " region x " << c.rect.x0 << ".." << c.rect.x1 << " y " << c.rect.y0 << ".." << c.rect.y1;
  return o.str();
}

void fnv(uint32_t *h, const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; i++) *h = (*h ^ p[i]) * 16777619u;
}

// A mixing table whose every entry is distinct enough to show which source
// met which destination; row 0 is the identity, as in the real table.
std::vector<uint8_t> test_mix() {
  std::vector<uint8_t> t(65536);
  for (int s = 0; s < 256; s++)
    for (int d = 0; d < 256; d++) t[s * 256 + d] = uint8_t(s == 0 ? d : (s * 31 + d * 17 + 7) & 255);
  return t;
}

std::vector<uint32_t> read_table() {
  std::vector<uint32_t> t;
  std::ifstream f(table_path);
  std::string word;
  while (f >> word) t.push_back(uint32_t(std::stoul(word, nullptr, 16)));
  return t;
}

}  // namespace

TEST(SpritesExact, EveryDrawingMatchesTheTable) {
  spr::Screen s;
  for (int k = 0; k < n_shapes; k++) {
    const Shape &g = shapes[k];
    s.add(k + 1, g.w, g.h, g.pixel, g.cx, g.cy);
  }
  std::vector<uint8_t> mix = test_mix();
  uint8_t *const old_ghost = gfx_ghost;
  const region_t old_region = gfx_region[5];
  gfx_ghost = mix.data();

  const std::vector<Case> cases = make_cases();
  const bool write = std::getenv("MOX_WRITE_SPRITE_CHECKSUMS") != nullptr;
  const std::vector<uint32_t> want = write ? std::vector<uint32_t>() : read_table();
  if (!write) {
    ASSERT_EQ(want.size(), cases.size()) << "no checksum table at " << table_path;
  }
  std::vector<uint32_t> got;
  int failures = 0;
  constexpr int guard = 1 << 16;
  std::vector<uint8_t> bytes;
  for (size_t n = 0; n < cases.size(); n++) {
    const Case &c = cases[n];
    bytes.assign(size_t(c.an) * size_t(c.al) + 2 * guard, 0xEE);
    uint8_t *buf = bytes.data() + guard;
    for (int i = 0; i < c.an * c.al; i++) buf[i] = uint8_t(i * 13 + 5);
    const std::vector<uint8_t> before(buf, buf + size_t(c.an) * size_t(c.al));
    if (c.reg == 5) gfx_region[5] = c.rect;
    gfx_drawn_x0 = gfx_drawn_y0 = gfx_drawn_x1 = gfx_drawn_y1 = 12345;
    put_sprite(0, c.shape + 1, c.x, c.y, c.angle, c.size, c.flags, c.reg, buf, c.an, c.al);
    // Nothing outside the buffer, nothing outside the clip rectangle.
    bool guards = true;
    for (int i = 0; i < guard; i++) guards &= bytes[size_t(i)] == 0xEE && bytes[bytes.size() - 1 - size_t(i)] == 0xEE;
    int x0 = 0, y0 = 0, x1 = c.an, y1 = c.al;
    if (c.reg == 5)
      x0 = std::max(c.rect.x0, 0), x1 = std::min(c.rect.x1, c.an), y0 = std::max(c.rect.y0, 0),
      y1 = std::min(c.rect.y1, c.al);
    int outside = 0;
    for (int y = 0; y < c.al; y++)
      for (int x = 0; x < c.an; x++)
        if ((x < x0 || x >= x1 || y < y0 || y >= y1) && buf[y * c.an + x] != before[size_t(y * c.an + x)]) outside++;
    EXPECT_TRUE(guards) << "case " << n << ": " << describe(c);
    EXPECT_EQ(outside, 0) << "case " << n << ": " << describe(c);
    uint32_t h = 2166136261u;
    fnv(&h, buf, size_t(c.an) * size_t(c.al));
    const int32_t box[4] = {gfx_drawn_x0, gfx_drawn_y0, gfx_drawn_x1, gfx_drawn_y1};
    uint8_t box_bytes[16];  // little-endian, as the table was made
    for (int k = 0; k < 4; k++) write_le32(box_bytes + 4 * k, uint32_t(box[k]));
    fnv(&h, box_bytes, sizeof box_bytes);
    got.push_back(h);
    if (!write && h != want[n] && ++failures <= 20)
      ADD_FAILURE() << "case " << n << ": " << describe(c) << ": checksum " << std::hex << h << ", table " << want[n];
    // The uncut polygon fill (the collision masks' walk) paints what the
    // opaque drawing paints when the whole polygon lies in the buffer.
    if (c.angle != 0 && c.reg < 0 && (c.flags & 4) == 0 && box[0] >= 0 && box[1] >= 0 && box[2] < c.an &&
        box[3] < c.al) {
      int bx = c.x, by = c.y, bw = shapes[c.shape].w, bh = shapes[c.shape].h, cx, cy;
      grf_centre(res_graphic_slots[0].grf[c.shape + 1], &cx, &cy);
      rotated_box(&bx, &by, &bw, &bh, cx, cy, c.angle, c.size, c.flags);
      std::vector<uint8_t> filled(before);
      uint8_t *const old_buffer = gfx_frame_buffer;
      const int old_an = gfx_screen_width, old_al = gfx_screen_height;
      gfx_frame_buffer = filled.data(), gfx_screen_width = c.an, gfx_screen_height = c.al;
      gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = c.an, gfx_clipy1 = c.al;
      fill_sprite_polygon(grf_pixels(res_graphic_slots[0].grf[c.shape + 1]), shapes[c.shape].w, shapes[c.shape].h,
                          c.flags);
      gfx_frame_buffer = old_buffer, gfx_screen_width = old_an, gfx_screen_height = old_al;
      EXPECT_TRUE(std::equal(filled.begin(), filled.end(), buf)) << "case " << n << ": " << describe(c);
    }
  }
  EXPECT_EQ(failures, 0);
  gfx_ghost = old_ghost;
  gfx_region[5] = old_region;
  if (write) {
    std::ofstream f(table_path);
    for (size_t n = 0; n < got.size(); n++) {
      char word[16];
      std::snprintf(word, sizeof word, "%08" PRIx32 "%c", got[n], n % 8 == 7 ? '\n' : ' ');
      f << word;
    }
  }
}
