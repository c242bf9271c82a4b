// The screen buffers, the dirty-span table of the partial background
// restore, and the built-ins that change the mode and clear the background.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_arguments.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/planes.h"
#include "graphics/regions.h"
#include "core/builtin_table.h"
#include "core/core.h"

uint8_t *gfx_frame_buffer = nullptr;
uint8_t *gfx_background_buffer = nullptr;
int gfx_screen_width = 320;
int gfx_screen_height = 200;
dirty_span_row gfx_dirty_spans[scan_rows];

// Largest screen the buffers and the span table can describe: span starts
// and lengths are 16-bit, and the table has a fixed number of rows.
constexpr int max_screen_an = 32767;
constexpr int max_screen_al = scan_rows;

void alloc_screen_buffers() {
  std::free(gfx_frame_buffer);
  std::free(gfx_background_buffer);
  gfx_frame_buffer = gfx_background_buffer = nullptr;
  size_t n = size_t(gfx_screen_width) * size_t(gfx_screen_height);
  gfx_frame_buffer = static_cast<uint8_t *>(std::calloc(n, 1));
  gfx_background_buffer = static_cast<uint8_t *>(std::calloc(n, 1));
  if (!gfx_frame_buffer || !gfx_background_buffer) fatal_error(1);
}

// ---------------------------------------------------------------------------
// Dirty spans

void clear_dirty_spans() { std::memset(gfx_dirty_spans, 0, sizeof gfx_dirty_spans); }

namespace {

// Adds [x0, x1) to one row; touching counts as overlapping.
void add_span(dirty_span_row &r, int x0, int x1) {
  int e0 = r.s0 + r.l0, e1 = r.s1 + r.l1;
  auto set0 = [&](int a, int b) { r.s0 = int16_t(a), r.l0 = int16_t(b - a); };
  auto set1 = [&](int a, int b) { r.s1 = int16_t(a), r.l1 = int16_t(b - a); };
  if (r.l0 == 0) {
    set0(x0, x1);
    return;
  }
  if (r.l1 == 0) {
    if (e0 >= x0 && r.s0 <= x1) {
      set0(std::min<int>(r.s0, x0), std::max(e0, x1));
    } else if (r.s0 >= x0) {
      r.s1 = r.s0, r.l1 = r.l0;
      set0(x0, x1);
    } else {
      set1(x0, x1);
    }
    return;
  }
  if (e0 >= x0) {
    if (x1 >= r.s1) {
      set0(std::min<int>(r.s0, x0), std::max(e1, x1));
      r.s1 = r.l1 = 0;
      return;
    }
    if (r.s0 <= x1) {
      set0(std::min<int>(r.s0, x0), std::max(e0, x1));
      return;
    }
  } else if (x0 <= e1 && x1 >= r.s1) {
    set1(std::min<int>(r.s1, x0), std::max(e1, x1));
    return;
  }
  // Nearest rule: merge into the span with the smaller gap (span 0 on a tie).
  int d0 = r.s0 > x1 ? r.s0 - x1 : x0 - e0;
  int d1 = x1 < r.s1 ? r.s1 - x1 : x0 - e1;
  if (d0 > d1)
    set1(std::min<int>(r.s1, x0), std::max(e1, x1));
  else
    set0(std::min<int>(r.s0, x0), std::max(e0, x1));
}

}  // namespace

void mark_dirty(int x, int y, int an, int al) {
  if (x == 0 && y == 0 && an == gfx_screen_width && al == gfx_screen_height) return;
  if (al <= 0 || an <= 0 || x >= gfx_screen_width || y >= gfx_screen_height) return;
  // Clip in 64 bits: the game chooses these values.
  int64_t cx = x, cy = y, can = an, cal = al;
  if (cx < 0) can += cx, cx = 0;
  if (cy < 0) cal += cy, cy = 0;
  if (cx + can > gfx_screen_width) can = gfx_screen_width - cx;
  if (cy + cal > gfx_screen_height) cal = gfx_screen_height - cy;
  if (can <= 0 || cal <= 0) return;
  int x0 = int(cx), x1 = int(cx + can);
  for (int row = int(cy); row < cy + cal && row < scan_rows; row++) add_span(gfx_dirty_spans[row], x0, x1);
}

void restore(uint8_t *frame, const uint8_t *background) {
  int rows = std::min(gfx_screen_height, scan_rows);
  for (int y = 0; y < rows; y++) {
    const dirty_span_row &r = gfx_dirty_spans[y];
    size_t line = size_t(y) * size_t(gfx_screen_width);
    if (r.l0) std::memcpy(frame + line + r.s0, background + line + r.s0, size_t(r.l0));
    if (r.l1) std::memcpy(frame + line + r.s1, background + line + r.s1, size_t(r.l1));
  }
}

// ---------------------------------------------------------------------------
// Built-ins

void builtin_clear_screen() {
  BUILTIN_ARGUMENTS(clear_screen);
  std::memset(gfx_background_buffer, 0, size_t(gfx_screen_width) * size_t(gfx_screen_height));
  args.result(0);
}

void builtin_set_mode() {
  BUILTIN_ARGUMENTS(set_mode);
  int32_t m = args[1];
  int64_t an = m / 1000, al = m % 1000;
  int n = vm_mem[gw::num_video_modes];
  for (int i = 0; i < std::min(n, 32); i++) {
    const game_word *entry = vm_mem + gw::video_modes + i * 3;
    if (entry[2] == m) {
      an = entry[0];
      al = entry[1];
      break;
    }
  }
  // A mode the buffers, the span table or the display cannot hold keeps the
  // current one.
  if (an < 1 || al < 1 || an > max_screen_an || al > max_screen_al) {
    diagnostic("set_mode: mode %d (%lld x %lld) is not usable\n", m, (long long)an, (long long)al);
    args.result(0);
    return;
  }
  gfx_screen_width = int(an);
  gfx_screen_height = int(al);
  fade_to_black_now();
  alloc_screen_buffers();
  clear_dirty_spans();
  if (gfx_set_video_mode)
    gfx_set_video_mode();
  else
    open_display();
  gfx_fade_speed = 0;
  set_dac();
  stop_all_planes();
  gfx_region[0] = {0, gfx_screen_width, 0, gfx_screen_height};
  args.result(0);
  fade_on_now();
}
