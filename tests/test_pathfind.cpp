// Path finding: routes over obstacle maps in both modes, the line of sight,
// blocked and unreachable targets, tables too small and the errors.
#include <string>
#include <vector>

#include "pathfind/pathfind.h"
#include "resources/resources.h"
#include "tests/builtins_fixture.h"

namespace {

class PathTest : public BuiltinsTest {
 protected:
  static constexpr int table = 5000;  // the route table's first word
  int code = 0;                       // the obstacle map (file 0)
  int map_w = 0;

  void SetUp() override {
    BuiltinsTest::SetUp();
    init_graphic_store();
  }

  // A map from rows of '.' (free) and '#' (blocked).
  void make_map(const std::vector<std::string> &rows) {
    map_w = int(rows[0].size());
    code = call(builtin_new_map, {map_w, int(rows.size()), 0, 0, 0});
    ASSERT_GT(code, 0);
    for (size_t y = 0; y < rows.size(); y++)
      for (int x = 0; x < map_w; x++) pixel(x, int(y)) = rows[y][size_t(x)] == '#' ? 7 : 0;
  }
  uint8_t &pixel(int x, int y) { return grf_pixels(res_graphic(0, code))[x + y * map_w]; }
  void place(int x, int y) {
    vm_mem[self + pr::x] = x;
    vm_mem[self + pr::y] = y;
  }
  int find(int mode, int tile, int x, int y, int words) {
    return call(builtin_path_find, {mode, 0, code, tile, x, y, table, words});
  }
  std::vector<std::pair<int, int>> points(int n) {
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < n; i++) p.push_back({vm_mem[table + 2 * i], vm_mem[table + 2 * i + 1]});
    return p;
  }
};

TEST_F(PathTest, SameCellAndStraightViewGiveTheTargetAlone) {
  make_map({"."});
  place(3, 3);
  EXPECT_EQ(find(0, 16, 10, 12, 2), 1);
  EXPECT_EQ(points(1), (std::vector<std::pair<int, int>>{{10, 12}}));
  EXPECT_EQ(find(0, 16, 10, 12, 1), 0);  // no room for one point

  make_map({"..........", "..........", "..........", ".........."});
  place(5, 5);
  for (int mode : {0, 1}) {
    EXPECT_EQ(find(mode, 10, 95, 35, 20), 1) << mode;
    EXPECT_EQ(points(1), (std::vector<std::pair<int, int>>{{95, 35}})) << mode;
  }
}

TEST_F(PathTest, BlockedTargetMovesToTheEdgeOfAFreeNeighbour) {
  make_map({"...#."});
  place(5, 5);  // left of the target: the left neighbour is tried first
  EXPECT_EQ(find(1, 10, 35, 5, 10), 1);
  EXPECT_EQ(points(1), (std::vector<std::pair<int, int>>{{29, 5}}));
  place(45, 5);  // right of it: the right neighbour first
  EXPECT_EQ(find(1, 10, 35, 5, 10), 1);
  EXPECT_EQ(points(1), (std::vector<std::pair<int, int>>{{40, 5}}));
  make_map({"#", "#"});  // no free neighbour
  place(0, 0);
  EXPECT_EQ(find(1, 10, 5, 15, 10), 0);
}

TEST_F(PathTest, RouteRoundAWallIsALineOfSightChainInTravelOrder) {
  const std::vector<std::string> rows = {"..#....", "..#.##.", "..#..#.", "..##.#.", "......."};
  for (int mode : {0, 1}) {
    make_map(rows);
    place(5, 5);
    const int n = find(mode, 10, 45, 5, 40);
    ASSERT_GE(n, 2) << mode;
    auto p = points(n);
    EXPECT_EQ(p.back(), (std::pair<int, int>{45, 5}));
    int fx = 5, fy = 5;
    for (int i = 0; i < n; i++) {
      if (i + 1 < n) {
        EXPECT_EQ(p[i].first % 10, 5) << "waypoints are cell centres";
        EXPECT_EQ(p[i].second % 10, 5);
      }
      EXPECT_FALSE(path_line_blocked(fx, fy, p[i].first, p[i].second)) << mode << " leg " << i;
      fx = p[i].first, fy = p[i].second;
    }
    // One point less room than the route needs: nothing.
    EXPECT_EQ(find(mode, 10, 45, 5, 2 * (n - 1)), 0);
    EXPECT_EQ(find(mode, 10, 45, 5, 2 * n), n);
  }
}

