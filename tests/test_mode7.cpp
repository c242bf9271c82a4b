// Mode-7 planes: the floor rows against a per-pixel evaluation of the
// projection, the exterior and outside colour, ceilings, the camera, the
// processes' projected places, sizes, order and direction graphics, errors
// and unloading.
#include <cmath>

#include "tests/plane_fixture.h"

namespace {

using planes::call;
using planes::m7_word;

int floor_colour(int i, int j) { return (i * 3 + j * 5) % 60 + 1; }
int exterior_colour(int i, int j) { return 100 + i + 16 * j % 50; }

struct Mode7Test : ::testing::Test {
  spr::Screen s{6, ".global dirs[5]\n"};
  int cam = 0;
  Mode7Test() {
    s.add(1, 64, 64, floor_colour);
    s.add(2, 16, 8, exterior_colour);
    s.add(3, 12, 8, exterior_colour);  // sides not powers of two
    s.add(4, 10, 10, [](int, int) { return 77; });
    s.add(5, 10, 10, [](int, int) { return 88; });
    s.add(6, 10, 10, [](int, int) { return 66; });
    cam = s.kid(0);
    spr::place(cam, 0, 32, 32, 0, 0, 100, 30000);
    s.clear(123);
  }
  ~Mode7Test() override { stop_all_planes(); }

