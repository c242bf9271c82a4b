// The sprite rasteriser: placement, mirrors, scaling, rotation, clipping
// (to the buffer and to the regions define_region sets), transparency,
// direction tables and hostile values.
#include <algorithm>
#include <climits>
#include <tuple>

#include "graphics/sprite_internal.h"
#include "tests/sprite_fixture.h"

namespace {

using spr::call;

// Pixel (i, j) of the 16 x 16 test graphic: unique per position, never 0.
int tile(int i, int j) { return 1 + (i + 16 * j) % 250; }

// A buffer with guard bytes on both sides, drawn through put_sprite.
struct Guarded {
  static constexpr int guard = 4096;
  int an, al;
  std::vector<uint8_t> bytes;
  Guarded(int an_, int al_) : an(an_), al(al_), bytes(size_t(an_) * al_ + 2 * guard, 0xEE) {
    std::fill(bytes.begin() + guard, bytes.end() - guard, 0);
  }
  uint8_t *buf() { return bytes.data() + guard; }
  uint8_t at(int x, int y) { return buf()[y * an + x]; }
  bool guards_intact() const {
    for (int i = 0; i < guard; i++)
      if (bytes[i] != 0xEE || bytes[bytes.size() - 1 - i] != 0xEE) return false;
    return true;
  }
  void put(int graph, int x, int y, int angle, int size, int flags, int region = -1) {
    put_sprite(0, graph, x, y, angle, size, flags, region, buf(), an, al);
  }
};

TEST(SpritesRaster, CornerAndMirrorPlacement) {
  spr::Screen s;
  s.add(1, 16, 16, tile);
  // flags, expected left, top, and the graphic pixel shown at (left + i, top + j)
  const std::tuple<int, int, int, std::function<int(int, int)>> cases[] = {
      {0, 92, 92, [](int i, int j) { return tile(i, j); }},
      {1, 93, 92, [](int i, int j) { return tile(15 - i, j); }},
      {2, 92, 93, [](int i, int j) { return tile(i, 15 - j); }},
      {3, 93, 93, [](int i, int j) { return tile(15 - i, 15 - j); }},
  };
  for (auto &[flags, left, top, want] : cases) {
    Guarded b(320, 200);
    b.put(1, 100, 100, 0, 100, flags);
    EXPECT_EQ(gfx_drawn_x0, left);
    EXPECT_EQ(gfx_drawn_y0, top);
    EXPECT_EQ(gfx_drawn_x1, left + 15);
    EXPECT_EQ(gfx_drawn_y1, top + 15);
    int wrong = 0;
    for (int j = 0; j < 16; j++)
      for (int i = 0; i < 16; i++) wrong += b.at(left + i, top + j) != want(i, j);
    EXPECT_EQ(wrong, 0) << "flags " << flags;
    EXPECT_EQ(b.at(left - 1, top), 0);
    EXPECT_EQ(b.at(left + 16, top + 15), 0);
  }
}

TEST(SpritesRaster, ControlPointIsTheCentre) {
  spr::Screen s;
  s.add(2, 16, 16, tile, 3, 5);
  Guarded b(320, 200);
  b.put(2, 50, 60, 0, 100, 0);
  EXPECT_EQ(b.at(47, 55), tile(0, 0));
  b.put(2, 50, 60, 0, 100, 1);  // mirrored: left = 50 - (16 - 3 - 1)
  EXPECT_EQ(gfx_drawn_x0, 38);
}

TEST(SpritesRaster, ScaledHalfAndDegenerateSizes) {
  spr::Screen s;
  s.add(1, 16, 16, tile);
  Guarded b(320, 200);
  b.put(1, 100, 100, 0, 50, 0);
  EXPECT_EQ(gfx_drawn_x0, 96);
  EXPECT_EQ(gfx_drawn_y0, 96);
  EXPECT_EQ(gfx_drawn_x1, 103);
  EXPECT_EQ(gfx_drawn_y1, 103);
  int wrong = 0, drawn = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) drawn += b.at(x, y) != 0;
  for (int j = 0; j < 8; j++)
    for (int i = 0; i < 8; i++) wrong += b.at(96 + i, 96 + j) != tile(2 * i, 2 * j);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(drawn, 64);
  // mirrored scaling samples from the far edge: u starts at 16 * 256 - 1
  b.put(1, 100, 100, 0, 50, 1);
  EXPECT_EQ(b.at(gfx_drawn_x0, 96), tile(15, 0));
  for (int size : {0, -50, 1}) {
    Guarded z(320, 200);
    z.put(1, 100, 100, 0, size, 0);
    EXPECT_LT(gfx_drawn_x1, gfx_drawn_x0) << size;
    EXPECT_TRUE(z.guards_intact());
  }
}

