// Scroll planes: the window's contents after moves of every size, tiling,
// the second map's parallax and transparency, cameras, the processes drawn
// in a plane, the planes' place in the depth order, errors and unloading.
#include <algorithm>
#include <array>
#include <climits>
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
  gfx_region[1] = {20, 120, 10, 70};  // 100 x 60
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
    EXPECT_EQ(gfx_scroll_planes[0].pos0_x, x);
  }
}

TEST_F(ScrollTest, TwoMapsShowTheBackgroundThroughTheForegroundsColourZero) {
  const pattern_map fg = make_pattern(200, 90, 2), bg = make_pattern(64, 40, 3);
  add(1, fg);
  add(2, bg);
  ASSERT_EQ(call(builtin_start_scroll, {2, 0, 1, 2, 0, 0}), 0);  // the whole screen
  EXPECT_EQ(gfx_scroll_planes[2].on, 2);
  const int W = gfx_screen_width, H = gfx_screen_height;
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

// Rows of wide transparent and opaque blocks (10 to 89 pixels), so a
// window of about 100 columns sees rows of one to three runs, painted as
// block copies.
pattern_map make_blocks(int w, int h, unsigned seed) {
  pattern_map m{w, h, std::vector<uint8_t>(size_t(w) * size_t(h))};
  std::mt19937 rng(seed);
  for (int j = 0; j < h; j++) {
    bool opaque = rng() % 2;
    for (int i = 0; i < w; opaque = !opaque)
      for (int len = 10 + int(rng() % 80); len > 0 && i < w; len--, i++)
        m.px[size_t(j * w + i)] = opaque ? uint8_t(1 + (i + 3 * j) % 250) : 0;
  }
  return m;
}

// A plane of one or two maps in a region, shown at a list of positions and
// then along a walk of small and half-window moves; each frame the window
// must show the maps at the positions (limited to the map where a direction
// does not tile) and the screen outside it must keep its colour.
struct plane_case {
  const char *what;
  int fg_w, fg_h, bg_w, bg_h;  // bg_w 0: one map
  bool fg_blocks;              // wide blocks rather than short runs
  region_t reg;
  int flags;
  std::vector<std::array<int32_t, 4>> positions;  // x0, y0, x1, y1
};

TEST_F(ScrollTest, EveryWindowShowsItsMapsAfterEveryMove) {
  constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
  const std::vector<plane_case> cases = {
      {"whole screen, maps larger, not tiling", 700, 450, 500, 300, false, {0, 320, 0, 200}, 0,
       {{-50, -50, -7, -9}, {10000, 10000, 10000, 10000}, {379, 249, 179, 99}, {1, 2, 3, 4}}},
      {"whole screen, both tiling, far and wrapping positions", 333, 211, 97, 61, false, {0, 320, 0, 200}, 15,
       {{-1, -1, -1, -1}, {lo, hi, hi, lo}, {hi, lo, lo + 1, hi - 1}, {-333, 211, 97 * 3 + 5, -61 * 7 - 2}}},
      {"maps smaller than the window tile by themselves", 37, 23, 19, 7, true, {0, 320, 0, 200}, 0,
       {{-5, 3, 40, -41}, {36, 22, 18, 6}, {1000003, -999, 7, 7}}},
      {"odd window, wide blocks", 250, 130, 300, 140, true, {13, 114, 7, 60}, 3,
       {{-17, 200, 5, 5}, {249, -1, 199, 87}, {125, 65, 300, 140}}},
      {"region past the screen edges", 150, 100, 40, 40, true, {250, 400, -20, 60}, 12,
       {{-3, -3, -41, 41}, {80, 40, -1, -1}, {100, 100, 39, 39}}},
      {"one column", 90, 300, 20, 20, false, {5, 6, 0, 200}, 15, {{-1, -1, 3, 3}, {89, 299, 21, 19}}},
      {"fifteen columns", 64, 64, 300, 300, false, {100, 115, 30, 171}, 3, {{-15, 7, 0, 0}, {49, 63, 290, 290}}},
      {"seventeen columns, more than half the map", 30, 250, 33, 17, true, {0, 17, 180, 200}, 0,
       {{7, 3, 9, 1}, {-2, 240, 100, -100}}},
      {"one map, tiling", 123, 77, 0, 0, false, {31, 290, 11, 190}, 3, {{-124, 78, 0, 0}, {lo, hi, 0, 0}}},
      {"one map, not tiling", 400, 250, 0, 0, true, {0, 320, 0, 200}, 0, {{-1, 300, 0, 0}, {80, 50, 0, 0}}},
  };
  constexpr uint8_t outside = 255;  // no map uses it
  for (size_t k = 0; k < cases.size(); k++) {
    const plane_case &c = cases[k];
    SCOPED_TRACE(c.what);
    const int n = int(k % 10), fg_code = 10 + 2 * int(k), bg_code = fg_code + 1;
    const pattern_map fg = c.fg_blocks ? make_blocks(c.fg_w, c.fg_h, unsigned(k)) : make_pattern(c.fg_w, c.fg_h, unsigned(k));
    const pattern_map bg = make_pattern(c.bg_w ? c.bg_w : 1, c.bg_w ? c.bg_h : 1, unsigned(k) + 100);
    add(fg_code, fg);
    if (c.bg_w) add(bg_code, bg);
    gfx_region[1] = c.reg;
    s.clear(outside);
    ASSERT_EQ(call(builtin_start_scroll, {n, 0, fg_code, c.bg_w ? bg_code : 0, 1, c.flags}), 0);
    const plane_rt &pl = gfx_scroll_planes[n];
    const int wx = std::max(c.reg.x0, 0), wy = std::max(c.reg.y0, 0);
    const int w = std::min(c.reg.x1, 320) - wx, h = std::min(c.reg.y1, 200) - wy;
    ASSERT_EQ(pl.on, c.bg_w ? 2 : 1);
    ASSERT_TRUE(pl.win_x == wx && pl.win_y == wy && pl.win_width == w && pl.win_height == h);
    // Where a direction does not tile, the position stays on the map.
    auto limit = [](int64_t v, int window, int size, bool tiles) {
      return tiles || window > size ? v : std::clamp<int64_t>(v, 0, size - window);
    };
    std::vector<std::array<int32_t, 4>> targets = c.positions;
    std::mt19937 rng(unsigned(k) + 7);
    auto step = [&rng](int window) {
      const int r = int(rng() % 16);
      return r < 12 ? r / 2 - 3 : r < 14 ? (r == 12 ? 1 : -1) * (window / 2) : (r == 14 ? 1 : -1) * (window / 2 + 1);
    };
    for (int i = 0; i < 40; i++) {
      // Block words wrap like the game's arithmetic.
      std::array<int32_t, 4> t = targets.back();
      for (int j = 0; j < 4; j++) t[size_t(j)] = int32_t(uint32_t(t[size_t(j)]) + uint32_t(step(j % 2 ? h : w)));
      targets.push_back(t);
    }
    for (const auto &t : targets) {
      scroll_word(n, 6) = t[0], scroll_word(n, 7) = t[1], scroll_word(n, 8) = t[2], scroll_word(n, 9) = t[3];
      s.frames(1);
      const int64_t x0 = limit(t[0], w, fg.w, c.flags & 1), y0 = limit(t[1], h, fg.h, c.flags & 2);
      const int64_t x1 = limit(t[2], w, bg.w, c.flags & 4), y1 = limit(t[3], h, bg.h, c.flags & 8);
      ASSERT_EQ(pl.pos0_x, x0);
      ASSERT_EQ(pl.pos0_y, y0);
      ASSERT_TRUE(window_shows(wx, wy, w, h, fg, x0, y0, c.bg_w ? &bg : nullptr, x1, y1))
          << "at " << t[0] << ", " << t[1] << ", " << t[2] << ", " << t[3];
      int changed = 0;
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
          changed += (x < wx || x >= wx + w || y < wy || y >= wy + h) && s.at(x, y) != outside;
      ASSERT_EQ(changed, 0) << "pixels outside the window";
    }
    call(builtin_stop_scroll, {n});
  }
}

TEST_F(ScrollTest, MapsNotTilingKeepTheirPositionOnTheMap) {
  const pattern_map m = make_pattern(100, 50, 4);
  add(3, m);
  gfx_region[2] = {0, 64, 0, 32};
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
  EXPECT_EQ(gfx_scroll_planes[0].on, 1);
  EXPECT_EQ(scroll_word(0, 6), 33);
  EXPECT_EQ(scroll_word(0, 7), 44);
  s.frames(1);
  EXPECT_EQ(s.at(0, 0), (33 + 44) % 200 + 1);
  EXPECT_EQ(call(builtin_stop_scroll, {0}), 0);
  EXPECT_EQ(gfx_scroll_planes[0].on, 0);
  EXPECT_EQ(scroll_word(0, 6), 0);
}

TEST_F(ScrollTest, CameraIsCentredOrKeptInItsRegionsAndTheBackgroundFollowsByRatio) {
  s.add(1, 1000, 600, [](int i, int j) { return (i * 7 + j) % 255 + 1; });
  s.add(2, 1000, 600, [](int i, int j) { return (i + j * 3) % 255 + 1; });
  call(builtin_start_scroll, {0, 0, 1, 2, 0, 0});
  const int cam = s.kid(0);
  spr::place(cam, 0, 500, 300);
  vm_mem[cam + pr::coord_type] = 1;
  scroll_word(0, 1) = cam;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 340);
  EXPECT_EQ(scroll_word(0, 7), 200);
  // The background moved by half: 340 * 100 / 200, 200 * 100 / 200.
  EXPECT_EQ(scroll_word(0, 8), 170);
  EXPECT_EQ(scroll_word(0, 9), 100);
  // ratio 200: a move of 10 moves the background 5, a move of 1 moves it 0.
  vm_mem[cam + pr::x] += 10;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 8), 175);
  vm_mem[cam + pr::x] += 1;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 351);
  EXPECT_EQ(scroll_word(0, 8), 175);
  // Clamped to the map.
  vm_mem[cam + pr::x] = 990;
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);
  // Region 1: the camera moves freely inside it; region 2 with speed 4: the
  // plane moves at most 4 a frame while the camera is inside it, at once
  // when it leaves.
  gfx_region[3] = {100, 220, 50, 150};
  gfx_region[4] = {20, 300, 20, 180};
  scroll_word(0, 4) = 3, scroll_word(0, 5) = 4, scroll_word(0, 3) = 4;
  vm_mem[cam + pr::x] = 680 + 150;  // screen column 150: inside region 3
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);
  vm_mem[cam + pr::x] = 680 + 240;  // screen column 240: 21 beyond region 3, inside region 2
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);  // clamped: 680 is the map's limit
  vm_mem[cam + pr::x] = 680 + 150, vm_mem[cam + pr::y] = 200 + 160;  // row 160: 11 below region 3, inside region 2
  s.frames(1);
  EXPECT_EQ(scroll_word(0, 6), 680);
  EXPECT_EQ(scroll_word(0, 7), 204);
  vm_mem[cam + pr::y] = 204 + 195;  // row 195: beyond region 2's bottom (180) by 16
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
  gfx_region[1] = {100, 200, 40, 140};
  call(builtin_start_scroll, {0, 0, 1, 0, 1, 0});
  scroll_word(0, 6) = 30, scroll_word(0, 7) = 20;
  const int a = s.kid(0), b = s.kid(1), c = s.kid(2);
  spr::place(a, 2, 30 + 20, 20 + 20, 10);  // screen (120, 60), centre (5, 5)
  spr::place(b, 3, 30 + 24, 20 + 20, 0);   // overlaps a, nearer: on top
  spr::place(c, 3, 30 - 2, 20 + 50, 0);    // half left of the window
  for (int p : {a, b, c}) vm_mem[p + pr::coord_type] = 1;
  s.frames(1);
  EXPECT_EQ(s.at(115, 55), 50);
  EXPECT_EQ(s.at(121, 58), 60);
  EXPECT_EQ(s.at(128, 64), 60);
  EXPECT_EQ(s.at(100, 90), 60);  // c's right half, inside the window
  EXPECT_EQ(s.at(99, 90), 0);    // its left half is clipped away
  EXPECT_EQ(s.at(150, 100), 9);
  // plane_mask 2: only in plane 1, which is not active.
  vm_mem[b + pr::plane_mask] = 2;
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
  vm_mem[s.kid(0) + pr::z] = 1;  // the process deeper than plane 3: hidden
  s.frames(1);
  EXPECT_EQ(s.at(50, 50), 22);
}

