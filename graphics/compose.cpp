// Frame composition: restore the background, paint everything from the
// deepest to the nearest, step the palette, show the frame and keep the
// dirty rectangles for the next frame's partial restore.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "graphics/compose.h"
#include "graphics/display.h"
#include "graphics/drawings.h"
#include "graphics/palette.h"
#include "graphics/planes.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "resources/resources.h"
#include "core/core.h"

void (*gfx_background_to_buffer)() = nullptr;
void (*gfx_pre_process_buffer)() = nullptr;
void (*gfx_post_process_buffer)() = nullptr;
void (*gfx_post_process_scroll)() = nullptr;
void (*gfx_post_process_m7)() = nullptr;

namespace {

// The pointer's drawn box of this frame (x1 = -1: not drawn).
int mouse_x0 = 0, mouse_y0 = 0, mouse_x1 = -1, mouse_y1 = 0;

bool covers_screen(const plane_rt &pl) {
  return pl.on > 0 && pl.win_x == 0 && pl.win_y == 0 && pl.win_width == gfx_screen_width && pl.win_height == gfx_screen_height;
}

// ---------------------------------------------------------------------------
// Painting order. The items are taken from the deepest to the nearest; at
// equal depth the drawings first, then the pointer, the texts, the scroll
// planes (highest number first), the mode-7 planes (highest number first)
// and the processes in record order. One sort gives that order: the key is
// the depth (descending) with the rank of the item's kind below it. A
// process at the smallest depth is never taken (nothing is deeper than the
// starting bound it must beat).

enum item_kind : uint8_t { k_drawings, k_mouse, k_texts, k_scroll, k_m7, k_process };

// Sort key: depth descending, then rank ascending.
inline uint64_t order_key(int32_t z, uint32_t rank) {
  return uint64_t(~(uint32_t(z) ^ 0x80000000u)) << 32 | rank;
}

std::vector<uint64_t> process_keys;  // kept between frames: no allocation per frame
std::vector<uint64_t> other_keys;

constexpr uint32_t process_rank0 = 32;  // ranks below are the other items

void paint_process(int pid) {
  if (vm_mem[pid + pr::graph] > 0 || vm_mem[pid + pr::graph_table] > 0) {
    vm_scheduled_id = pid;  // the process being drawn (what a sprite hook sees)
    draw_process_sprite(pid, 0);
  }
  vm_mem[pid + pr::executed] = 1;
}

void paint_mouse() {
  const game_word *m = vm_mem + gw::mouse;
  gfx_drawn_x1 = -1;
  const int old_function = vm_current_builtin;
  vm_current_builtin = -1;
  put_sprite(m[mouse_word::file], m[mouse_word::graph], m[mouse_word::x], m[mouse_word::y], m[mouse_word::angle], m[mouse_word::size], m[mouse_word::flags], m[mouse_word::region], gfx_frame_buffer, gfx_screen_width, gfx_screen_height);
  vm_current_builtin = old_function;
  mouse_x0 = gfx_drawn_x0, mouse_y0 = gfx_drawn_y0, mouse_x1 = gfx_drawn_x1, mouse_y1 = gfx_drawn_y1;
}

bool any_text() {
  for (int i = 0; i < 256; i++)
    if (gfx_text_slots[i].font) return true;
  return false;
}

void paint_texts() {
  if (!any_text()) return;
  for (int b : vm_temp_strings) vm_memb[int64_t(b) * 4] = 0;
  paint_text_slots(0);
}

void paint_other(uint32_t rank) {
  if (rank == k_drawings) {
    if (drawings_in_use()) paint_drawings();
  } else if (rank == k_mouse) {
    paint_mouse();
  } else if (rank == k_texts) {
    paint_texts();
  } else if (rank < 13) {  // scroll planes 9..0
    const int i = 12 - int(rank);
    gfx_scroll_planes[i].painted = 1;
    paint_scroll_plane(i);
  } else {  // mode-7 planes 9..0
    const int i = 22 - int(rank);
    paint_mode7(i);
    gfx_mode7_planes[i].painted = 1;
  }
}

void paint_in_order() {
  process_keys.clear();
  for (int pid = vm_main_id, n = 0; pid <= vm_last_id; pid += vm_record_len, n++) {
    const game_word *r = vm_mem + pid;
    if ((r[pr::status] == st_alive || r[pr::status] == st_frozen) && r[pr::coord_type] == 0 && r[pr::z] != INT32_MIN) {
      // A process with nothing to draw only gets its mark: leaving it out of
      // the sort changes nothing in the order of the others.
      if (r[pr::graph] > 0 || r[pr::graph_table] > 0)
        process_keys.push_back(order_key(r[pr::z], process_rank0 + uint32_t(n)));
      else
        vm_mem[pid + pr::executed] = 1;
    }
  }
  std::sort(process_keys.begin(), process_keys.end());
  other_keys.clear();
  other_keys.push_back(order_key(vm_mem[gw::draw_z], k_drawings));
  other_keys.push_back(order_key(vm_mem[gw::mouse + mouse_word::z], k_mouse));
  other_keys.push_back(order_key(vm_mem[gw::text_z], k_texts));
  for (int i = 0; i < 10; i++) {
    if (gfx_scroll_planes[i].on) other_keys.push_back(order_key(vm_mem[gw::scroll + scroll_word::count * i + scroll_word::z], 12 - i));
    if (gfx_mode7_planes[i].on) other_keys.push_back(order_key(vm_mem[gw::m7 + m7_word::count * i + m7_word::z], 22 - i));
  }
  std::sort(other_keys.begin(), other_keys.end());
  const int old_ide = vm_scheduled_id;
  size_t a = 0, b = 0;
  while (a < process_keys.size() || b < other_keys.size()) {
    if (b == other_keys.size() || (a < process_keys.size() && process_keys[a] < other_keys[b])) {
      const uint32_t n = uint32_t(process_keys[a++]) - process_rank0;
      paint_process(vm_main_id + int(n) * vm_record_len);
    } else {
      paint_other(uint32_t(other_keys[b++]));
    }
  }
  vm_scheduled_id = old_ide;
}

void add_dirty(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t lo = INT32_MIN / 2, hi = INT32_MAX / 2;
  x0 = std::clamp(x0, lo, hi), y0 = std::clamp(y0, lo, hi), x1 = std::clamp(x1, lo, hi), y1 = std::clamp(y1, lo, hi);
  mark_dirty(int(x0), int(y0), int(x1 - x0 + 1), int(y1 - y0 + 1));
}

void add_window(const plane_rt &pl) {
  mark_dirty(pl.win_x, pl.win_y, pl.win_width, pl.win_height);
}


}  // namespace