TEST(SpritesRaster, ClippedToTheRegionAndTheBuffer) {
  spr::Screen s;
  s.add(1, 16, 16, tile);
  gfx_region[3] = {95, 200, 0, 98};
  Guarded b(320, 200);
  b.put(1, 100, 100, 0, 100, 0, 3);
  EXPECT_EQ(b.at(94, 92), 0);
  EXPECT_EQ(b.at(95, 92), tile(3, 0));
  EXPECT_EQ(b.at(95, 97), tile(3, 5));
  EXPECT_EQ(b.at(95, 98), 0);
  // the same through a process: the stored box is clipped to the region
  spr::place(vm_main_id, 1, 100, 100);
  vm_mem[vm_main_id + pr::region_no] = 3;
  draw_process_sprite(vm_main_id, 0);
  const game_word *box = vm_mem + vm_main_id + pr::drawn_box;
  EXPECT_EQ(box[0], 95);
  EXPECT_EQ(box[1], 92);
  EXPECT_EQ(box[2], 107);
  EXPECT_EQ(box[3], 98);  // the exclusive bound: one row more is marked
  gfx_region[3] = {0, gfx_screen_width, 0, gfx_screen_height};
}

TEST(SpritesRaster, RotationByNinetyTurnsTheTopEdgeLeft) {
  spr::Screen s;
  s.add(1, 16, 16, [](int, int j) { return j == 0 ? 7 : 1; });
  Guarded b(320, 200);
  b.put(1, 100, 100, 90000, 100, 0);
  // corners: A(-8,-8) goes to (-8, 8): the top edge runs down the left side
  EXPECT_EQ(gfx_drawn_x0, 92);
  EXPECT_EQ(gfx_drawn_x1, 107);
  int left7 = 0, other7 = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (b.at(x, y) == 7) (x == gfx_drawn_x0 ? left7 : other7)++;
  EXPECT_GE(left7, 14);
  EXPECT_EQ(other7, 0);
  // a half turn through a negative size equals the angle of 180 degrees
  Guarded c(320, 200), d(320, 200);
  c.put(1, 100, 100, 1, -100, 0);
  d.put(1, 100, 100, 180001, 100, 0);
  EXPECT_EQ(c.bytes, d.bytes);
}

TEST(SpritesRaster, TransparencyLeavesTheBackgroundUnderColourZero) {
  spr::Screen s;
  s.add(1, 16, 16, [](int i, int) { return i < 8 ? 0 : 40; });
  const uint8_t mixed = gfx_ghost[40 * 256 + 9];
  ASSERT_NE(mixed, 9);
  for (int angle : {0, 45000}) {
    Guarded b(320, 200);
    std::fill(b.buf(), b.buf() + 320 * 200, 9);
    b.put(1, 100, 100, angle, 100, 4);
    const long n_mixed = std::count(b.buf(), b.buf() + 320 * 200, mixed);
    EXPECT_EQ(std::count(b.buf(), b.buf() + 320 * 200, 9) + n_mixed, 320 * 200) << angle;
    EXPECT_GT(n_mixed, 100) << angle;
    if (angle == 0) {
      EXPECT_EQ(n_mixed, 8 * 16);
    }
  }
  Guarded b(320, 200);
  std::fill(b.buf(), b.buf() + 320 * 200, 9);
  b.put(1, 200, 100, 0, 100, 0);  // opaque: colour 0 is skipped too
  EXPECT_EQ(b.at(193, 100), 9);
  EXPECT_EQ(b.at(204, 100), 40);
}

TEST(SpritesRaster, DirectionTableChoosesTheGraphic) {
  spr::Screen s(0, ".global dirs[9] = 8, 11, 12, 13, 14, 15, 16, 17, -18\n.global bad[2] = 0, 11\n");
  for (int c = 11; c <= 18; c++) s.add(c, 4, 4, [c](int, int) { return c; });
  const int dirs = s.addr("dirs");
  // angle -> graph chosen, flags bit 0, angle left in the process
  const std::tuple<int, int, int, int> cases[] = {
      {0, 11, 0, 0},          {22499, 11, 0, 22499},    {22500, 12, 0, 22500},  {359999, 11, 0, 359999},
      {-45000, 18, 1, 315000}, {720000 + 45000, 12, 0, 45000}, {315000, 18, 1, 315000},
  };
  for (auto &[angle, graph, mirrored, norm] : cases) {
    spr::place(vm_main_id, 1, 50, 50, 0, 1, 100, angle);
    vm_mem[vm_main_id + pr::graph_table] = dirs;
    draw_process_sprite(vm_main_id, 0);
    EXPECT_EQ(vm_mem[vm_main_id + pr::graph], graph) << angle;
    EXPECT_EQ(vm_mem[vm_main_id + pr::flags] & 1, mirrored) << angle;
    EXPECT_EQ(vm_mem[vm_main_id + pr::angle], norm) << angle;
    EXPECT_EQ(s.at(50, 50), graph) << angle;  // drawn unrotated
  }
  s.clear(0);
  for (int table : {s.addr("bad"), vm_mem_words + 5}) {
    spr::place(vm_main_id, 11, 50, 50);
    vm_mem[vm_main_id + pr::graph_table] = table;
    draw_process_sprite(vm_main_id, 0);
    EXPECT_EQ(s.count(0), gfx_screen_width * gfx_screen_height);
  }
}