TEST_F(ScrollTest, StoppingAndRestartingRemovesTheProcessesNoPlaneShows) {
  s.add(1, 320, 200, [](int, int) { return 1; });
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  call(builtin_start_scroll, {1, 0, 1, 0, 0, 0});
  const int a = s.kid(0), b = s.kid(1);
  vm_mem[a + pr::coord_type] = 1;                           // shown by every plane
  vm_mem[b + pr::coord_type] = 1, vm_mem[b + pr::plane_mask] = 1;  // plane 0 only
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  EXPECT_EQ(vm_mem[a + pr::status], st_alive);
  EXPECT_EQ(vm_mem[b + pr::status], st_free);
  call(builtin_stop_scroll, {1});
  EXPECT_EQ(vm_mem[a + pr::status], st_alive);
  call(builtin_stop_scroll, {0});
  EXPECT_EQ(vm_mem[a + pr::status], st_free);
}

// A game stops a plane while processes it showed are running. The process
// that stops it and its caller, waiting for it in this run, are only marked
// killed (the interpreter is still working on them) and go at the next frame
// start; every other goes at once: signal answers 0 and revives nothing, and
// a new process takes the freed record in the same frame.
TEST(ScrollPlanes, StoppingAPlaneRemovesAtOnceAllButTheRunningChain) {
  spr::Screen s(3, R"(
.global r[5]
stopper:             ; kid 0 goes on here
  push_const r
  call_process helper
  assign_drop          ; r[0]: the helper
  push_const r+1
  push_local status
  assign_drop          ; r[1]: kid 0's status after the stop
sl:
  frame
  jump sl
process helper
  param_count 0
  push_local_addr coord_type
  push_const 1
  assign_drop
  push_const 0
  call_builtin_drop stop_scroll
  push_const r+2
  push_global kid+1
  push_const 1
  call_builtin signal
  assign_drop          ; r[2]: signal(kid 1, wake)
  push_const r+3
  call_process idler
  assign_drop          ; r[3]: a new process
  push_const r+4
  push_local status
  assign_drop          ; r[4]: the helper's status after the stop
hl:
  frame
  jump hl
)");
  s.add(1, 320, 200, [](int, int) { return 1; });
  spr::call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  const int k0 = s.kid(0), k1 = s.kid(1), k2 = s.kid(2);
  for (int k : {k0, k1, k2}) vm_mem[k + pr::coord_type] = 1;
  vm_mem[k2 + pr::plane_mask] = 1;
  vm_mem[k0 + pr::saved_ip] = s.addr("stopper");
  s.frames(1);
  const int r = s.addr("r"), helper = vm_mem[r];
  ASSERT_TRUE(valid_record(helper));
  EXPECT_EQ(vm_mem[r + 1], st_killed);
  EXPECT_EQ(vm_mem[r + 2], 0);
  EXPECT_EQ(vm_mem[r + 3], k1);
  EXPECT_EQ(vm_mem[r + 4], st_killed);
  EXPECT_EQ(vm_mem[k1 + pr::status], st_alive);  // the new process
  EXPECT_EQ(vm_mem[k2 + pr::status], st_free);
  EXPECT_EQ(vm_mem[k0 + pr::status], st_killed);
  s.frames(1);
  EXPECT_EQ(vm_mem[k0 + pr::status], st_free);
  EXPECT_EQ(vm_mem[helper + pr::status], st_free);
  EXPECT_EQ(vm_mem[k1 + pr::status], st_alive);
  stop_all_planes();
}

