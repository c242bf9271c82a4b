// Scroll planes: the window's contents after moves of every size, tiling,
// the second map's parallax and transparency, cameras, the processes drawn
// in a plane, the planes' place in the depth order, errors and unloading.
#include <random>
#include <vector>

#include "tests/plane_fixture.h"

namespace {

using planes::call;
using planes::scroll_word;

// Map pixel (i, j) of a map made by pattern(w, h, seed).
struct pattern_map {
  int w, h;
  std::vector<uint8_t> px;
  uint8_t at(int64_t i, int64_t j) const {
    i %= w, j %= h;
    if (i < 0) i += w;
    if (j < 0) j += h;
    return px[size_t(j * w + i)];
  }
};

// Runs of random lengths, a quarter of them transparent; of every 7 rows
// one in single pixels (more than 32 runs), one wholly opaque and one wholly
// transparent.
pattern_map make_pattern(int w, int h, unsigned seed) {
  pattern_map m{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
  std::mt19937 rng(seed);
  for (int j = 0; j < h; j++) {
    for (int i = 0; i < w;) {
      int len = j % 7 == 3 ? 1 : 1 + int(rng() % 9);
      uint8_t c = rng() % 4 == 0 ? 0 : uint8_t(1 + rng() % 250);
      if (j % 7 == 3) c = (i & 1) ? uint8_t(5 + i % 50) : 0;
      if (j % 7 == 5) c = uint8_t(1 + i % 200);  // wholly opaque
      if (j % 7 == 6) c = 0;                     // wholly transparent
      for (; len > 0 && i < w; len--, i++) m.px[size_t(j * w + i)] = c;
    }
  }
  return m;
}

struct ScrollTest : ::testing::Test {
  spr::Screen s{4};
  ~ScrollTest() override { stop_all_planes(); }
  void add(int code, const pattern_map &m) {
    s.add(code, m.w, m.h, [&m](int i, int j) { return m.at(i, j); });
  }
  // The window (x, y, w, h) shows the maps at positions (x0, y0) and, for a
  // second map, (x1, y1).
  ::testing::AssertionResult window_shows(int wx, int wy, int w, int h, const pattern_map &fg, int64_t x0, int64_t y0,
                                          const pattern_map *bg = nullptr, int64_t x1 = 0, int64_t y1 = 0) {
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        int want = fg.at(x0 + c, y0 + r);
        if (bg && want == 0) want = bg->at(x1 + c, y1 + r);
        if (s.at(wx + c, wy + r) != want)
          return ::testing::AssertionFailure() << "window pixel (" << c << ", " << r << ") is " << int(s.at(wx + c, wy + r))
                                               << ", wanted " << want;
      }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ScrollTest, OneMapWindowAfterMovesOfEverySizeIsWhatAFullRedrawShows) {
  const pattern_map m = make_pattern(300, 170, 1);
  add(7, m);
  region[1] = {20, 120, 10, 70};  // 100 x 60
  ASSERT_EQ(call(builtin_start_scroll, {0, 0, 7, 0, 1, 3}), 0);
  s.frames(1);
  EXPECT_TRUE(window_shows(20, 10, 100, 60, m, 0, 0));
  // Moves below and above half the window (50 x 30), back and forth, and
  // tiling positions far out on both sides.
  const int64_t steps[][2] = {{5, 0}, {-5, 0}, {1, 1}, {50, 30}, {51, 31}, {-51, -31}, {-3, 7}, {0, -12},
                              {-400, 9}, {17, -300}, {299, 169}, {-1, -1}, {2000000000, 5}, {3, -2000000000}};
  int64_t x = 0, y = 0;
  for (auto &d : steps) {
    x += d[0], y += d[1];
    scroll_word(0, 6) = int32_t(x), scroll_word(0, 7) = int32_t(y);
    s.frames(1);
    ASSERT_TRUE(window_shows(20, 10, 100, 60, m, x, y)) << "at " << x << ", " << y;
    EXPECT_EQ(scroll_planes[0].pos0_x, x);
  }
}

TEST_F(ScrollTest, TwoMapsShowTheBackgroundThroughTheForegroundsColourZero) {
  const pattern_map fg = make_pattern(200, 90, 2), bg = make_pattern(64, 40, 3);
  add(1, fg);
  add(2, bg);
  ASSERT_EQ(call(builtin_start_scroll, {2, 0, 1, 2, 0, 0}), 0);  // the whole screen
  EXPECT_EQ(scroll_planes[2].on, 2);
  const int W = screen_width, H = screen_height;
  s.frames(1);
  ASSERT_TRUE(window_shows(0, 0, W, H, fg, 0, 0, &bg, 0, 0));
  // The foreground tiles (smaller than the screen); single steps keep the
  // run lists up to date, longer moves rebuild them.
  std::mt19937 rng(9);
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (int i = 0; i < 60; i++) {
    const int big = i % 10 == 9 ? 200 : 6;
    x0 += int(rng() % (2 * big + 1)) - big, y0 += int(rng() % 7) - 3;
    x1 += int(rng() % 5) - 2, y1 -= 1;
    scroll_word(2, 6) = int32_t(x0), scroll_word(2, 7) = int32_t(y0);
    scroll_word(2, 8) = int32_t(x1), scroll_word(2, 9) = int32_t(y1);
    s.frames(1);
    // A jump of the foreground (a full redraw) keeps the background's move.
    ASSERT_TRUE(window_shows(0, 0, W, H, fg, x0, y0, &bg, x1, y1)) << "move " << i;
  }
}

TEST_F(ScrollTest, MapsNotTilingKeepTheirPositionOnTheMap) {
  const pattern_map m = make_pattern(100, 50, 4);
  add(3, m);
  region[2] = {0, 64, 0, 32};
  call(builtin_start_scroll, {1, 0, 3, 0, 2, 0});
  for (auto [x, y, wx, wy] : std::vector<std::array<int, 4>>{{1000, 1000, 36, 18}, {-5, 7, 0, 7}, {20, -1, 20, 0}}) {
    scroll_word(1, 6) = x, scroll_word(1, 7) = y;
    s.frames(1);
    EXPECT_EQ(scroll_word(1, 6), wx);
    EXPECT_EQ(scroll_word(1, 7), wy);
    EXPECT_TRUE(window_shows(0, 0, 64, 32, m, wx, wy));
  }
  // The same map tiles both ways in a window larger than it.
  call(builtin_start_scroll, {1, 0, 3, 0, 0, 0});
  scroll_word(1, 6) = -1, scroll_word(1, 7) = 1000;
  s.frames(1);
  EXPECT_TRUE(window_shows(0, 0, 320, 200, m, -1, 1000));
  EXPECT_EQ(s.at(0, 0), m.at(99, 0));
}

TEST_F(ScrollTest, StartPositionIsTheMapsFirstControlPointAndForegroundZeroMeansOneMap) {
  s.add(5, 400, 300, [](int i, int j) { return (i + j) % 200 + 1; }, 33, 44);
  call(builtin_start_scroll, {0, 0, 0, 5, 0, 0});
  EXPECT_EQ(scroll_planes[0].on, 1);
  EXPECT_EQ(scroll_word(0, 6), 33);
  EXPECT_EQ(scroll_word(0, 7), 44);
  s.frames(1);
  EXPECT_EQ(s.at(0, 0), (33 + 44) % 200 + 1);
  EXPECT_EQ(call(builtin_stop_scroll, {0}), 0);
  EXPECT_EQ(scroll_planes[0].on, 0);
  EXPECT_EQ(scroll_word(0, 6), 0);
}

TEST_F(ScrollTest, CameraIsCentredOrKeptInItsRegionsAndTheBackgroundFollowsByRatio) {
  s.add(1, 1000, 600, [](int i, int j) { return (i * 7 + j) % 255 + 1; });
  s.add(2, 1000, 600, [](int i, int j) { return (i + j * 3) % 255 + 1; });
  call(builtin_start_scroll, {0, 0, 1, 2, 0, 0});
  const int cam = s.kid(0);
  spr::place(cam, 0, 500, 300);
  mem[cam + pr::coord_type] = 1;
  scroll_word(0, 1) = cam;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 340);
  EXPECT_EQ(scroll_word(0, 7), 200);
  // The background moved by half: 340 * 100 / 200, 200 * 100 / 200.
  EXPECT_EQ(scroll_word(0, 8), 170);
  EXPECT_EQ(scroll_word(0, 9), 100);
  // ratio 200: a move of 10 moves the background 5, a move of 1 moves it 0.
  mem[cam + pr::x] += 10;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 8), 175);
  mem[cam + pr::x] += 1;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 351);
  EXPECT_EQ(scroll_word(0, 8), 175);
  // Clamped to the map.
  mem[cam + pr::x] = 990;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);
  // Region 1: the camera moves freely inside it; region 2 with speed 4: the
  // plane moves at most 4 a frame while the camera is inside it, at once
  // when it leaves.
  region[3] = {100, 220, 50, 150};
  region[4] = {20, 300, 20, 180};
  scroll_word(0, 4) = 3, scroll_word(0, 5) = 4, scroll_word(0, 3) = 4;
  mem[cam + pr::x] = 680 + 150;  // screen column 150: inside region 3
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);
  mem[cam + pr::x] = 680 + 240;  // screen column 240: 21 beyond region 3, inside region 2
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);  // clamped: 680 is the map's limit
  mem[cam + pr::x] = 680 + 150, mem[cam + pr::y] = 200 + 160;  // row 160: 11 below region 3, inside region 2
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);
  EXPECT_EQ(scroll_word(0, 7), 204);
  mem[cam + pr::y] = 204 + 195;  // row 195: beyond region 2's bottom (180) by 16
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 7), 204 + 16);
  // A camera that is not a live process leaves the plane where it is.
  scroll_word(0, 1) = cam + 1;
  const int32_t at = scroll_word(0, 6);
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), at);
}

