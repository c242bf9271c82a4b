// What scroll planes (scroll.cpp) and mode-7 planes (mode7.cpp) share: the
// checks of the arguments that start a plane and the test of a camera.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/display.h"
#include "graphics/planes.h"
#include "graphics/regions.h"
#include "resources/resources.h"
#include "core/core.h"

// The window of a plane started in region `reg`: the region's rectangle as
// far as it lies on the screen. Errors 108 (no such region) and 146 (no
// pixels); false after an error.
inline bool plane_window(int32_t reg, int *x, int *y, int *w, int *h) {
  if (reg < 0 || reg > 31) return game_error(game::error_invalid_region), false;
  const int x0 = std::max(gfx_region[reg].x0, 0), y0 = std::max(gfx_region[reg].y0, 0);
  const int x1 = std::min(gfx_region[reg].x1, gfx_screen_width), y1 = std::min(gfx_region[reg].y1, gfx_screen_height);
  if (x1 <= x0 || y1 <= y0) return game_error(game::error_empty_region), false;
  *x = x0, *y = y0, *w = x1 - x0, *h = y1 - y0;
  return true;
}

// The graphic table of `file` for a plane of the graphics g0 and g1:
// errors 109 (no such file), 110 (a code out of range) and 111 (no table);
// null after an error.
inline uint8_t **plane_graphic_table(int32_t file, int32_t g0, int32_t g1) {
  if (file < 0 || file >= max_fpg_slots) return game_error(game::error_invalid_file), nullptr;
  const int bound = file ? fpg_codes : slot0_codes;
  if (g0 < 0 || g0 >= bound || g1 < 0 || g1 >= bound) return game_error(game::error_invalid_graph), nullptr;
  if (!res_graphic_slots[file].grf) return game_error(game::error_no_graphic_file), nullptr;
  return res_graphic_slots[file].grf;
}

// True when `code` names a graphic with pixels in `table` (0 names none).
inline bool plane_graphic_exists(uint8_t **table, int32_t code) {
  return code != 0 && table[code] && grf_width(table[code]) > 0 && grf_height(table[code]) > 0;
}

// The checks that start a plane: its window from region `reg`, then the
// graphic table of `file`, then whether g0 and g1 name graphics (error
// `missing_error` when neither does). The table, or null after an error.
inline uint8_t **plane_start_checks(int32_t reg, int32_t file, int32_t g0, int32_t g1, int missing_error,
                                    plane_rt *window, bool *has0, bool *has1) {
  if (!plane_window(reg, &window->win_x, &window->win_y, &window->win_width, &window->win_height)) return nullptr;
  uint8_t **table = plane_graphic_table(file, g0, g1);
  if (!table) return nullptr;
  *has0 = plane_graphic_exists(table, g0), *has1 = plane_graphic_exists(table, g1);
  if (!*has0 && !*has1) return game_error(missing_error), nullptr;
  return table;
}

// `cam` when it is a live process's identifier, else 0.
inline int live_camera(int cam) {
  if (cam < vm_main_id || !valid_record(cam) || vm_mem[cam] != cam) return 0;
  const int st = vm_mem[cam + pr::status];
  return st == st_alive || st == st_sleeping || st == st_frozen ? cam : 0;
}
