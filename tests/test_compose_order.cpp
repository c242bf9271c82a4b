// Frame composition: depth order and its ties, the background restore
// types, sleeping processes, skipped frames and the dirty rectangles.
#include <algorithm>
#include <climits>
#include <random>

#include "tests/sprite_fixture.h"

namespace {

int solid(int c) { return c; }

std::vector<int> painted;
void record_sprite(uint8_t *, int, int, int, int, int, int, int, int, int) { painted.push_back(vm_scheduled_id); }

// The painting order as a selection sort over the processes finds it.
std::vector<int> selection_order() {
  std::vector<int> order, done;
  for (;;) {
    int best = -1;
    int32_t bz = INT_MIN;
    for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len) {
      const game_word *r = vm_mem + p;
      bool ok = (r[pr::status] == 2 || r[pr::status] == 4) && r[pr::coord_type] == 0 &&
                std::find(done.begin(), done.end(), p) == done.end();
      if (ok && r[pr::z] > bz) best = p, bz = r[pr::z];
    }
    if (best < 0) return order;
    done.push_back(best);
    if (vm_mem[best + pr::graph] > 0) order.push_back(best);
  }
}

TEST(ComposeOrder, EqualDepthsFollowRecordOrderAndDeeperIsBehind) {
  spr::Screen s(3);
  for (int c = 1; c <= 3; c++) s.add(c, 8, 8, [c](int, int) { return solid(10 * c); });
  spr::place(s.kid(0), 1, 50, 50, 5);
  spr::place(s.kid(1), 2, 50, 50, 5);  // same depth, later record: on top
  spr::place(s.kid(2), 3, 52, 52, 6);  // deeper: behind both
  s.frames(1);
  EXPECT_EQ(s.at(46, 46), 20);  // kids 0 and 1 cover 46..53, kid 2 48..55
  EXPECT_EQ(s.at(50, 50), 20);
  EXPECT_EQ(s.at(55, 55), 30);
  vm_mem[s.kid(2) + pr::z] = 4;  // now nearest
  s.frames(1);
  EXPECT_EQ(s.at(50, 50), 30);
  EXPECT_EQ(s.at(46, 46), 20);
}

TEST(ComposeOrder, SortedOrderEqualsTheSelectionSort) {
  spr::Screen s(300);
  s.add(1, 2, 2, [](int, int) { return 3; });
  std::mt19937 rng(7);
  for (int i = 0; i < 300; i++) {
    spr::place(s.kid(i), i % 7 ? 1 : 0, 10, 10, int(rng() % 9) - 4);
    if (i % 11 == 0) vm_mem[s.kid(i) + pr::z] = INT_MIN;  // never beats the starting bound
    if (i % 13 == 0) vm_mem[s.kid(i) + pr::z] = INT_MAX;
    if (i % 17 == 0) vm_mem[s.kid(i) + pr::status] = st_frozen;
    if (i % 19 == 0) vm_mem[s.kid(i) + pr::coord_type] = 1;
  }
  painted.clear();
  gfx_sprite_draw_hook = record_sprite;
  s.frames(1);
  gfx_sprite_draw_hook = nullptr;
  EXPECT_EQ(painted, selection_order());
  EXPECT_GT(painted.size(), 200u);
}

TEST(ComposeOrder, TextsPointerAndProcessesAtEqualDepth) {
  spr::Screen s(1, ".strvar msg[8] = \"\\xDB\\xDB\"\n");
  s.add(1, 40, 40, [](int, int) { return 50; });
  s.add(2, 40, 40, [](int, int) { return 60; });
  // a solid block character of the system font under the pointer and the sprite
  std::memset(gfx_fonts[0] + 5452 + 48 * 0xDB, 1, 48);
  vm_eval_stack[++vm_sp] = 0, vm_eval_stack[++vm_sp] = 100, vm_eval_stack[++vm_sp] = 100, vm_eval_stack[++vm_sp] = 0, vm_eval_stack[++vm_sp] = s.addr("msg");
  builtin_write();
  vm_sp--;
  game_word *mouse = vm_mem + gw::mouse;
  mouse[0] = 105, mouse[1] = 104, mouse[4] = 2, mouse[2] = 0;
  vm_mem[gw::text_z] = 0;
  spr::place(s.kid(0), 1, 200, 200, 0);  // off the texts
  s.frames(1);
  // texts cover the pointer at equal depth
  EXPECT_NE(s.at(101, 101), 60);
  EXPECT_EQ(s.at(120, 120), 60);
  // a process at the texts' depth covers them
  spr::place(s.kid(0), 1, 105, 104, 0);
  s.frames(1);
  EXPECT_EQ(s.at(101, 101), 50);
  // the pointer at -512 lies on top of everything
  mouse[2] = -512;
  s.frames(1);
  EXPECT_EQ(s.at(101, 101), 60);
  mouse[4] = 0;
}