void enter_dirty_rectangles() {
  for (int pid = vm_main_id; pid <= vm_last_id; pid += vm_record_len) {
    const game_word *box = vm_mem + pid + pr::drawn_box;
    if (box[2] != -1) add_dirty(box[0], box[1], box[2], box[3]);
  }
  for (int i = 0; i < 10; i++) {
    if (gfx_mode7_planes[i].on) add_window(gfx_mode7_planes[i]);
    if (gfx_scroll_planes[i].on) add_window(gfx_scroll_planes[i]);
  }
  if (mouse_x1 != -1) add_dirty(mouse_x0, mouse_y0, mouse_x1, mouse_y1);
  for (int i = 0; i < 256; i++) {
    const text_slot &t = gfx_text_slots[i];
    if (t.font && t.pw) mark_dirty(t.px, t.py, t.pw, t.ph);
  }
  enter_drawing_rectangles();
}

void compose_frame(int restore_mode) {
  if (uint32_t(vm_mem[gw::restore_type]) <= 1 && !covers_screen(gfx_scroll_planes[0])) {
    if (gfx_background_to_buffer)
      gfx_background_to_buffer();
    else if (restore_mode == 0)
      restore(gfx_frame_buffer, gfx_background_buffer);
    else
      std::memcpy(gfx_frame_buffer, gfx_background_buffer, size_t(gfx_screen_width) * size_t(gfx_screen_height));
  }
  if (gfx_pre_process_buffer) gfx_pre_process_buffer();

  for (int pid = vm_main_id; pid <= vm_last_id; pid += vm_record_len) {
    vm_mem[pid + pr::executed] = 0;
    vm_mem[pid + pr::drawn_box_x1] = -1;
  }
  for (int i = 0; i < 10; i++) gfx_scroll_planes[i].painted = gfx_mode7_planes[i].painted = 0;
  mouse_x1 = -1;
  paint_in_order();

  if (vm_demo_notice) paint_text_slots(256);
  if (gfx_post_process_buffer) gfx_post_process_buffer();
  pal_frame_step();
}