TEST_F(PathTest, UnreachableTargetsAndNoCornerCutting) {
  make_map({"#.#.."});  // the process stands on a blocked cell and may leave it
  place(5, 5);
  EXPECT_EQ(find(1, 10, 15, 5, 10), 1);
  EXPECT_EQ(find(1, 10, 45, 5, 10), 0);
  EXPECT_EQ(pixel(0, 0), 7) << "the start cell's pixel is restored";
  make_map({".#", "#."});  // the diagonal would cut two blocked corners
  place(5, 5);
  EXPECT_EQ(find(0, 10, 15, 15, 10), 0);
  EXPECT_EQ(find(1, 10, 15, 15, 10), 0);
  make_map({"...", "..."});
  place(5, 5);
  EXPECT_EQ(find(1, 10, 30, 5, 10), 0) << "target outside the map";
  place(-1, 5);
  EXPECT_EQ(find(1, 10, 25, 5, 10), 0) << "process outside the map";
}

TEST_F(PathTest, LongMazeRoutesStayConsistent) {
  // A serpentine of 254 x 254 cells: the route costs far more than 16 bits hold.
  std::vector<std::string> rows(254, std::string(254, '.'));
  for (int y = 1; y < 254; y += 2) {
    rows[size_t(y)].assign(254, '#');
    rows[size_t(y)][y % 4 == 1 ? 253 : 0] = '.';
  }
  make_map(rows);
  place(0, 0);
  for (int mode : {0, 1}) {
    const int n = find(mode, 1, 253, 253, 2000);
    ASSERT_GT(n, 200) << mode;
    EXPECT_EQ(points(n).back(), (std::pair<int, int>{253, 253}));
  }
}

TEST_F(PathTest, LineAndFreeTests) {
  make_map({"#..#"});
  place(0, 0);  // tile 1: the process's own pixel is never tested
  EXPECT_EQ(call(builtin_path_line, {0, code, 1, 2, 0}), 1);
  EXPECT_EQ(call(builtin_path_line, {0, code, 1, 3, 0}), 0) << "the target's own cell is tested";
  place(3, 0);  // walked the other way: the target's cell first, never the process's
  EXPECT_EQ(call(builtin_path_line, {0, code, 1, 1, 0}), 1);
  EXPECT_EQ(call(builtin_path_line, {0, code, 1, 0, 0}), 0);
  EXPECT_EQ(call(builtin_path_line, {0, code, 1, 4, 0}), 0) << "outside the map";
  EXPECT_EQ(call(builtin_path_free, {0, code, 10, 15, 5}), 1);
  EXPECT_EQ(call(builtin_path_free, {0, code, 10, 35, 5}), 0);
  EXPECT_EQ(call(builtin_path_free, {0, code, 10, 40, 5}), 0);
}

TEST_F(PathTest, Errors) {
  make_map({"..."});
  place(5, 5);
  EXPECT_EQ(call_error(151, builtin_path_free, {0, code, 0, 5, 5}), 0);
  EXPECT_EQ(call_error(151, builtin_path_line, {0, code, 257, 5, 5}), 0);
  EXPECT_EQ(call_error(121, builtin_path_free, {0, code + 1, 10, 5, 5}), 0);
  EXPECT_EQ(call_error(122, builtin_path_find, {0, 0, code, 10, 25, 5, 0, 10}), 0);
  EXPECT_EQ(call_error(122, builtin_path_find, {0, 0, code, 10, 25, 5, table, -2}), 0);
  make_map({std::string(255, '.')});
  EXPECT_EQ(call_error(152, builtin_path_find, {0, 0, code, 10, 25, 5, table, 10}), 0);
}

}  // namespace