TEST(ComposeOrder, RestoreTypes) {
  spr::Screen s(1);
  s.add(1, 4, 4, [](int, int) { return 70; });
  std::fill(gfx_background_buffer, gfx_background_buffer + gfx_screen_width * gfx_screen_height, 5);
  std::fill(gfx_frame_buffer, gfx_frame_buffer + gfx_screen_width * gfx_screen_height, 5);
  // restore type, whether the old picture remains after moving
  for (auto [type, trail] : {std::pair{0, false}, {1, false}, {2, true}, {-1, true}}) {
    vm_mem[gw::restore_type] = type;
    spr::place(s.kid(0), 1, 20, 20);
    s.frames(2);
    spr::place(s.kid(0), 1, 60, 20);
    s.frames(1);
    EXPECT_EQ(s.at(20, 20) == 70, trail) << type;
    EXPECT_EQ(s.at(60, 20), 70);
    std::fill(gfx_frame_buffer, gfx_frame_buffer + gfx_screen_width * gfx_screen_height, 5);
  }
  vm_mem[gw::restore_type] = 0;
}

TEST(ComposeOrder, SleepingProcessIsRemovedByThePartialRestore) {
  spr::Screen s(1);
  s.add(1, 4, 4, [](int, int) { return 70; });
  spr::place(s.kid(0), 1, 30, 30);
  s.frames(1);
  EXPECT_EQ(s.at(30, 30), 70);
  vm_mem[s.kid(0) + pr::status] = st_sleeping;
  s.frames(1);
  EXPECT_EQ(s.at(30, 30), 0);
  EXPECT_EQ(vm_mem[s.kid(0) + pr::drawn_box + 2], -1);
}

TEST(ComposeOrder, SkippedFrameIsNeitherComposedNorFaded) {
  spr::Screen s(1);
  s.add(1, 4, 4, [](int, int) { return 70; });
  spr::place(s.kid(0), 1, 30, 30);
  gfx_fade_level_r = gfx_fade_level_g = gfx_fade_level_b = 64;
  gfx_fade_target_r = gfx_fade_target_g = gfx_fade_target_b = 0;
  eng_skip_this_frame = 1;
  frame_end();
  eng_skip_this_frame = 0;
  EXPECT_EQ(s.at(30, 30), 0);
  EXPECT_EQ(gfx_fade_level_r, 64);
  frame_end();
  EXPECT_EQ(s.at(30, 30), 70);
  EXPECT_LT(gfx_fade_level_r, 64);
  EXPECT_EQ(vm_mem[gw::fading], 1);
  while (fade_step_pending()) frame_end();
  frame_end();
  EXPECT_EQ(vm_mem[gw::fading], 0);
}

TEST(ComposeOrder, DirtyRectanglesUnlessDumpAndRestoreAreWhole) {
  spr::Screen s(1);
  s.add(1, 4, 4, [](int, int) { return 70; });
  spr::place(s.kid(0), 1, 30, 30);
  auto rows_marked = [] {
    int n = 0;
    for (int y = 0; y < gfx_screen_height; y++) n += gfx_dirty_spans[y].l0 != 0;
    return n;
  };
  for (auto [dump, rest, marked] : {std::tuple{1, 1, 0}, {0, 1, 4}, {1, 0, 4}, {0, 0, 4}}) {
    vm_mem[gw::dump_type] = dump, vm_mem[gw::restore_type] = rest;
    s.frames(2);
    EXPECT_EQ(rows_marked(), marked) << dump << rest;
    EXPECT_EQ(gfx_dirty_spans[28].s0, marked ? 28 : 0);
  }
  vm_mem[gw::dump_type] = 0, vm_mem[gw::restore_type] = 0;
}


// The game moves the mouse during its frame (here a hook after each
// process's turn does): the frame is composed with the mouse as it is at the
// frame's end, kept inside the screen, and the pointer is drawn there.
TEST(ComposeOrder, PointerDrawnWhereTheFrameLeftTheMouse) {
  spr::Screen s(1);
  s.add(3, 4, 4, [](int, int) { return 60; });
  game_word *mouse = vm_mem + gw::mouse;
  mouse[3] = 0, mouse[4] = 3, mouse[2] = -512;
  for (auto [x, y, drawn_x, drawn_y] : {std::tuple{5000, 50, 319, 50}, {40, -30, 40, 0}, {100, 120, 100, 120}}) {
    static int to_x, to_y;
    to_x = x, to_y = y;
    vm_post_process = [] { vm_mem[gw::mouse] = to_x, vm_mem[gw::mouse + 1] = to_y; };
    s.clear(0);
    s.frames(1);
    vm_post_process = nullptr;
    EXPECT_EQ(mouse[0], drawn_x) << x;
    EXPECT_EQ(mouse[1], drawn_y) << y;
    EXPECT_EQ(s.at(drawn_x, drawn_y), 60) << x << "," << y;
  }
  mouse[4] = 0;
}

}  // namespace