  // The colour the floor of a 320 x 200 window at (0, 0) shows at (i, j),
  // or -1 where the row is not painted, evaluated pixel by pixel.
  int expected(int i, int j, int ext_w, int ext_h) {
    const int32_t angle = vm_mem[cam + pr::angle], height = m7_word(0, 2), horizon = m7_word(0, 4);
    const int a = int(int64_t(angle) * 4096 / 360000);
    const float rad = float(double(float(angle)) / 57295.77951), back = float(m7_word(0, 3) * 65536);
    const int32_t ex = vm_mem[cam + pr::x] * 65536 - int32_t(std::cos(rad) * back);
    const int32_t ey = vm_mem[cam + pr::y] * 65536 + int32_t(std::sin(rad) * back);
    const int k = horizon - j - 1;
    if (height > 0 ? k >= 0 : k <= 0) return -1;
    const int64_t z = int64_t(std::abs(height)) * 16384 / std::abs(k);
    const int32_t sn = int32_t((z * gfx_mode7_sine[a]) >> 24), cs = int32_t((z * gfx_mode7_cosine[a]) >> 24);
    const int32_t f = m7_word(0, 5) * 320 / 320;
    const uint32_t u = uint32_t(ex) + uint32_t(cs) * f - uint32_t(sn) * 160 + uint32_t(i) * uint32_t(sn);
    const uint32_t v = uint32_t(ey) - uint32_t(sn) * f - uint32_t(cs) * 160 + uint32_t(i) * uint32_t(cs);
    const int col = int32_t(u) >> 16, row = int32_t(v) >> 16;
    if (col >= 0 && col < 64 && row >= 0 && row < 64) return floor_colour(col, row);
    if (ext_w) return exterior_colour(col & (ext_w - 1), row & (ext_h - 1));
    return m7_word(0, 6);
  }
  ::testing::AssertionResult floor_is(int ext_w, int ext_h) {
    int outside = 0, exterior = 0;
    for (int j = 0; j < 200; j++)
      for (int i = 0; i < 320; i++) {
        int want = expected(i, j, ext_w, ext_h);
        if (want == -1) want = 123;
        outside += want == m7_word(0, 6);
        exterior += want >= 100 && want != 123;
        if (s.at(i, j) != want)
          return ::testing::AssertionFailure() << "pixel (" << i << ", " << j << ") is " << int(s.at(i, j)) << ", wanted "
                                               << want;
      }
    if (ext_w ? exterior == 0 : outside == 0) return ::testing::AssertionFailure() << "nothing outside the map seen";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Mode7Test, FloorRowsAreTheProjectionOfTheMapWithTheExteriorRepeated) {
  ASSERT_EQ(call(builtin_start_mode7, {0, 0, 1, 2, 0, 50}), 0);
  EXPECT_EQ(m7_word(0, 4), 50);
  m7_word(0, 1) = cam, m7_word(0, 6) = 200;
  s.frames(1);
  EXPECT_TRUE(floor_is(16, 8));
  // Turning and moving; an exterior whose sides are not powers of two is
  // not used.
  call(builtin_start_mode7, {0, 0, 1, 3, 0, 70});
  vm_mem[cam + pr::angle] = 200000, vm_mem[cam + pr::x] = 10;
  s.clear(123);
  s.frames(1);
  EXPECT_TRUE(floor_is(0, 0));
  // A negative height paints a ceiling above the horizon only.
  m7_word(0, 2) = -40;
  s.clear(123);
  s.frames(1);
  EXPECT_TRUE(floor_is(0, 0));
  EXPECT_EQ(s.at(5, 150), 123);
  // Map positions that wrap round 32 bits along a row.
  m7_word(0, 2) = 32, vm_mem[cam + pr::x] = 32760, vm_mem[cam + pr::angle] = 350000;
  s.clear(123);
  s.frames(1);
  EXPECT_TRUE(floor_is(0, 0));
}

TEST_F(Mode7Test, NothingIsPaintedWithoutALiveCameraAndTheCamerasAngleIsNormalised) {
  call(builtin_start_mode7, {0, 0, 1, 2, 0, 50});
  s.frames(1);
  EXPECT_EQ(s.count(123), 320 * 200);
  m7_word(0, 1) = cam + 2;
  s.frames(1);
  EXPECT_EQ(s.count(123), 320 * 200);
  m7_word(0, 1) = cam;
  for (auto [in, out] : std::vector<std::pair<int, int>>{{720000, 360000}, {-90000, 270000}, {360000, 360000}}) {
    vm_mem[cam + pr::angle] = in;
    s.frames(1);
    EXPECT_EQ(vm_mem[cam + pr::angle], out);
  }
  EXPECT_LT(s.count(123), 320 * 100);
}

TEST_F(Mode7Test, ProcessesAreProjectedScaledAndDrawnFromTheFarthest) {
  call(builtin_start_mode7, {0, 0, 1, 2, 0, 50});
  spr::place(cam, 0, 1000, 1000);  // looking towards growing x, the eye at (936, 1000)
  m7_word(0, 1) = cam;
  const int p = s.kid(1), q = s.kid(2), r = s.kid(3), behind = s.kid(4);
  spr::place(p, 4, 1036, 1000);  // 100 pixels in front of the eye
  spr::place(q, 4, 1036, 990);   // a little to the left
  spr::place(r, 5, 1056, 1000);  // farther, behind p on the screen
  spr::place(behind, 4, 900, 1000);
  for (int k : {p, q, r, behind}) vm_mem[k + pr::coord_type] = 2;
  s.frames(1);
  EXPECT_EQ(vm_mem[p + pr::m7_depth], 1600);
  EXPECT_EQ(vm_mem[p + pr::m7_side], 0);
  EXPECT_EQ(vm_mem[q + pr::m7_depth], 1599);
  EXPECT_EQ(vm_mem[q + pr::m7_side], -159);
  EXPECT_LT(vm_mem[behind + pr::m7_depth], 0);
  // p: row 50 + 81 / 4, column 160, size 64: 6 x 6 standing on row 70.
  for (int y = 65; y <= 70; y++)
    for (int x = 157; x <= 162; x++) EXPECT_EQ(s.at(x, y), 77) << x << ", " << y;
  EXPECT_NE(s.at(156, 68), 77);
  EXPECT_NE(s.at(163, 68), 77);
  EXPECT_NE(s.at(160, 71), 77);
  EXPECT_EQ(s.at(160, 64), 88);  // r, size 53, rows 63..67, under p
  EXPECT_EQ(s.at(134, 68), 77);  // q at column 135
  // At equal depth the greater z is drawn first.
  spr::place(r, 6, 1036, 1000, 5);
  vm_mem[r + pr::coord_type] = 2;
  s.frames(1);
  EXPECT_EQ(s.at(160, 68), 77);
  vm_mem[p + pr::z] = 9;
  s.frames(1);
  EXPECT_EQ(s.at(160, 68), 66);
}

TEST_F(Mode7Test, DirectionTablesChooseTheGraphicByTheSideTheEyeSees) {
  call(builtin_start_mode7, {0, 0, 1, 2, 0, 50});
  spr::place(cam, 0, 1000, 1000);
  m7_word(0, 1) = cam;
  const int dirs = s.addr("dirs");
  for (int i = 0; i < 5; i++) vm_mem[dirs + i] = std::array<int, 5>{4, 4, -5, 6, 4}[size_t(i)];
  const int p = s.kid(1);
  spr::place(p, 0, 1036, 1000);
  vm_mem[p + pr::coord_type] = 2, vm_mem[p + pr::graph_table] = dirs;
  for (auto [angle, graph, mirrored] : std::vector<std::array<int, 3>>{
           {0, 5, 1}, {40000, 5, 1}, {-90000, 4, 0}, {90000, 6, 0}, {180000, 4, 0}, {270000, 4, 0}}) {
    vm_mem[p + pr::angle] = angle;
    s.frames(1);
    EXPECT_EQ(vm_mem[p + pr::graph], graph) << angle;
    EXPECT_EQ(vm_mem[p + pr::flags] & 1, mirrored) << angle;
  }
}

TEST_F(Mode7Test, StoppingRemovesTheProcessesOnTheFloorAndUnloadingStopsThePlane) {
  const int code = call(builtin_new_map, {32, 32, 0, 0, 9});
  call(builtin_start_mode7, {0, 0, code, 0, 0, 50});
  call(builtin_start_mode7, {1, 0, 1, 0, 0, 50});
  m7_word(0, 1) = cam;
  const int p = s.kid(1);
  vm_mem[p + pr::coord_type] = 2, vm_mem[p + pr::plane_mask] = 1;
  call(builtin_unload_map, {code});
  s.frames(1);
  EXPECT_EQ(gfx_mode7_planes[0].on, 0);
  EXPECT_EQ(vm_mem[p + pr::status], st_free);
  EXPECT_EQ(s.count(123), 320 * 200);
  EXPECT_EQ(call(builtin_stop_mode7, {1}), 1);
  EXPECT_EQ(gfx_mode7_planes[1].on, 0);
}

TEST_F(Mode7Test, BadArgumentsGiveTheirErrors) {
  gfx_region[5] = {10, 20, 30, 30};  // no height
  planes::expect_errors({
      {131, builtin_start_mode7, {10, 0, 1, 0, 0, 50}}, {131, builtin_stop_mode7, {-1}},
      {108, builtin_start_mode7, {0, 0, 1, 0, -1, 50}}, {146, builtin_start_mode7, {0, 0, 1, 0, 5, 50}},
      {109, builtin_start_mode7, {0, -1, 1, 0, 0, 50}}, {110, builtin_start_mode7, {0, 0, 1, 2000, 0, 50}},
      {111, builtin_start_mode7, {0, 9, 1, 0, 0, 50}},  {132, builtin_start_mode7, {0, 0, 0, 99, 0, 50}},
  });
}

TEST(Mode7Tables, SineAndCosineHaveTheirExactPointsAndSymmetries) {
  init_sin_tables();
  EXPECT_EQ(gfx_mode7_sine[1024], 1 << 24);
  EXPECT_EQ(gfx_mode7_cosine[2048], -(1 << 24));
  EXPECT_EQ(gfx_mode7_sine[4096], 0);
  EXPECT_NEAR(gfx_mode7_sine[512], std::sqrt(0.5) * (1 << 24), 2e-4 * (1 << 24));
  for (int i = 1; i < 1024; i++) {
    ASSERT_EQ(gfx_mode7_sine[2048 + i], -gfx_mode7_sine[i]);
    ASSERT_EQ(gfx_mode7_cosine[1024 - i], gfx_mode7_sine[i]);
    ASSERT_EQ(gfx_mode7_cosine[3072 + i], gfx_mode7_sine[i]);
  }
}

}  // namespace

namespace {

// At equal depth a mode-7 plane is painted after the drawings and the texts,
// so it covers them; each of them comes through once it is nearer.
TEST(PlaneTies, Mode7PlaneCoversTextsAndDrawingsAtEqualDepth) {
  spr::Screen s(1, ".strvar msg[8] = \"\\xDB\"\n");
  s.add(1, 64, 64, floor_colour);
  std::memset(gfx_fonts[0] + 5452 + 48 * 0xDB, 1, 48);
  const int cam = s.kid(0);
  spr::place(cam, 0, 32, 32, 0, 0, 100, 30000);
  ASSERT_EQ(call(builtin_start_mode7, {0, 0, 1, 0, 0, 50}), 0);
  m7_word(0, 1) = cam, m7_word(0, 6) = 200;
  vm_mem[gw::m7] = 0, vm_mem[gw::text_z] = 0, vm_mem[gw::draw_z] = 0;
  s.frames(1);
  const int floor_at_text = s.at(202, 102), floor_at_drawing = s.at(15, 150);
  call(builtin_write, {0, 200, 100, 0, s.addr("msg")});
  call(builtin_draw, {3, 250, 15, 0, 10, 145, 20, 155});
  s.frames(1);
  EXPECT_EQ(s.at(202, 102), floor_at_text);  // the text behind the floor
  EXPECT_EQ(s.at(15, 150), floor_at_drawing);  // the drawing behind the floor
  vm_mem[gw::text_z] = -1, vm_mem[gw::draw_z] = -1;
  s.frames(1);
  EXPECT_EQ(s.at(202, 102), 1);
  EXPECT_EQ(s.at(15, 150), 250);
  call(builtin_delete_draw, {-1});
  call(builtin_delete_text, {0});
  stop_all_planes();
}

}  // namespace