TEST_F(ScrollTest, ProcessesAreDrawnInTheirPlanesWindowInDepthOrder) {
  s.add(1, 400, 400, [](int, int) { return 9; });
  s.add(2, 10, 10, [](int, int) { return 50; });
  s.add(3, 10, 10, [](int, int) { return 60; });
  region[1] = {100, 200, 40, 140};
  call(builtin_start_scroll, {0, 0, 1, 0, 1, 0});
  scroll_word(0, 6) = 30, scroll_word(0, 7) = 20;
  const int a = s.kid(0), b = s.kid(1), c = s.kid(2);
  spr::place(a, 2, 30 + 20, 20 + 20, 10);  // screen (120, 60), centre (5, 5)
  spr::place(b, 3, 30 + 24, 20 + 20, 0);   // overlaps a, nearer: on top
  spr::place(c, 3, 30 - 2, 20 + 50, 0);    // half left of the window
  for (int p : {a, b, c}) mem[p + pr::coord_type] = 1;
  s.frames(1);
  EXPECT_EQ(s.at(115, 55), 50);
  EXPECT_EQ(s.at(121, 58), 60);
  EXPECT_EQ(s.at(128, 64), 60);
  EXPECT_EQ(s.at(100, 90), 60);  // c's right half, inside the window
  EXPECT_EQ(s.at(99, 90), 0);    // its left half is clipped away
  EXPECT_EQ(s.at(150, 100), 9);
  // plane_mask 2: only in plane 1, which is not active.
  mem[b + pr::plane_mask] = 2;
  s.frames(1);
  EXPECT_EQ(s.at(121, 58), 50);
}