TEST(SpritesRaster, HostileValuesDrawSafely) {
  spr::Screen s;
  s.add(1, 16, 16, tile);
  s.add(2, 1, 1, [](int, int) { return 5; });
  s.add(3, 300, 3, tile);
  const int big = INT_MAX, small = INT_MIN;
  // graph, x, y, angle, size, flags
  const int cases[][6] = {
      {1, big, big, 0, 100, 0},        {1, small, small, 0, 100, 3},   {1, 100, 100, 0, big, 0},
      {1, 100, 100, 0, small, 1},      {1, 100, 100, big, big, 0},     {1, 100, 100, small, small, 7},
      {1, big, 0, 45000, 100, 0},      {1, 160, 100, 1000, 100000, 4}, {2, 100, 100, 33000, 100, 0},
      {2, 100, 100, 0, 10000000, 2},   {3, 160, 100, 1, 1000, 0},      {1, 160, 100, 359999, 2000000000, 0},
      {3, -100000, 100, 0, 150, 1},    {1, 160, 100, 123456, 1, 0},    {1, 0, 0, 90000, 3, 3},
  };
  for (auto &c : cases) {
    Guarded b(320, 200);
    b.put(c[0], c[1], c[2], c[3], c[4], c[5]);
    EXPECT_TRUE(b.guards_intact()) << c[0] << " " << c[1] << " " << c[3] << " " << c[4];
    spr::place(vm_main_id, c[0], c[1], c[2], 0, c[5], c[4], c[3]);
    draw_process_sprite(vm_main_id, 0);  // into the frame buffer: must not crash
  }
  // a huge sprite fills the screen in whole
  Guarded b(320, 200);
  b.put(2, 0, 0, 0, 100000, 0);
  EXPECT_EQ(std::count(b.buf(), b.buf() + 320 * 200, 5), 320 * 200);
}

TEST(SpritesRaster, BadCodesAreSkippedByTheProcessPainter) {
  spr::Screen s;
  s.add(1, 16, 16, tile);
  for (auto [file, graph] : {std::pair{-1, 1}, {64, 1}, {65, 1}, {0, 0}, {0, 2000}, {0, 5}, {7, 1}}) {
    spr::place(vm_main_id, graph, 100, 100);
    vm_mem[vm_main_id + pr::file] = file;
    vm_mem[vm_main_id + pr::drawn_box + 2] = -1;
    draw_process_sprite(vm_main_id, 0);
    EXPECT_EQ(vm_mem[vm_main_id + pr::drawn_box + 2], -1);
  }
  EXPECT_EQ(s.count(0), gfx_screen_width * gfx_screen_height);
}

TEST(SpritesRaster, ExtentsMatchTheDrawing) {
  spr::Screen s;
  s.add(1, 16, 16, tile);
  int x = 100, y = 100, w = 16, h = 16;
  scaled_box(&x, &y, &w, &h, 8, 8, 50, 0);
  EXPECT_EQ(std::tie(x, y, w, h), std::make_tuple(96, 96, 103, 103));
  x = 100, y = 100, w = 16, h = 16;
  scaled_box(&x, &y, &w, &h, 8, 8, 0, 0);
  EXPECT_EQ(std::tie(x, y, w, h), std::make_tuple(100, 100, 100, 100));
  x = 100, y = 100, w = 16, h = 16;
  rotated_box(&x, &y, &w, &h, 8, 8, 30000, 150, 1);
  Guarded b(320, 200);
  b.put(1, 100, 100, 30000, 150, 1);
  EXPECT_EQ(std::tie(x, y, w, h), std::tie(gfx_drawn_x0, gfx_drawn_y0, gfx_drawn_x1, gfx_drawn_y1));
  // the opaque polygon fill paints the same pixels as the drawing
  Guarded c(320, 200);
  uint8_t *old = gfx_frame_buffer;
  const int an = gfx_screen_width, al = gfx_screen_height;
  gfx_frame_buffer = c.buf(), gfx_screen_width = 320, gfx_screen_height = 200;
  gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = 320, gfx_clipy1 = 200;
  fill_sprite_polygon(grf_pixels(res_graphic_slots[0].grf[1]), 16, 16, 1);
  gfx_frame_buffer = old, gfx_screen_width = an, gfx_screen_height = al;
  EXPECT_EQ(c.bytes, b.bytes);
}

}  // namespace