TEST_F(ScrollTest, UnloadingAShownMapStopsThePlane) {
  const int code = call(builtin_new_map, {64, 48, 0, 0, 7});
  ASSERT_GE(code, 1000);
  call(builtin_start_scroll, {0, 0, code, 0, 0, 0});
  s.frames(1);
  EXPECT_EQ(s.at(100, 100), 7);
  call(builtin_unload_map, {code});
  s.frames(1);
  EXPECT_EQ(gfx_scroll_planes[0].on, 0);
}

TEST_F(ScrollTest, BadArgumentsGiveTheirErrors) {
  s.add(1, 50, 50, [](int, int) { return 1; });
  gfx_region[5] = {10, 10, 0, 50};  // no width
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
  EXPECT_EQ(gfx_scroll_planes[0].pos0_x, 30);
}

}  // namespace

namespace {

// At equal depth a plane is painted after the drawings, the pointer and the
// texts, so it covers them; each of them comes through once it is nearer.
TEST(PlaneTies, ScrollPlaneCoversTextsAndDrawingsAtEqualDepth) {
  spr::Screen s(1, ".strvar msg[8] = \"\\xDB\"\n");
  s.add(1, 320, 200, [](int, int) { return 11; });
  std::memset(gfx_fonts[0] + 5452 + 48 * 0xDB, 1, 48);
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 0});
  call(builtin_write, {0, 200, 100, 0, s.addr("msg")});
  call(builtin_draw, {3, 9, 15, 0, 10, 10, 20, 20});
  scroll_word(0, 0) = 0;
  vm_mem[gw::text_z] = 0, vm_mem[gw::draw_z] = 0;
  s.frames(1);
  EXPECT_EQ(s.at(202, 102), 11);  // the text behind the plane
  EXPECT_EQ(s.at(15, 15), 11);    // the drawing behind the plane
  vm_mem[gw::text_z] = -1, vm_mem[gw::draw_z] = -1;
  s.frames(1);
  EXPECT_EQ(s.at(202, 102), 1);
  EXPECT_EQ(s.at(15, 15), 9);
  call(builtin_delete_draw, {-1});
  call(builtin_delete_text, {0});
  stop_all_planes();
}

}  // namespace
