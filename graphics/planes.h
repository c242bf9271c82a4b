// Scroll planes (scroll.cpp) and mode-7 planes (mode7.cpp): their run-time
// records, painting, and the processes each shows.
#pragma once

#include <cstdint>
#include <vector>

// The run-time record of a plane as the composer, the sprite code and the
// collision tests read it: whether it is on, its window on the screen and
// where its maps are.
struct plane_rt {
  int on;       // 0 inactive; scroll: 1 one map, 2 two maps; mode 7: 1
  int painted;  // taken by this frame's composition
  int win_x, win_y, win_width, win_height;  // window on the screen
  int pos0_x, pos0_y;  // scroll: map position of the window's top-left corner (foreground map)
  int pos1_x, pos1_y;  // scroll: the same for the background map of a two-map plane
};
extern plane_rt gfx_scroll_planes[10];  // scroll planes
extern plane_rt gfx_mode7_planes[10];  // mode-7 planes
void paint_scroll_plane(int n);      // paint scroll plane n and the processes it shows
// Clear every process's plane_drawn mark and list, in record order, the
// processes plane n of kind coord (1 scroll, 2 mode 7) shows: alive or
// frozen, in that kind's coordinates, the plane in their mask.
const std::vector<int> &plane_processes(int coord, int n);
// Whether a process with this plane mask shows on plane n (mask 0: on every plane).
inline bool plane_shows(int32_t plane_mask, int n) { return plane_mask == 0 || (plane_mask >> n & 1); }
void paint_mode7(int n);         // paint mode-7 plane n
void stop_mode7_plane(int n);    // stop mode-7 plane n (0..9) without removing any process
// Remove every process in scroll or mode-7 coordinates that no active plane
// of its kind shows (see remove_process_at_once).
void kill_invisible();
extern int32_t gfx_mode7_sine[4097];  // sine by 1/4096 of a turn, 1.0 = 2^24 (filled by init_sin_tables)
extern int32_t gfx_mode7_cosine[4097];  // cosine, likewise
void init_sin_tables();   // fill gfx_mode7_sine and gfx_mode7_cosine
// Stops every scroll and mode-7 plane (set_mode step 6).
void stop_all_planes();