TEST_F(ScrollTest, PlanesTakeTheirPlaceInTheDepthOrder) {
  s.add(1, 320, 200, [](int, int) { return 11; });
  s.add(2, 320, 200, [](int, int) { return 22; });
  s.add(3, 8, 8, [](int, int) { return 33; });
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  call(builtin_start_scroll, {3, 0, 2, 0, 0, 0});
  spr::place(s.kid(0), 3, 50, 50, 0);
  scroll_word(0, 0) = scroll_word(3, 0) = 0;
  s.frames(1);
  // At equal depth: higher plane numbers first, processes last.
  EXPECT_EQ(s.at(10, 10), 11);
  EXPECT_EQ(s.at(50, 50), 33);
  scroll_word(0, 0) = 5;  // plane 0 deeper: plane 3 covers it
  s.frames(1);
  EXPECT_EQ(s.at(10, 10), 22);
  mem[s.kid(0) + pr::z] = 1;  // the process deeper than plane 3: hidden
  s.frames(1);
  EXPECT_EQ(s.at(50, 50), 22);
}

TEST_F(ScrollTest, StoppingAndRestartingRemovesTheProcessesNoPlaneShows) {
  s.add(1, 320, 200, [](int, int) { return 1; });
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  call(builtin_start_scroll, {1, 0, 1, 0, 0, 0});
  const int a = s.kid(0), b = s.kid(1);
  mem[a + pr::coord_type] = 1;                              // shown by every plane
  mem[b + pr::coord_type] = 1, mem[b + pr::plane_mask] = 1;  // plane 0 only
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  EXPECT_EQ(mem[a + pr::status], st_alive);
  EXPECT_EQ(mem[b + pr::status], st_killed);
  call(builtin_stop_scroll, {1});
  EXPECT_EQ(mem[a + pr::status], st_alive);
  call(builtin_stop_scroll, {0});
  EXPECT_EQ(mem[a + pr::status], st_killed);
}