// Ghost rows are mixed 16 pixels at a time with a pixel loop for the rest:
// every pixel of a wide graphic, straight, mirrored and cut by the left
// edge, must be gfx_ghost[source][destination] of the pixel that was there.
TEST(SpritesRaster, GhostRowsMixEveryPixelOfWideGraphics) {
  spr::Screen s;
  const int w = 37, h = 3;
  auto src = [](int i, int j) { return (i * 7 + j * 3) % 5 == 0 ? 0 : 1 + (i * 29 + j * 71) % 255; };
  s.add(1, w, h, src, 0, 0);
  for (auto [x, flags] : {std::pair{50, 4}, {50, 5}, {-3, 4}, {10, 5}}) {
    Guarded b(320, 200);
    for (int i = 0; i < 320 * 200; i++) b.buf()[i] = uint8_t(i * 13 + 5);
    const std::vector<uint8_t> before(b.buf(), b.buf() + 320 * 200);
    const int left = flags & 1 ? x - (w - 1) : x;
    b.put(1, x, 10, 0, 100, flags);
    for (int j = 0; j < h; j++)
      for (int c = std::max(left, 0); c < left + w; c++) {
        const int i = flags & 1 ? w - 1 - (c - left) : c - left;
        const uint8_t d = before[(10 + j) * 320 + c];
        ASSERT_EQ(b.at(c, 10 + j), gfx_ghost[src(i, j) * 256 + d]) << x << " " << flags << " " << c << "," << j;
      }
    EXPECT_EQ(b.at(std::max(left, 0) + w, 10), before[10 * 320 + std::max(left, 0) + w]);
    EXPECT_TRUE(b.guards_intact());
  }
}

// The rotated spans' per-pixel steps: the quotient without a division must
// equal the truncated division for every span width of the reciprocal table
// and every numerator around the multiples of the width, up to the largest
// magnitude taken (and past it, where the division is used).
TEST(SpritesRaster, SpanStepQuotientsAreExact) {
  int wrong = 0;
  uint32_t seed = 2463534242u;
  auto check = [&](int64_t a, int64_t d) {
    if (span_quotient(a, d) != a / d && ++wrong <= 10) ADD_FAILURE() << a << " / " << d << " gave " << span_quotient(a, d);
  };
  for (int64_t d = 1; d <= span_reciprocal_count; d++) {
    const int64_t top = (int64_t(1) << 32) / d + 1;
    for (int64_t k : {int64_t(0), int64_t(1), int64_t(2), int64_t(65535), top / 3, top - 2, top - 1, top, top + 1})
      for (int64_t e = -1; e <= 1; e++)
        for (int64_t sign : {1, -1}) check(sign * (k * d + e), d);
    for (int64_t a : {(int64_t(1) << 32) - 1, int64_t(1) << 32, int64_t(INT32_MAX), int64_t(INT32_MIN), INT64_MAX, INT64_MIN + 1})
      check(a, d);
    for (int n = 0; n < 64; n++) {
      seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
      check(int64_t(seed) - int64_t(1u << 31) * (n & 1), d);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Regions, DefineRegionClampsAndRefuses) {
  spr::Screen s;
  EXPECT_EQ(call(builtin_define_region, {1, -10, -10, 50, 50}), 1);
  EXPECT_EQ(gfx_region[1].x0, 0);
  EXPECT_EQ(gfx_region[1].x1, 40);
  EXPECT_EQ(gfx_region[1].y0, 0);
  EXPECT_EQ(gfx_region[1].y1, 40);
  EXPECT_EQ(call(builtin_define_region, {2, 300, 190, 100, 100}), 1);
  EXPECT_EQ(gfx_region[2].x1, 320);
  EXPECT_EQ(gfx_region[2].y1, 200);
  EXPECT_EQ(call(builtin_define_region, {4, 10, 10, 0, 0}), 1);  // empty: clips everything
  s.add(1, 4, 4, [](int, int) { return 9; });
  put_sprite(0, 1, 11, 11, 0, 100, 0, 4, gfx_frame_buffer, gfx_screen_width, gfx_screen_height);
  EXPECT_EQ(s.count(9), 0);
  vm_ignore_errors = 1;
  const region_t before = gfx_region[1];
  EXPECT_EQ(call(builtin_define_region, {1, 400, 0, 10, 10}), 1);  // error 120: first argument
  EXPECT_EQ(call(builtin_define_region, {32, 0, 0, 10, 10}), 0);   // error 108
  EXPECT_EQ(std::memcmp(&gfx_region[1], &before, sizeof before), 0);
  vm_ignore_errors = 0;
  init_regions();
}
