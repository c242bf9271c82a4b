// Pixel-exact collision: overlapping, touching and separated graphics,
// transparent pixels, mirrors, scaling and rotation, the order of
// successive results, the mouse pointer, scroll coordinates and the errors.
#include <string>
#include <tuple>
#include <vector>

#include "tests/sprite_fixture.h"

namespace {

using spr::call;

// Graphics, each with its centre at (0, 0): 1 a solid 10 x 10 square, 2
// the same with its right column transparent, 4 a solid 10 x 2 bar, 5 a
// 10 x 10 ring (transparent inside), 6 a solid 4 x 2 bar.
struct Arena : spr::Screen {
  explicit Arena(const std::string &globals = "") : spr::Screen(4, globals) {
    add(1, 10, 10, [](int, int) { return 5; }, 0, 0);
    add(2, 10, 10, [](int i, int) { return i == 9 ? 0 : 5; }, 0, 0);
    add(4, 10, 2, [](int, int) { return 5; }, 0, 0);
    add(5, 10, 10, [](int i, int j) { return i == 0 || j == 0 || i == 9 || j == 9 ? 5 : 0; }, 0, 0);
    add(6, 4, 2, [](int, int) { return 5; }, 0, 0);
    for (int k = 1; k < 4; k++) spr::place(kid(k), 0, 0, 0);
  }
  int type() { return vm_mem[kid(1) + pr::process_type]; }
  // collision(type) called by process `caller`
  int collide(int caller, int t) {
    const int old = vm_id;
    vm_id = caller;
    const int r = call(builtin_collision, {t});
    vm_id = old;
    return r;
  }
  void new_frame() {
    for (int k = 0; k < 4; k++) vm_mem[kid(k) + pr::scan_cursor] = 0;
  }
};

TEST(Collision, ShapesAndPlacements) {
  Arena a;
  // caller graph and place; candidate graph, x, y, flags, size, angle; hit
  struct Case {
    int graph, x, y, cgraph, cx, cy, cflags, csize, cangle;
    bool hit;
  };
  const Case cases[] = {
      {1, 100, 100, 1, 105, 105, 0, 100, 0, true},     // overlapping
      {1, 100, 100, 1, 109, 100, 0, 100, 0, true},     // sharing one column
      {1, 100, 100, 1, 110, 100, 0, 100, 0, false},    // side by side
      {2, 100, 100, 1, 109, 100, 0, 100, 0, false},    // the shared column is transparent in the caller
      {1, 100, 100, 2, 91, 100, 0, 100, 0, false},     // ... in the candidate
      {1, 100, 100, 2, 100, 100, 1, 100, 0, true},     // mirrored about its centre (0, 0): 91..100, opaque at 100
      {1, 100, 100, 2, 100, 100, 5, 100, 0, true},     // the transparency bit changes nothing
      {5, 100, 100, 6, 102, 104, 0, 100, 0, false},    // inside the ring's hole
      {5, 100, 100, 6, 102, 104, 0, 200, 0, true},     // doubled it reaches the ring
      {1, 100, 100, 1, 80, 80, 0, 200, 0, false},      // doubled, ends at 99
      {1, 100, 100, 1, 81, 85, 0, 200, 0, true},       // doubled, ends at 100 on the left
      {1, 100, 100, 4, 95, 80, 0, 1000, 0, false},     // scaled, ending one row above the caller
      {1, 100, 100, 4, 95, 81, 0, 1000, 0, true},      // scaled, its bottom row on the caller's top row
      {1, 100, 100, 4, 109, 95, 0, 1000, 0, true},     // the same contact on the caller's right side
      {1, 100, 100, 4, 1, 95, 0, 1000, 0, true},       // ... and on its left side
      {1, 100, 100, 4, 112, 104, 0, 100, 45000, false},  // turned, just short
      {1, 100, 100, 4, 110, 102, 0, 100, 90000, false},  // turned upright (110..111, 93..102) beside the caller
      {1, 100, 100, 4, 109, 102, 0, 100, 90000, true},   // one column nearer
  };
  for (const Case &c : cases) {
    spr::place(a.kid(0), c.graph, c.x, c.y);
    spr::place(a.kid(1), c.cgraph, c.cx, c.cy, 0, c.cflags, c.csize, c.cangle);
    a.new_frame();
    EXPECT_EQ(a.collide(a.kid(0), a.type()), c.hit ? a.kid(1) : 0)
        << "candidate " << c.cgraph << " at " << c.cx << "," << c.cy << " size " << c.csize << " angle " << c.cangle;
  }
}

TEST(Collision, TestWalksThePixelsTheRasteriserDraws) {
  Arena a;
  // For rotated and scaled candidates, a one-pixel caller hits exactly where
  // the candidate's drawing covers a pixel.
  a.add(8, 1, 1, [](int, int) { return 5; }, 0, 0);
  a.add(7, 7, 5, [](int i, int j) { return (i + j) % 3 ? 4 : 0; }, 3, 2);
  const std::tuple<int, int, int> shapes[] = {{100, 0, 0}, {170, 0, 1}, {100, 33000, 2}, {250, 120000, 3}, {60, 300000, 0}};
  for (auto [size, angle, flags] : shapes) {
    a.clear(0);
    spr::place(a.kid(1), 7, 50, 50, 0, flags, size, angle);
    spr::place(a.kid(0), 0, 0, 0);
    a.frames(1);
    std::vector<uint8_t> drawn(gfx_frame_buffer, gfx_frame_buffer + 320 * 200);
    int wrong = 0;
    for (int y = 35; y < 65; y++)
      for (int x = 35; x < 65; x++) {
        spr::place(a.kid(0), 8, x, y);
        a.new_frame();
        wrong += (a.collide(a.kid(0), a.type()) != 0) != (drawn[y * 320 + x] == 4);
      }
    EXPECT_EQ(wrong, 0) << size << " " << angle << " " << flags;
  }
}

TEST(Collision, SuccessiveCallsGiveTheNextInRecordOrder) {
  Arena a;
  spr::place(a.kid(0), 1, 100, 100);
  for (int k = 1; k < 4; k++) spr::place(a.kid(k), 1, 100 + k, 100);
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(2));
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(3));
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
  // another type starts again; a frame clears the search
  EXPECT_EQ(a.collide(a.kid(0), a.type() + 1), 0);
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  a.frames(1);
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  // dead, sleeping and mode-7 processes are not candidates; frozen ones are
  vm_mem[a.kid(1) + pr::status] = st_sleeping;
  vm_mem[a.kid(2) + pr::status] = st_frozen;
  vm_mem[a.kid(3) + pr::coord_type] = 2;
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(2));
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
  vm_mem[a.kid(1) + pr::status] = st_alive, vm_mem[a.kid(2) + pr::status] = st_alive;
}

