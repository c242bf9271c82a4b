// path_find on a 254 x 254 maze against a plain A* with a binary heap (same
// grid, same moves: 8 neighbours, orthogonal 10, diagonal 14, no corner
// cutting; octile estimate), in one run. CPU time of the process; 7
// interleaved repetitions; medians and the median of the per-repetition
// ratios. Both searches go from one corner to the other; path_find also
// builds its waypoint list, as a game gets it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/bench_timing.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "resources/resources.h"
#include "tests/scratch_image.h"

namespace {

constexpr int side = 254;
constexpr int repetitions = 7;
constexpr int searches = 40;

// A perfect maze: rooms on even coordinates 0..252, walls between them,
// carved by a depth-first walk; the last row and column stay walls.
std::vector<uint8_t> make_maze() {
  std::vector<uint8_t> grid(side * side, 1);
  const int rooms = 127;
  std::vector<char> seen(rooms * rooms, 0);
  std::vector<int> stack{0};
  seen[0] = 1;
  grid[0] = 0;
  uint32_t seed = 12345;
  while (!stack.empty()) {
    const int r = stack.back(), rx = r % rooms, ry = r / rooms;
    int options[4], n = 0;
    const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int d = 0; d < 4; d++) {
      const int nx = rx + dx[d], ny = ry + dy[d];
      if (nx >= 0 && ny >= 0 && nx < rooms && ny < rooms && !seen[nx + ny * rooms]) options[n++] = d;
    }
    if (!n) {
      stack.pop_back();
      continue;
    }
    const int d = options[xorshift(seed) % uint32_t(n)];
    const int nx = rx + dx[d], ny = ry + dy[d];
    seen[nx + ny * rooms] = 1;
    grid[size_t(2 * rx + dx[d] + (2 * ry + dy[d]) * side)] = 0;
    grid[size_t(2 * nx + 2 * ny * side)] = 0;
    stack.push_back(nx + ny * rooms);
  }
  return grid;
}

// The peer: A* with a binary heap of (f, cell); the cost of the route found.
int plain_a_star(const std::vector<uint8_t> &grid, int start, int goal) {
  std::vector<int> cost(grid.size(), INT32_MAX);
  std::vector<char> closed(grid.size(), 0);
  std::vector<std::pair<int, int>> heap;
  auto estimate = [&](int c) {
    const int dx = std::abs(c % side - goal % side), dy = std::abs(c / side - goal / side);
    return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
  };
  auto open = [&](int x, int y) { return x >= 0 && y >= 0 && x < side && y < side && !grid[size_t(x + y * side)]; };
  cost[size_t(start)] = 0;
  heap.push_back({estimate(start), start});
  const auto later = [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first > b.first; };
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const int c = heap.back().second;
    heap.pop_back();
    if (closed[size_t(c)]) continue;
    if (c == goal) return cost[size_t(c)];
    closed[size_t(c)] = 1;
    const int cx = c % side, cy = c / side;
    const int dx[8] = {-1, 1, 0, 0, -1, -1, 1, 1}, dy[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    for (int d = 0; d < 8; d++) {
      const int nx = cx + dx[d], ny = cy + dy[d];
      if (!open(nx, ny)) continue;
      if (d >= 4 && (!open(cx + dx[d], cy) || !open(cx, cy + dy[d]))) continue;
      const int n = nx + ny * side, g = cost[size_t(c)] + (d < 4 ? 10 : 14);
      if (g < cost[size_t(n)]) {
        cost[size_t(n)] = g;
        heap.push_back({g + estimate(n), n});
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  }
  return -1;
}

}  // namespace

int main() {
  scratch_image scratch(0x20000);
  const int self = 2001, table = 10000, table_words = 8000;
  vm_id = self;
  vm_mem[self] = self;
  vm_current_builtin = 0;
  init_graphic_store();
  const std::vector<uint8_t> maze = make_maze();
  const int code = scratch.call(builtin_new_map, {side, side, 0, 0, 0});
  std::copy(maze.begin(), maze.end(), grf_pixels(res_graphic(0, code)));
  const int goal = 252 + 252 * side;
  vm_mem[self + pr::x] = 0;
  vm_mem[self + pr::y] = 0;
  auto path_find = [&](int mode) { return scratch.call(builtin_path_find, {mode, 0, code, 1, 252, 252, table, table_words}); };
  // The whole result: a perfect maze has one route, so both modes must
  // give the same points, each on a free cell, the target last.
  const int points1 = path_find(1);
  const std::vector<int32_t> route1(vm_mem + table, vm_mem + table + 2 * std::max(points1, 0));
  const int points0 = path_find(0);
  const std::vector<int32_t> route0(vm_mem + table, vm_mem + table + 2 * std::max(points0, 0));
  bool route_ok = points1 > 0 && route1 == route0 && route1[route1.size() - 2] == 252 && route1.back() == 252;
  for (size_t i = 0; route_ok && i < route1.size(); i += 2) {
    const int32_t x = route1[i], y = route1[i + 1];
    route_ok = x >= 0 && y >= 0 && x < side && y < side && !maze[size_t(x + y * side)];
  }
  std::printf("maze %dx%d: A* route cost %d; path_find points: mode 1 %d, mode 0 %d; %s\n", side, side,
              plain_a_star(maze, 0, goal), points1, points0,
              route_ok ? "the same route, on free cells, to the target" : "ROUTES WRONG");
  if (!route_ok) {
    std::printf("FAILED: path_find's routes are not the maze's route\n");
    return 1;
  }

  std::vector<double> mode1, mode0, peer, ratio1, ratio0;
  for (int r = 0; r < repetitions; r++) {
    double t = cpu_seconds();
    for (int i = 0; i < searches; i++) path_find(1);
    mode1.push_back((cpu_seconds() - t) * 1000 / searches);
    t = cpu_seconds();
    for (int i = 0; i < searches; i++) path_find(0);
    mode0.push_back((cpu_seconds() - t) * 1000 / searches);
    t = cpu_seconds();
    int check = 0;
    for (int i = 0; i < searches; i++) check += plain_a_star(maze, 0, goal);
    peer.push_back((cpu_seconds() - t) * 1000 / searches);
    if (check == 0) std::printf("no route\n");
    ratio1.push_back(mode1.back() / peer.back());
    ratio0.push_back(mode0.back() / peer.back());
  }
  std::printf("one search, median of %d: path_find mode 1 %.3f ms, mode 0 %.3f ms, A* binary heap %.3f ms\n",
              repetitions, median(mode1), median(mode0), median(peer));
  std::printf("ratio to A*: mode 1 %.2f (min %.2f max %.2f), mode 0 %.2f (min %.2f max %.2f)\n", median(ratio1),
              *std::min_element(ratio1.begin(), ratio1.end()), *std::max_element(ratio1.begin(), ratio1.end()),
              median(ratio0), *std::min_element(ratio0.begin(), ratio0.end()),
              *std::max_element(ratio0.begin(), ratio0.end()));
  return 0;
}
