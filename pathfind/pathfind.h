// Path finding: routes over a graphic used as an obstacle grid (a pixel of 0
// is a free cell, any other value a blocked one) for the built-ins path_find,
// path_line and path_free (declared by core/builtin_table.h). Depends on the
// core and on resources (the graphic store holds the obstacle maps).
#pragma once

#include <cstdint>

constexpr int path_grid_stride = 254;  // row stride of the search arrays; the largest map side
constexpr uint16_t path_list_end = 0xFFFF;  // end of the open list
// Search arrays, path_grid_stride x path_grid_stride entries indexed by
// cx + cy * path_grid_stride; allocated by the first search and kept.
extern uint32_t *path_costs;      // cost from the start cell (start 1), 0 while not reached
extern uint16_t *path_estimates;  // estimated distance to the target (greedy mode)
extern uint16_t *path_next;       // next cell of the open list, path_list_end at its end

// Whether the straight line between two world points crosses a blocked cell
// of the current map (the first point's own cell is not tested).
bool path_line_blocked(int x0, int y0, int x1, int y1);
