// Path finding over an obstacle map: a best-first search on an 8-connected
// grid (orthogonal steps cost 10, diagonal ones 14, no corner cutting),
// greedy by an estimate of the distance left (mode 0) or by the cost so far,
// then a walk back from the target reduced to the points where the line of
// sight breaks.
#include "core/builtin_arguments.h"
#include "pathfind/pathfind.h"

#include <cstdlib>
#include <cstring>

#include "core/builtin_table.h"
#include "core/core.h"
#include "resources/resources.h"

uint32_t *path_costs = nullptr;
uint16_t *path_estimates = nullptr;
uint16_t *path_next = nullptr;

namespace {

constexpr int grid_cells = path_grid_stride * path_grid_stride;

// The obstacle map of the current call.
uint8_t *map_pixels = nullptr;
int map_width = 0, map_height = 0, tile_size = 1;

// Search state.
int target_cell = 0;         // index of the target cell
bool target_reached = false; // the target cell entered the open list
bool greedy_mode = true;     // mode 0: the open list is ordered by the estimate

bool cell_blocked(int cx, int cy) {
  if (cx < 0 || cy < 0 || cx >= map_width || cy >= map_height) return true;
  return map_pixels[cx + cy * map_width] != 0;
}

// The checks shared by the three built-ins: tile size and map. False (the
// error reported) when the call cannot go on.
bool set_up_map(int file, int graph, int tile) {
  if (tile < 1 || tile > 256) return game_error(game::error_path_map_too_big), false;
  uint8_t *record = res_graphic(file, graph);
  if (!record) return false;
  const int w = grf_width(record), h = grf_height(record);
  if (w < 1 || w > path_grid_stride || h < 1 || h > path_grid_stride) return game_error(game::error_path_too_many_codes), false;
  map_pixels = grf_pixels(record);
  map_width = w;
  map_height = h;
  tile_size = tile;
  return true;
}

bool point_on_map(int x, int y) {
  return x >= 0 && y >= 0 && int64_t(x) < int64_t(tile_size) * map_width &&
         int64_t(y) < int64_t(tile_size) * map_height;
}

int process_x() { return mem_at(int64_t(vm_id) + pr::x); }
int process_y() { return mem_at(int64_t(vm_id) + pr::y); }

// ---- the search ----

// Put `cell` into the open list after `current`, before the first following
// cell whose key is not smaller (the newest first among equal keys).
void add_cell(int current, int cell, uint32_t cost) {
  path_costs[cell] = cost;
  if (greedy_mode) {
    const int dx = std::abs(cell % path_grid_stride - target_cell % path_grid_stride);
    const int dy = std::abs(cell / path_grid_stride - target_cell / path_grid_stride);
    path_estimates[cell] = uint16_t(dx > dy ? dx + dy / 4 : dy + dx / 4);
  }
  int before = current;
  if (greedy_mode) {
    const uint16_t key = path_estimates[cell];
    while (path_next[before] != path_list_end && path_estimates[path_next[before]] < key) before = path_next[before];
  } else {
    while (path_next[before] != path_list_end && path_costs[path_next[before]] < cost) before = path_next[before];
  }
  path_next[cell] = path_next[before];
  path_next[before] = uint16_t(cell);
  if (cell == target_cell) target_reached = true;
}

void expand(int cell) {
  const int cx = cell % path_grid_stride, cy = cell / path_grid_stride;
  const uint32_t cost = path_costs[cell];
  const bool left = !cell_blocked(cx - 1, cy), right = !cell_blocked(cx + 1, cy);
  const bool up = !cell_blocked(cx, cy - 1), down = !cell_blocked(cx, cy + 1);
  struct step {
    bool possible;
    int dx, dy;
  };
  const step orthogonal[4] = {{left, -1, 0}, {right, 1, 0}, {up, 0, -1}, {down, 0, 1}};
  for (const step &s : orthogonal) {
    const int n = cell + s.dx + s.dy * path_grid_stride;
    if (s.possible && path_costs[n] == 0) add_cell(cell, n, cost + 10);
  }
  // A diagonal needs both orthogonal cells beside it open (the corner is not cut).
  const step diagonal[4] = {{left && up, -1, -1}, {left && down, -1, 1}, {right && up, 1, -1}, {right && down, 1, 1}};
  for (const step &s : diagonal) {
    const int n = cell + s.dx + s.dy * path_grid_stride;
    if (s.possible && path_costs[n] == 0 && !cell_blocked(cx + s.dx, cy + s.dy)) add_cell(cell, n, cost + 14);
  }
}

// Search from the start cell to the target cell; true when the target was reached.
bool search(int start, int target) {
  std::memset(path_costs, 0, grid_cells * sizeof *path_costs);
  target_cell = target;
  target_reached = false;
  path_costs[start] = 1;
  path_estimates[start] = 0;
  path_next[start] = path_list_end;
  int current = start;
  for (;;) {
    expand(current);
    if (target_reached) return true;
    if (path_next[current] == path_list_end) return false;
    current = path_next[current];
  }
}

// ---- the route ----

bool has_cost(int cx, int cy) {
  return cx >= 0 && cy >= 0 && cx < map_width && cy < map_height && path_costs[cx + cy * path_grid_stride] != 0;
}

// One step of the walk back: the neighbour with the smallest cost (a later
// one wins ties). The start cell stays where it is.
int step_back(int cell, int start) {
  if (cell == start) return cell;
  const int cx = cell % path_grid_stride, cy = cell / path_grid_stride;
  const bool left = has_cost(cx - 1, cy), right = has_cost(cx + 1, cy);
  const bool up = has_cost(cx, cy - 1), down = has_cost(cx, cy + 1);
  const bool candidate[8] = {left, right, up, down, left && up, left && down, right && up, right && down};
  const int offset[8] = {-1, 1, -path_grid_stride, path_grid_stride, -path_grid_stride - 1,
                         path_grid_stride - 1, -path_grid_stride + 1, path_grid_stride + 1};
  int best = cell;
  uint32_t best_cost = UINT32_MAX;
  for (int i = 0; i < 8; i++) {
    if (!candidate[i] || path_costs[cell + offset[i]] == 0) continue;
    if (path_costs[cell + offset[i]] <= best_cost) {
      best_cost = path_costs[cell + offset[i]];
      best = cell + offset[i];
    }
  }
  return best;
}

int centre_x(int cell) { return cell % path_grid_stride * tile_size + tile_size / 2; }
int centre_y(int cell) { return cell / path_grid_stride * tile_size + tile_size / 2; }

// Write the route from the start point to the target point into `table`
// (room for `capacity` points) as the waypoints where the line of sight
// breaks, the target last. The number of points, or 0 when they do not fit.
int route_points(game_word *table, int capacity, int start, int start_x, int start_y, int end_cell, int end_x,
                 int end_y) {
  if (capacity < 1) return 0;
  int slot = capacity - 1;
  table[2 * slot] = end_x;
  table[2 * slot + 1] = end_y;
  int origin_x = end_x, origin_y = end_y;
  auto add_waypoint = [&](int cell) {
    if (slot == 0) return false;
    slot--;
    origin_x = table[2 * slot] = centre_x(cell);
    origin_y = table[2 * slot + 1] = centre_y(cell);
    return true;
  };
  auto blocked_to = [&](int cell) { return path_line_blocked(origin_x, origin_y, centre_x(cell), centre_y(cell)); };
  // ahead[0] is the walk's cell, ahead[1..known] the cells the step rule
  // leads to from it (kept across advances: the rule depends on the cell alone).
  int ahead[9] = {end_cell};
  int known = 0;
  auto look_ahead = [&](int steps) {
    for (; known < steps; known++) ahead[known + 1] = step_back(ahead[known], start);
  };
  auto advance = [&](int steps) {
    std::memmove(ahead, ahead + steps, size_t(known - steps + 1) * sizeof *ahead);
    known -= steps;
  };
  // Every step lowers the cost, so the walk ends; the bound only guards it.
  for (int guard = 0; ahead[0] != start && guard < grid_cells; guard++) {
    const int before = ahead[0];
    bool blocked = false;
    if (path_costs[before] <= 112) {
      look_ahead(1);
      advance(1);
      blocked = blocked_to(ahead[0]);
    } else {
      look_ahead(8);
      if (!blocked_to(ahead[8])) {
        advance(8);
      } else if (!blocked_to(ahead[4])) {
        advance(4);
      } else if (!blocked_to(ahead[2])) {
        advance(2);
      } else {
        advance(1);
        blocked = blocked_to(ahead[0]);
      }
    }
    if (blocked && !add_waypoint(before)) return 0;
  }
  if ((start_x != centre_x(start) || start_y != centre_y(start)) &&
      path_line_blocked(origin_x, origin_y, start_x, start_y) && !add_waypoint(start))
    return 0;
  const int count = capacity - slot;
  std::memmove(table, table + 2 * slot, size_t(count) * 2 * sizeof *table);
  return count;
}

bool allocate_search_arrays() {
  if (path_costs && path_estimates && path_next) return true;
  if (!path_costs) path_costs = static_cast<uint32_t *>(std::malloc(grid_cells * sizeof *path_costs));
  if (!path_estimates) path_estimates = static_cast<uint16_t *>(std::malloc(grid_cells * sizeof *path_estimates));
  if (!path_next) path_next = static_cast<uint16_t *>(std::malloc(grid_cells * sizeof *path_next));
  return path_costs && path_estimates && path_next;
}

// A blocked target moves to a free orthogonal neighbour, tried in an order
// that depends on where the start lies, onto the middle of the edge it
// shares with the old target cell. False when none is free.
bool move_target_off_block(int ax, int ay, int *bx, int *by, int *tx, int *ty) {
  enum { left, right, up, down };
  static const int orders[4][4] = {
      {left, up, right, down},   // start left of the target and above it
      {left, down, up, right},   // left, not above
      {right, up, down, left},   // not left, above
      {right, down, left, up},   // not left, not above
  };
  const int *order = orders[(ax < *bx ? 0 : 2) + (ay < *by ? 0 : 1)];
  const int h = tile_size / 2;
  for (int i = 0; i < 4; i++) {
    int cx = *bx, cy = *by, px, py;
    switch (order[i]) {
      case left: cx--, px = *bx * tile_size - 1, py = *by * tile_size + h; break;
      case right: cx++, px = (*bx + 1) * tile_size, py = *by * tile_size + h; break;
      case up: cy--, px = *bx * tile_size + h, py = *by * tile_size - 1; break;
      default: cy++, px = *bx * tile_size + h, py = (*by + 1) * tile_size; break;
    }
    if (cell_blocked(cx, cy)) continue;
    *bx = cx, *by = cy, *tx = px, *ty = py;
    return true;
  }
  return false;
}

}  // namespace

