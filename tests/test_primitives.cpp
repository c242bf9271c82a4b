// Primitive drawings and the pen (lines, boxes, ellipses, opacity), the put
// family, pixels, screen and block copies, text made into a map, and the
// errors of these built-ins as the game sees them.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/wide_arithmetic.h"
#include "tests/sprite_fixture.h"

namespace {

using spr::call;

using points = std::set<std::pair<int, int>>;

// The pixels of colour c in the frame buffer.
points pixels_of(int c) {
  points p;
  for (int y = 0; y < gfx_screen_height; y++)
    for (int x = 0; x < gfx_screen_width; x++)
      if (gfx_frame_buffer[y * gfx_screen_width + x] == c) p.insert({x, y});
  return p;
}

// The screen clip and an opaque pen of colour 9 on a cleared frame buffer.
void pen_on_clear_screen() {
  std::memset(gfx_frame_buffer, 0, size_t(gfx_screen_width) * size_t(gfx_screen_height));
  gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = gfx_screen_width, gfx_clipy1 = gfx_screen_height;
  set_pen(9, 15);
}

// Bresenham as a plain loop over every step, plotting what lies on the screen.
points reference_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  points p;
  auto plot = [&](int64_t x, int64_t y) {
    if (x >= 0 && x < gfx_screen_width && y >= 0 && y < gfx_screen_height) p.insert({int(x), int(y)});
  };
  plot(x0, y0);
  const int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  const bool ymaj = dx < dy;
  const int64_t M = ymaj ? dy : dx, m = ymaj ? dx : dy;
  int64_t e = 2 * m - M, x = x0, y = y0;
  for (int64_t k = 0; k < M; k++) {
    if (e > 0) {
      ymaj ? x += sx : y += sy;
      e += 2 * m - 2 * M;
    } else {
      e += 2 * m;
    }
    ymaj ? y += sy : x += sx;
    plot(x, y);
  }
  return p;
}