TEST(Collision, DirectionTablesChooseTheGraphicTestedUnturned) {
  // Four headings of a quarter turn each: the 10 x 2 bar, the 4 x 2 bar, the
  // 4 x 2 bar mirrored, the square.
  Arena a(".global dirs[5] = 4, 4, 6, -6, 1\n.global bad[2] = 0, 1\n");
  spr::place(a.kid(0), 1, 100, 100);
  const int candidate = a.kid(1);
  // candidate's angle -> hit, flags bit 0 after the test
  const std::tuple<int, bool, int> cases[] = {
      {0, false, 0},       // the 10 x 2 bar at 95..104 x 95..96, above the caller
      {-90000, true, 0},   // the square at 95..104 x 95..104, not turned by the angle
      {180000, false, 1},  // the small bar mirrored to 92..95, left of the caller
  };
  for (const auto &[angle, hit, mirrored] : cases) {
    spr::place(candidate, 6, 95, 95, 0, 0, 100, angle);
    vm_mem[candidate + pr::graph_table] = a.addr("dirs");
    a.new_frame();
    EXPECT_EQ(a.collide(a.kid(0), a.type()), hit ? candidate : 0) << angle;
    EXPECT_EQ(vm_mem[candidate + pr::flags] & 1, mirrored) << angle;
    // the test only looks: the process keeps its graph and its angle
    EXPECT_EQ(vm_mem[candidate + pr::graph], 6) << angle;
    EXPECT_EQ(vm_mem[candidate + pr::angle], angle) << angle;
  }
  // an unusable table gives no graphic, so no collision
  spr::place(candidate, 1, 100, 100);
  vm_mem[candidate + pr::graph_table] = a.addr("bad");
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
}