bool path_line_blocked(int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) return false;
  bool blocked = false;
  auto visit = [&](int x, int y) {
    if (cell_blocked(x / tile_size, y / tile_size)) blocked = true;
  };
  const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
  // Walk the major axis upwards: u is the major coordinate, v the minor one.
  int u0 = x_major ? x0 : y0, v0 = x_major ? y0 : x0, u1 = x_major ? x1 : y1, v1 = x_major ? y1 : x1;
  auto visit_uv = [&](int u, int v) { x_major ? visit(u, v) : visit(v, u); };
  int last = u1;
  if (u0 > u1) {
    visit_uv(u1, v1);
    std::swap(u0, u1);
    std::swap(v0, v1);
    last = u1 - 1;
  }
  const int d = u1 - u0, e = std::abs(v1 - v0), v_step = v1 > v0 ? 1 : -1;
  int term = 2 * e - d, v = v0;
  for (int u = u0 + 1; u <= last; u++) {
    if (term > 0) {
      v += v_step;
      term += 2 * (e - d);
    } else {
      term += 2 * e;
    }
    visit_uv(u, v);
  }
  return blocked;
}

void builtin_path_find() {
  BUILTIN_ARGUMENTS(path_find);
  const int mode = args[1], file = args[2], graph = args[3], tile = args[4];
  int target_x = args[5], target_y = args[6];
  const int table_index = args[7], table_words = args[8];
  args.result(0);
  game_word *table = nullptr;
  if (table_words >= 0 && valid_data(table_index) && valid_data(int64_t(table_index) + table_words))
    table = reinterpret_cast<game_word *>(data_bytes(table_index, int64_t(table_words) * 4));
  if (!table) return game_error(game::error_write_outside_memory);
  if (!set_up_map(file, graph, tile)) return;
  const int start_x = process_x(), start_y = process_y();
  if (!point_on_map(target_x, target_y) || !point_on_map(start_x, start_y)) return;
  const int ax = start_x / tile, ay = start_y / tile;
  int bx = target_x / tile, by = target_y / tile;
  if (cell_blocked(bx, by) && !move_target_off_block(ax, ay, &bx, &by, &target_x, &target_y)) return;
  if (ax == bx && ay == by) {
    if (table_words < 2) return;
    table[0] = target_x;
    table[1] = target_y;
    vm_eval_stack[vm_sp] = 1;
    return;
  }
  if (!allocate_search_arrays()) return game_error(game::error_out_of_memory);
  uint8_t &start_pixel = map_pixels[ax + ay * map_width];
  const uint8_t saved_pixel = start_pixel;
  start_pixel = 0;  // a process standing on a blocked cell may leave it (restored below)
  greedy_mode = mode == 0;
  const int start = ax + ay * path_grid_stride, target = bx + by * path_grid_stride;
  // The route's line tests see the start cell free too, so that a route
  // out of a blocked cell does not end in a waypoint on the cell itself.
  if (search(start, target))
    vm_eval_stack[vm_sp] = route_points(table, table_words / 2, start, start_x, start_y, target, target_x, target_y);
  start_pixel = saved_pixel;
}

void builtin_path_line() {
  BUILTIN_ARGUMENTS(path_line);
  const int file = args[1], graph = args[2], tile = args[3], x = args[4], y = args[5];
  args.result(0);
  if (!set_up_map(file, graph, tile)) return;
  const int from_x = process_x(), from_y = process_y();
  if (!point_on_map(x, y) || !point_on_map(from_x, from_y)) return;
  vm_eval_stack[vm_sp] = path_line_blocked(from_x, from_y, x, y) ? 0 : 1;
}

void builtin_path_free() {
  BUILTIN_ARGUMENTS(path_free);
  const int file = args[1], graph = args[2], tile = args[3], x = args[4], y = args[5];
  args.result(0);
  if (!set_up_map(file, graph, tile)) return;
  if (!point_on_map(x, y)) return;
  vm_eval_stack[vm_sp] = cell_blocked(x / tile, y / tile) ? 0 : 1;
}