// Rows of a picture: '#' where colour 9 is, from (x0, y0).
std::vector<std::string> picture(int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; y++) {
    std::string r;
    for (int x = x0; x < x0 + w; x++) r += gfx_frame_buffer[y * gfx_screen_width + x] == 9 ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

TEST(Primitives, LinesInEveryOctantAndClipped) {
  spr::Screen s;
  pen_on_clear_screen();
  pen_line(0, 0, 3, 1);
  EXPECT_EQ(pixels_of(9), (points{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
  // the eight octants, steep and shallow, and lines reaching far off the screen
  const std::tuple<int, int, int, int> lines[] = {
      {100, 100, 130, 111}, {100, 100, 111, 130}, {100, 100, 89, 130}, {100, 100, 70, 111},
      {100, 100, 70, 89},   {100, 100, 89, 70},   {100, 100, 111, 70}, {100, 100, 130, 89},
      {100, 100, 140, 140}, {100, 100, 60, 140},  {5, 5, 5, 5},        {-900, -300, 1200, 700},
      {2000, -50, -1700, 260}, {-40, 2500, 300, -900}, {319, -4000, 0, 4000}, {-77, 150, 2900, 150},
  };
  for (auto [x0, y0, x1, y1] : lines) {
    pen_on_clear_screen();
    pen_line(x0, y0, x1, y1);
    EXPECT_EQ(pixels_of(9), reference_line(x0, y0, x1, y1)) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
  // ends at the far limits of the coordinates cost only what shows
  pen_on_clear_screen();
  const auto t0 = std::chrono::steady_clock::now();
  pen_line(-1000000000, -1000000000, 1000000000, 1000000000);
  pen_line(INT32_MIN, 7, INT32_MAX, 7);
  pen_line(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  for (int i = 0; i < 200; i++) EXPECT_EQ(s.at(i, i), 9);
  for (int x = 0; x < 320; x++) EXPECT_EQ(s.at(x, 7), 9);
}

TEST(Primitives, BoxesAndEllipsesPixelExact) {
  spr::Screen s;
  // kind (2 box, 3 filled box, 4 ellipse, 5 filled ellipse), x0, y0, x1, y1 -> picture of the box
  const std::tuple<int, int, int, int, int, std::vector<std::string>> cases[] = {
      {2, 10, 10, 14, 13, {"#####", "#...#", "#...#", "#####"}},
      {3, 14, 13, 10, 10, {"#####", "#####", "#####", "#####"}},
      {2, 10, 10, 10, 12, {"#", "#", "#"}},
      {5, 10, 10, 10, 10, {"#"}},
      {5, 10, 10, 11, 11, {"##", "##"}},
      {5, 10, 10, 12, 12, {".#.", "###", ".#."}},
      {4, 10, 10, 12, 12, {".#.", "#.#", ".#."}},
      {5, 10, 10, 13, 13, {".##.", "####", "####", ".##."}},
      {5, 10, 10, 14, 14, {".###.", "#####", "#####", "#####", ".###."}},
      {4, 10, 10, 14, 14, {".###.", "#...#", "#...#", "#...#", ".###."}},
      {4, 10, 10, 20, 16,
       {"..#######..", ".#.......#.", "#.........#", "#.........#", "#.........#", ".#.......#.", "..#######.."}},
  };
  for (auto &[kind, x0, y0, x1, y1, want] : cases) {
    pen_on_clear_screen();
    std::memset(gfx_background_buffer, 0, size_t(gfx_screen_width) * size_t(gfx_screen_height));
    call(builtin_delete_draw, {-1});
    EXPECT_EQ(call(builtin_draw, {kind, 9, 15, 0, x0, y0, x1, y1}), 1);
    s.frames(1);
    const int w = int(want[0].size()), h = int(want.size());
    EXPECT_EQ(picture(10, 10, w, h), want) << "kind " << kind << " to " << x1 << "," << y1;
    int inked = 0;
    for (auto &r : want) inked += int(std::count(r.begin(), r.end(), '#'));
    EXPECT_EQ(int(pixels_of(9).size()), inked);  // nothing outside the box
  }
  call(builtin_delete_draw, {-1});
  // an ellipse of 1024 rows is drawn, one of 1025 is not; one far larger
  // than the screen costs the rows it shows
  for (auto [rows, drawn] : {std::pair{1024, true}, {1025, false}}) {
    pen_on_clear_screen();
    pen_ellipse(true, -100000, -400, 100419, -400 + rows - 1);
    EXPECT_EQ(s.at(0, 100) == 9, drawn) << rows;
    EXPECT_EQ(s.at(319, 100) == 9, drawn) << rows;
  }
  // an ellipse reaching above the screen keeps its shape
  for (bool fill : {false, true}) {
    pen_on_clear_screen();
    pen_ellipse(fill, 10, 50, 40, 69);
    const points below = pixels_of(9);
    pen_on_clear_screen();
    pen_ellipse(fill, -30, -10, 0, 9);
    points above;
    for (auto [x, y] : below) {
      if (y - 60 >= 0 && x - 40 >= 0) above.insert({x - 40, y - 60});
    }
    EXPECT_EQ(pixels_of(9), above) << fill;
  }
  pen_on_clear_screen();
  pen_ellipse(false, INT32_MIN / 2, 50, INT32_MAX / 2, 1000);
  pen_ellipse(true, INT32_MIN, -1000, INT32_MAX, 23);
  EXPECT_EQ(s.at(160, 23), 9);
  pen_filled_box(INT32_MIN, INT32_MIN, int64_t(UINT32_MAX), int64_t(UINT32_MAX));
  EXPECT_EQ(int(pixels_of(9).size()), 320 * 200);
}

// Many ellipses of every size and place, partly off the screen, filled and
// outlined, opaque and at opacity 7, drawn over each other: the screen's
// FNV-1a checksum is the one the drawing has always given, so a faster way to
// find the rows or fill them must leave every pixel as it was.
TEST(Primitives, ManyEllipsesGiveTheirKnownPixels) {
  spr::Screen s;
  pen_on_clear_screen();
  uint32_t r = 2463534242u;
  auto rng = [&r] { return r ^= r << 13, r ^= r >> 17, r ^= r << 5; };
  for (int k = 0; k < 400; k++) {
    const int64_t w = 1 + int64_t(rng() % 400), h = 1 + int64_t(rng() % 300);
    const int64_t x0 = int64_t(rng() % 480) - 80, y0 = int64_t(rng() % 360) - 80;
    set_pen(int(rng() % 255) + 1, k % 3 ? 15 : 7);
    pen_ellipse(k % 2 == 0, x0, y0, x0 + w - 1, y0 + h - 1);
  }
  uint32_t sum = 2166136261u;
  for (int i = 0; i < gfx_screen_width * gfx_screen_height; i++) sum = (sum ^ gfx_frame_buffer[i]) * 16777619u;
  EXPECT_EQ(sum, 3752734889u);
}

// Ellipses drawn again (the rows of the last few are kept) have exactly the
// pixels of their first drawing, whatever was drawn in between.
TEST(Primitives, AnEllipseDrawnAgainHasItsFirstPixels) {
  spr::Screen s;
  const std::array<int, 4> boxes[] = {{10, 10, 40, 30},  {10, 10, 40, 31},  {-20, 5, 60, 90}, {100, 20, 101, 21},
                                      {0, 0, 319, 199}, {50, -30, 250, 30}, {10, 10, 41, 30}};
  std::map<std::pair<int, bool>, points> first;
  for (int pass = 0; pass < 3; pass++)
    for (int i = 0; i < int(std::size(boxes)); i++) {
      const int k = pass == 1 ? int(std::size(boxes)) - 1 - i : i;  // the second pass backwards
      for (bool fill : {false, true}) {
        pen_on_clear_screen();
        const auto &b = boxes[k];
        pen_ellipse(fill, b[0], b[1], b[2], b[3]);
        auto [at, fresh] = first.try_emplace({k, fill}, pixels_of(9));
        if (!fresh) {
          EXPECT_EQ(pixels_of(9), at->second) << "box " << k << " fill " << fill << " pass " << pass;
        }
      }
    }
}

TEST(Primitives, OpacityMixesAndTheirFallback) {
  spr::Screen s;
  // A mixing table that averages the two colour numbers: the 16 levels then
  // give colour c weighted by (level + 1) / 16 over colour 0.
  std::vector<uint8_t> average(65536);
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) average[a * 256 + b] = uint8_t((a + b) / 2);
  uint8_t *real = gfx_ghost;
  gfx_ghost = average.data();
  pen_on_clear_screen();
  for (int level = 0; level < 16; level++) {
    set_pen(160, level);
    pen_pixel(level, 0);
    EXPECT_EQ(s.at(level, 0), 10 * (level + 1)) << level;
  }
  // f, c, level -> result: when the mix leaves f, the last intermediate
  // that differs (else c itself)
  const std::tuple<int, int, int, int> fallback[] = {{100, 101, 7, 101}, {0, 2, 0, 1}, {0, 3, 1, 1}, {50, 50, 9, 50}};
  for (auto [f, c, level, want] : fallback) {
    gfx_frame_buffer[5] = uint8_t(f);
    set_pen(c, level);
    pen_pixel(5, 0);
    EXPECT_EQ(gfx_frame_buffer[5], want) << f << " " << c << " " << level;
  }
  gfx_ghost = real;
}

TEST(Primitives, DrawingSlotsAndTheirIdentifiers) {
  spr::Screen s;
  EXPECT_EQ(call(builtin_draw, {1, 9, 15, 0, 0, 0, 5, 5}), 1);
  EXPECT_EQ(call(builtin_draw, {3, 9, 15, 0, 0, 0, 5, 5}), 3);
  EXPECT_EQ(call(builtin_delete_draw, {1}), 1);
  EXPECT_EQ(call(builtin_draw, {2, 9, 15, 0, 0, 0, 5, 5}), 1);
  EXPECT_EQ(call(builtin_move_draw, {3, 12, 15, 20, 20, 30, 25}), 0);
  EXPECT_EQ(gfx_drawings[1].x0, 20);
  EXPECT_EQ(gfx_drawings[1].colour, 12);
  EXPECT_EQ(gfx_drawings[1].kind, 3);
  // a moved drawing leaves no trail under the partial restore
  vm_mem[gw::restore_type] = 0, vm_mem[gw::dump_type] = 0;
  s.frames(2);
  EXPECT_EQ(s.at(22, 22), 12);
  call(builtin_move_draw, {3, 12, 15, 100, 100, 110, 110});
  s.frames(1);
  EXPECT_EQ(s.at(22, 22), 0);
  EXPECT_EQ(s.at(105, 105), 12);
  call(builtin_delete_draw, {-1});
  s.frames(1);
  EXPECT_EQ(s.at(105, 105), 0);
  EXPECT_FALSE(drawings_in_use());
}

TEST(Primitives, DrawingsTieBehindProcessesTextsAndThePointer) {
  spr::Screen s(1, ".strvar msg[8] = \"\\xDB\"\n");
  s.add(1, 10, 10, [](int, int) { return 50; });
  s.add(2, 10, 10, [](int, int) { return 60; });
  std::memset(gfx_fonts[0] + 5452 + 48 * 0xDB, 1, 48);
  call(builtin_write, {0, 200, 100, 0, s.addr("msg")});
  game_word *mouse = vm_mem + gw::mouse;
  mouse[0] = 105, mouse[1] = 155, mouse[4] = 2, mouse[2] = 0;
  vm_mem[gw::text_z] = 0, vm_mem[gw::draw_z] = 0;
  spr::place(s.kid(0), 1, 105, 105, 0);
  call(builtin_draw, {3, 9, 15, 0, 0, 0, 319, 199});
  s.frames(1);
  EXPECT_EQ(s.at(105, 105), 50);   // the process
  EXPECT_EQ(s.at(202, 102), 1);    // the text
  EXPECT_EQ(s.at(105, 155), 60);   // the pointer
  EXPECT_EQ(s.at(5, 5), 9);
  vm_mem[gw::draw_z] = -1;  // nearer than all of them
  s.frames(1);
  EXPECT_EQ(s.at(105, 105), 9);
  EXPECT_EQ(s.at(202, 102), 9);
  EXPECT_EQ(s.at(105, 155), 9);
  mouse[4] = 0;
  call(builtin_delete_draw, {-1});
}

TEST(Primitives, PutIntoTheBackgroundAndIntoGraphics) {
  spr::Screen s;
  s.add(1, 4, 4, [](int i, int j) { return 1 + i + 4 * j; }, 0, 0);
  s.add(2, 8, 8, [](int, int) { return 0; }, 0, 0);
  EXPECT_EQ(call(builtin_put, {0, 1, 10, 10}), 0);
  EXPECT_EQ(gfx_background_buffer[10 * 320 + 10], 1);
  EXPECT_EQ(s.at(10, 10), 0);  // shows once the background is restored
  // xput: mirrored about its centre (0, 0), so it reaches left to 94,
  // doubled, clipped to region 1
  call(builtin_define_region, {1, 0, 0, 97, 200});
  call(builtin_xput, {0, 1, 100, 50, 0, 200, 1, 1});
  EXPECT_EQ(gfx_background_buffer[50 * 320 + 94], 4);
  EXPECT_EQ(gfx_background_buffer[50 * 320 + 96], 3);
  EXPECT_EQ(gfx_background_buffer[50 * 320 + 97], 0);
  // map_put into graphic 2, then put_screen of it
  call(builtin_map_put, {0, 2, 1, 6, 6});
  const uint8_t *g2 = grf_pixels(res_graphic_slots[0].grf[2]);
  EXPECT_EQ(g2[6 * 8 + 6], 1);
  EXPECT_EQ(g2[7 * 8 + 7], 6);
  gfx_background_buffer[150 * 320 + 150] = 7;
  call(builtin_put_screen, {0, 2});
  EXPECT_EQ(gfx_background_buffer[150 * 320 + 150], 0);
  EXPECT_EQ(gfx_background_buffer[7 * 320 + 7], 6);
  // pixels of the background and of graphics; reads outside answer 0
  call(builtin_put_pixel, {3, 4, 300});
  EXPECT_EQ(call(builtin_get_pixel, {3, 4}), 300 & 255);
  EXPECT_EQ(call(builtin_get_pixel, {-1, 4}), 0);
  call(builtin_put_pixel, {320, 4, 1});
  call(builtin_map_put_pixel, {0, 2, 0, 0, 33});
  EXPECT_EQ(call(builtin_map_get_pixel, {0, 2, 0, 0}), 33);
  EXPECT_EQ(call(builtin_map_get_pixel, {0, 2, 8, 0}), 0);
  EXPECT_EQ(call(builtin_graphic_info, {0, 2, 0}), 8);
  EXPECT_EQ(call(builtin_graphic_info, {0, 1, 3}), 0);
}

TEST(Primitives, LoadScreenPutsTheFileAndReleasesIt) {
  spr::Screen s(0, ".strvar name[16] = \"screen.map\"\n");
  harness::TempDir dir;
  const std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  s.add(1, 6, 3, [](int i, int j) { return 10 + i + 6 * j; }, 5, 2);
  ASSERT_EQ(call(builtin_save_map, {0, 1, s.addr("name")}), 1);
  gfx_background_buffer[100 * 320 + 100] = 3;
  EXPECT_EQ(call(builtin_load_screen, {s.addr("name")}), 0);
  EXPECT_EQ(gfx_background_buffer[0], 10);  // top-left corner at the screen's, whatever the centre
  EXPECT_EQ(gfx_background_buffer[2 * 320 + 5], 27);
  EXPECT_EQ(gfx_background_buffer[100 * 320 + 100], 0);
  for (int code = 1000; code < 2000; code++) EXPECT_EQ(res_graphic_slots[0].grf[code], nullptr);
  std::filesystem::current_path(old);
}

TEST(Primitives, BlockCopyWithinOneGraphicReadsTheOldPixels) {
  spr::Screen s;
  s.add(1, 8, 1, [](int i, int) { return i + 1; });
  // dest x, source x, width -> the row afterwards
  const std::tuple<int, int, int, std::vector<int>> cases[] = {
      {2, 0, 5, {1, 2, 1, 2, 3, 4, 5, 8}},
      {0, 2, 5, {3, 4, 5, 6, 7, 6, 7, 8}},
      {6, 0, 5, {1, 2, 3, 4, 5, 6, 1, 2}},
      {-3, 0, 5, {4, 5, 3, 4, 5, 6, 7, 8}},  // the source column under x 0 is 3
  };
  uint8_t *px = grf_pixels(res_graphic_slots[0].grf[1]);
  for (auto &[dx, sx, w, want] : cases) {
    for (int i = 0; i < 8; i++) px[i] = uint8_t(i + 1);
    call(builtin_map_block_copy, {0, 1, dx, 0, 1, sx, 0, w, 1});
    EXPECT_EQ(std::vector<int>(px, px + 8), want) << dx << " " << sx;
  }
}

TEST(Primitives, ScreenCopyScalesTheRegion) {
  spr::Screen s;
  s.add(1, 10, 10, [](int, int) { return 0; });
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) gfx_frame_buffer[y * 320 + x] = uint8_t(x + 7 * y);
  call(builtin_define_region, {2, 20, 30, 40, 20});
  call(builtin_screen_copy, {2, 0, 1, 2, 3, 4, 100});  // w 4, h clamped to 7
  const uint8_t *g = grf_pixels(res_graphic_slots[0].grf[1]);
  for (int j = 0; j < 7; j++)
    for (int i = 0; i < 4; i++) {
      const int sx = 20 + i * 10, sy = 30 + ((j * int(20 * 256.0f / 7)) >> 8);
      EXPECT_EQ(g[(3 + j) * 10 + 2 + i], uint8_t(sx + 7 * sy)) << i << "," << j;
    }
  EXPECT_EQ(g[2 * 10 + 2], 0);
  EXPECT_EQ(g[3 * 10 + 6], 0);
}

TEST(Primitives, WriteInMapSizesAndCentres) {
  spr::Screen s(0, ".strvar ab[4] = \"AB\"\n.strvar none[4] = \"\"\n");
  // alignment -> centre
  const std::pair<int, std::pair<int, int>> cases[] = {{4, {6, 4}}, {0, {0, 0}}, {8, {11, 7}}, {5, {11, 4}}};
  for (auto &[code, centre] : cases) {
    const int map = call(builtin_write_in_map, {0, s.addr("ab"), code});
    ASSERT_GE(map, 1000);
    const uint8_t *rec = res_graphic_slots[0].grf[map];
    EXPECT_EQ(grf_width(rec), 12);
    EXPECT_EQ(grf_height(rec), 8);
    int cx = -1, cy = -1;
    grf_point(rec, 0, &cx, &cy);
    EXPECT_EQ(std::make_pair(cx, cy), centre) << code;
    int set = 0;
    for (int i = 0; i < 96; i++) set += grf_pixels(const_cast<uint8_t *>(rec))[i] != 0;
    EXPECT_GT(set, 10);
    free_map(map);
  }
  const int empty = call(builtin_write_in_map, {0, s.addr("none"), 0});
  EXPECT_EQ(grf_width(res_graphic_slots[0].grf[empty]), 0);
  free_map(empty);
}

TEST(Primitives, PointsOfAGraphic) {
  spr::Screen s(0, ".global px\n.global py\n");
  uint8_t *rec = s.add(1, 20, 10, [](int, int) { return 1; }, 4, 5);
  vm_mem[s.addr("px")] = vm_mem[s.addr("py")] = 77;
  EXPECT_EQ(call(builtin_get_point, {0, 1, 0, s.addr("px"), s.addr("py")}), 0);
  EXPECT_EQ(vm_mem[s.addr("px")], 4);
  EXPECT_EQ(vm_mem[s.addr("py")], 5);
  EXPECT_EQ(call(builtin_get_point, {0, 1, 1, s.addr("px"), s.addr("py")}), 0);  // no point 1: nothing stored
  EXPECT_EQ(vm_mem[s.addr("px")], 4);
  (void)rec;
  // get_real_point of the centre is the position; mirrored and scaled offsets
  game_word *me = vm_mem + vm_id;
  spr::place(vm_id, 1, 100, 50);
  EXPECT_EQ(call(builtin_get_real_point, {0, s.addr("px"), s.addr("py")}), 0);
  EXPECT_EQ(vm_mem[s.addr("px")], 100);
  EXPECT_EQ(vm_mem[s.addr("py")], 50);
  me[pr::resolution] = 10, me[pr::x] = 1000, me[pr::y] = 500;
  call(builtin_get_real_point, {0, s.addr("px"), s.addr("py")});
  EXPECT_EQ(vm_mem[s.addr("px")], 1000);
  me[pr::resolution] = 0, me[pr::x] = 100, me[pr::y] = 50;
  // out_region: the graphic's box (20 x 10 from 96, 45) against regions
  call(builtin_define_region, {1, 0, 0, 96, 45});
  call(builtin_define_region, {2, 0, 0, 97, 200});
  EXPECT_EQ(call(builtin_out_region, {vm_id, 1}), 1);
  EXPECT_EQ(call(builtin_out_region, {vm_id, 2}), 0);
  me[pr::size] = 50;  // 10 x 5 from 98, 48
  call(builtin_define_region, {2, 0, 0, 98, 200});
  EXPECT_EQ(call(builtin_out_region, {vm_id, 2}), 1);
  me[pr::angle] = 90000, me[pr::size] = 100;  // turned upright: 10 columns from 95
  EXPECT_EQ(call(builtin_out_region, {vm_id, 2}), 0);
  EXPECT_EQ(call(builtin_out_region, {12345, 2}), 1);  // not a process
}

TEST(Primitives, ErrorsAsTheGameSeesThem) {
  // built-in call -> expected first line
  const std::pair<std::string, std::string> cases[] = {
      {"push_const2 9, 1\npush_const2 0, 0\npush_const2 0, 0\npush_const2 1, 1\ncall_builtin draw", "Error 173 (draw)"},
      {"push_const2 1, 256\npush_const2 0, 0\npush_const2 0, 0\npush_const2 1, 1\ncall_builtin draw", "Error 154 (draw)"},
      {"push_const2 1, 1\npush_const2 16, 0\npush_const2 0, 0\npush_const2 1, 1\ncall_builtin draw", "Error 174 (draw)"},
      {"push_const2 1, 1\npush_const2 0, 32\npush_const2 0, 0\npush_const2 1, 1\ncall_builtin draw", "Error 108 (draw)"},
      {"push_const 2\ncall_builtin delete_draw", "Error 175 (delete_draw)"},
      {"push_const2 1, 1\npush_const2 1, 1\npush_const2 1, 1\npush_const 1\ncall_builtin move_draw",
       "Error 175 (move_draw)"},
      {"push_const2 0, 0\npush_const 5\ncall_builtin graphic_info", "Error 110 (graphic_info)"},
      {"push_const2 64, 1\npush_const2 1, 1\ncall_builtin put", "Error 109 (put)"},
      {"push_const2 0, 1\npush_const 2\npush_const2 0, 0\ncall_builtin map_put", "Error 121 (map_put)"},
      {"push_const2 0, 1\npush_const 0\ncall_builtin convert_palette", "Error 136 (convert_palette)"},
      {"push_const2 40, 0\npush_const2 1, 0\npush_const2 0, 1\npush_const 1\ncall_builtin screen_copy",
       "Error 108 (screen_copy)"},
      {"push_const2 0, 0\npush_const 9\ncall_builtin write_in_map", "Error 117 (write_in_map)"},
      {"push_const2 3, 0\npush_const 0\ncall_builtin write_in_map", "Error 116 (write_in_map)"},
      {"push_const \"none.map\"\ncall_builtin load_screen", "Error 143 (load_screen)"},
      {"push_const2 0, 1000\npush_const2 0, 4000000\npush_const 0\ncall_builtin get_point", "Error 121 (get_point)"},
  };
  for (auto &[code, want] : cases) {
    harness::Run r = harness::run_game("process main\n" + code + "\n  drop\n  push_const 0\n  call_builtin exit\n");
    EXPECT_NE(r.out.find(want), std::string::npos) << code << "\n" << r.out;
  }
}

TEST(Primitives, ResultWordsOutsideTheImageAreRefused) {
  spr::Screen s;
  s.add(1, 4, 4, [](int, int) { return 1; }, 1, 1);
  vm_ignored_error_numbers[0] = 122, vm_ignored_error_count = 1;
  const int32_t keep = vm_mem[vm_mem_words - 1];
  EXPECT_EQ(call(builtin_get_point, {0, 1, 0, vm_mem_words - 1, vm_mem_words + 5}), 0);
  EXPECT_EQ(call(builtin_get_point, {0, 1, 0, -3, 10}), 0);
  EXPECT_EQ(vm_mem[vm_mem_words - 1], keep);
  vm_ignored_error_count = 0;
}

// The halves-of-64-bits arithmetic that 32-bit hosts use for line clipping,
// mode 7 and span divisions gives what the compiler's 128-bit type gives.
#if defined(__SIZEOF_INT128__)
TEST(Primitives, PortableWideArithmeticMatchesTheCompilers) {
  const int64_t values[] = {0, 1, -1, 2, -3, 7, 1000003, -99991, int64_t(1) << 32, -(int64_t(1) << 33) + 5,
                            (int64_t(1) << 40) + 12345, INT64_MAX / 3, INT64_MIN / 5, INT64_MAX, INT64_MIN + 1};
  auto same = [](portable_wide_int p, __int128 w) {
    return p.high == uint64_t((unsigned __int128)w >> 64) && p.low == uint64_t(w);
  };
  for (int64_t a : values)
    for (int64_t b : values) {
      const __int128 product = __int128(a) * b;
      ASSERT_TRUE(same(portable_wide_int::product(a, b), product)) << a << " * " << b;
      ASSERT_EQ(portable_wide_int::unsigned_product(uint64_t(a), uint64_t(b)).high,
                uint64_t((unsigned __int128)uint64_t(a) * uint64_t(b) >> 64));
      const __int128 sum = product + a, difference = product - __int128(b);
      ASSERT_TRUE(same(portable_wide_int::product(a, b) + portable_wide_int::of(a), sum));
      ASSERT_TRUE(same(portable_wide_int::product(a, b) - portable_wide_int::of(b), difference));
      for (int64_t d : values) {
        if (d == 0) continue;
        const __int128 q = product / d;
        ASSERT_TRUE(same(portable_wide_int::product(a, b) / d, q)) << a << " * " << b << " / " << d;
        EXPECT_EQ((portable_wide_int::product(a, b) / d).saturated(), (wide_int::product(a, b) / d).saturated());
      }
    }
}
#endif

}  // namespace