TEST(Collision, MousePointerOnOpaquePixels) {
  Arena a;
  spr::place(a.kid(0), 5, 100, 100);  // the ring: 100..109, hollow inside
  game_word *mouse = vm_mem + gw::mouse;
  // pointer -> hit
  const std::tuple<int, int, bool> cases[] = {{100, 100, true}, {109, 105, true}, {104, 104, false}, {110, 105, false}};
  for (auto [x, y, hit] : cases) {
    mouse[0] = x, mouse[1] = y;
    EXPECT_EQ(a.collide(a.kid(0), 0), hit ? a.kid(0) : 0) << x << "," << y;
  }
}

TEST(Collision, ScrollCoordinatesThroughTheFirstPlane) {
  Arena a;
  plane_rt saved[10];
  std::copy(gfx_scroll_planes, gfx_scroll_planes + 10, saved);
  gfx_scroll_planes[2] = {1, 0, 10, 20, 200, 100, 500, 300, 0, 0};  // map (500, 300) shows at screen (10, 20)
  spr::place(a.kid(0), 1, 590, 380);  // in the plane: screen (100, 100)
  vm_mem[a.kid(0) + pr::coord_type] = 1;
  spr::place(a.kid(1), 1, 105, 105);  // on the screen
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  vm_mem[a.kid(0) + pr::plane_mask] = 1;  // not shown by plane 2: no search
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
  // the candidate in the same plane, the caller on the screen
  vm_mem[a.kid(0) + pr::plane_mask] = 0, vm_mem[a.kid(0) + pr::coord_type] = 0;
  spr::place(a.kid(0), 1, 100, 100);
  spr::place(a.kid(1), 1, 595, 385);
  vm_mem[a.kid(1) + pr::coord_type] = 1;
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  std::copy(saved, saved + 10, gfx_scroll_planes);
}

// The same through a plane the game started: the window and the map
// position start_scroll and move_scroll keep are the ones collision uses.
TEST(Collision, ScrollCoordinatesOfAStartedPlane) {
  Arena a;
  a.add(7, 640, 400, [](int, int) { return 3; }, 0, 0);
  ASSERT_EQ(call(builtin_start_scroll, {0, 0, 7, 0, 0, 0}), 0);
  vm_mem[gw::scroll + 6] = 300, vm_mem[gw::scroll + 7] = 150;  // x0, y0: the window's top-left corner on the map
  call(builtin_move_scroll, {0});
  spr::place(a.kid(0), 1, 400, 250);  // in the plane: screen (100, 100)
  vm_mem[a.kid(0) + pr::coord_type] = 1;
  spr::place(a.kid(1), 1, 105, 105);  // on the screen
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  spr::place(a.kid(1), 1, 205, 205);  // far from it on the screen
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
  stop_all_planes();
}

TEST(Collision, HugeCallersAndBadGraphics) {
  Arena a;
  // A caller scaled to a box of millions of pixels a side gets a mask of the
  // area near the screen; it still finds a candidate there.
  spr::place(a.kid(0), 1, 100, 100, 0, 0, 2000000000);
  spr::place(a.kid(1), 1, 150, 150);
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), a.kid(1));
  spr::place(a.kid(0), 1, 100, 100, 0, 0, 100, 0);
  // candidates with a missing graphic are skipped without an error
  spr::place(a.kid(1), 999, 100, 100);
  vm_mem[a.kid(2) + pr::file] = 70;
  a.new_frame();
  EXPECT_EQ(a.collide(a.kid(0), a.type()), 0);
}

TEST(Collision, ErrorsAsTheGameSeesThem) {
  // template words -> expected first line
  const std::pair<std::string, std::string> cases[] = {
      {".template graph = 1\n", "Error 121 (collision)"},
      {".template graph = 1\n.template file = 64\n", "Error 109 (collision)"},
      {".template coord_type = 2\n", "Error 139 (collision)"},
      {"", "Error 110 (collision)"},
  };
  for (auto &[code, want] : cases) {
    harness::Run r = harness::run_game(code + "process main\n  push_const 1\n  call_builtin collision\n  drop\n  push_const 0\n  call_builtin exit\n");
    EXPECT_NE(r.out.find(want), std::string::npos) << code << "\n" << r.out;
  }
}

}  // namespace