TEST_F(ScrollTest, UnloadingAShownMapStopsThePlane) {
  const int code = call(builtin_new_map, {64, 48, 0, 0, 7});
  ASSERT_GE(code, 1000);
  call(builtin_start_scroll, {0, 0, code, 0, 0, 0});
  s.frames(1);
  EXPECT_EQ(s.at(100, 100), 7);
  call(builtin_unload_map, {code});
  s.frames(1);
  EXPECT_EQ(scroll_planes[0].on, 0);
}

TEST_F(ScrollTest, BadArgumentsGiveTheirErrors) {
  s.add(1, 50, 50, [](int, int) { return 1; });
  region[5] = {10, 10, 0, 50};  // no width
  planes::expect_errors({
      {107, builtin_start_scroll, {10, 0, 1, 0, 0, 0}}, {107, builtin_start_scroll, {-1, 0, 1, 0, 0, 0}},
      {107, builtin_stop_scroll, {10}},                 {107, builtin_move_scroll, {-3}},
      {108, builtin_start_scroll, {0, 0, 1, 0, 32, 0}}, {146, builtin_start_scroll, {0, 0, 1, 0, 5, 0}},
      {109, builtin_start_scroll, {0, 64, 1, 0, 0, 0}}, {110, builtin_start_scroll, {0, 0, 2000, 0, 0, 0}},
      {110, builtin_start_scroll, {0, 3, 1, 1000, 0, 0}}, {110, builtin_start_scroll, {0, 0, 1, -1, 0, 0}},
      {111, builtin_start_scroll, {0, 3, 1, 0, 0, 0}},  {112, builtin_start_scroll, {0, 0, 0, 9, 0, 0}},
  });
  // refresh_scroll of a plane that does not exist reports nothing.
  EXPECT_EQ(call(builtin_refresh_scroll, {12}), 12);
  EXPECT_EQ(call(builtin_move_scroll, {4}), 4);
}

TEST_F(ScrollTest, RefreshShowsChangesToTheMapAndMoveScrollMovesAtOnce) {
  uint8_t *rec = s.add(1, 400, 300, [](int, int) { return 3; });
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  grf_pixels(rec)[0] = 77;
  s.frames(1);
  EXPECT_EQ(s.at(0, 0), 3);
  call(builtin_refresh_scroll, {0});
  s.frames(1);
  EXPECT_EQ(s.at(0, 0), 77);
  scroll_word(0, 6) = 30;
  call(builtin_move_scroll, {0});
  EXPECT_EQ(scroll_planes[0].pos0_x, 30);
}

}  // namespace

namespace {

// At equal depth a plane is painted after the drawings, the pointer and the
// texts, so it covers them; each of them comes through once it is nearer.
TEST(PlaneTies, ScrollPlaneCoversTextsAndDrawingsAtEqualDepth) {
  spr::Screen s(1, ".strvar msg[8] = \"\\xDB\"\n");
  s.add(1, 320, 200, [](int, int) { return 11; });
  std::memset(fonts[0] + 5452 + 48 * 0xDB, 1, 48);
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  call(builtin_write, {0, 200, 100, 0, s.addr("msg")});
  call(builtin_draw, {3, 9, 15, 0, 10, 10, 20, 20});
  scroll_word(0, 0) = 0;
  mem[gw::text_z] = 0, mem[gw::draw_z] = 0;
  s.frames(1);
  EXPECT_EQ(s.at(202, 102), 11);  // the text behind the plane
  EXPECT_EQ(s.at(15, 15), 11);    // the drawing behind the plane
  mem[gw::text_z] = -1, mem[gw::draw_z] = -1;
  s.frames(1);
  EXPECT_EQ(s.at(202, 102), 1);
  EXPECT_EQ(s.at(15, 15), 9);
  call(builtin_delete_draw, {-1});
  call(builtin_delete_text, {0});
  stop_all_planes();
}

}  // namespace
