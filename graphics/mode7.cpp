// Mode-7 planes: a map seen as a floor (or a ceiling) in perspective from a
// camera process standing on it. Each window row below the horizon is a line
// across the floor at one distance, sampled in 16.16 fixed point with steps
// that are constant along the row; outside the map an exterior tile of
// power-of-two sides repeats, or one colour shows. The processes on the
// floor are projected, scaled and drawn from the farthest to the nearest,
// their graphic chosen by the direction from which the eye sees them.
//
// The floor and the exterior are used in place; before each painting the
// plane checks that the store still holds them. A plane whose floor has been
// unloaded is stopped; an unloaded exterior is dropped.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/builtin_arguments.h"
#include "graphics/compose.h"
#include "graphics/display.h"
#include "graphics/planes.h"
#include "graphics/sprites.h"
#include "graphics/plane_common.h"
#include "graphics/wide_arithmetic.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

plane_rt gfx_mode7_planes[10];
int32_t gfx_mode7_sine[4097];
int32_t gfx_mode7_cosine[4097];

namespace {

constexpr double thousandths_per_radian = 57295.77951;

struct mode7_graphic {
  int file = 0, code = 0;
  const uint8_t *rec = nullptr;     // graphic record in the store, null none
  const uint8_t *pixels = nullptr;
  int width = 0, height = 0;
};

struct mode7_state {
  mode7_graphic floor, exterior;
};

mode7_state floors[10];

game_word *block_of(int n) { return vm_mem + gw::m7 + m7_word::count * n; }

bool power_of_two_side(int v) { return v >= 1 && v <= 8192 && (v & (v - 1)) == 0; }

mode7_graphic graphic_of(int file, int code) {
  uint8_t *rec = res_graphic_slots[file].grf[code];
  return {file, code, rec, grf_pixels(rec), grf_width(rec), grf_height(rec)};
}

bool still_loaded(const mode7_graphic &g) {
  uint8_t **table = res_graphic_slots[g.file].grf;
  uint8_t *rec = table ? table[g.code] : nullptr;
  return rec == g.rec && grf_width(rec) == g.width && grf_height(rec) == g.height && grf_pixels(rec) == g.pixels;
}

// An angle in thousandths of a degree to radians, as single precision.
float radians_of(int32_t angle) { return float(double(float(angle)) / thousandths_per_radian); }

// a * b / c truncated toward zero, saturated to 64 bits (c != 0).
int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  return (wide_int::product(a, b) / c).saturated();
}

int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// a / b rounded down (b > 0).
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The pixels i in [*from, *to) where a + i * d lies in [lo, hi): the
// interval is narrowed to them.
void narrow_to(int64_t a, int64_t d, int64_t lo, int64_t hi, int64_t *from, int64_t *to) {
  if (d == 0) {
    if (a < lo || a >= hi) *to = *from;
    return;
  }
  if (d > 0) {
    *from = std::max(*from, floor_div(lo - a + d - 1, d));
    *to = std::min(*to, floor_div(hi - a + d - 1, d));
  } else {
    *from = std::max(*from, floor_div(a - hi, -d) + 1);
    *to = std::min(*to, floor_div(a - lo, -d) + 1);
  }
}

// The floor of plane n seen from (ex, ey) in 16.16 at table angle a. Along
// a row the map position moves by constant steps, so the pixels that fall
// on the map are one run: before and after it only the exterior (or the
// outside colour) shows, and within it no pixel needs a bounds test. A row
// whose positions would wrap round 32 bits takes every pixel in turn.
void paint_floor(int n, int32_t ex, int32_t ey, int a) {
  const plane_rt &pl = gfx_mode7_planes[n];
  const game_word *b = block_of(n);
  const int w = pl.win_width, h = pl.win_height;
  const int64_t height = b[m7_word::height], horizon = b[m7_word::horizon];
  if (height == 0 || h <= 0) return;
  const int64_t focus = int64_t(b[m7_word::focus]) * w / 320;
  const mode7_graphic &fl = floors[n].floor, &ext = floors[n].exterior;
  const uint32_t fw = uint32_t(fl.width), fh = uint32_t(fl.height);
  const uint8_t *const map = fl.pixels;
  const uint8_t outside = uint8_t(b[m7_word::outside_color]);
  const bool has_ext = ext.rec != nullptr;
  const int32_t ext_mx = ext.width - 1, ext_my = ext.height - 1;
  auto outside_pixels = [&](uint8_t *dst, int i0, int i1, uint32_t u, uint32_t v, int32_t s, int32_t c) {
    if (!has_ext) {
      if (i1 > i0) std::memset(dst + i0, outside, size_t(i1 - i0));
      return;
    }
    u += uint32_t(i0) * uint32_t(s), v += uint32_t(i0) * uint32_t(c);
    for (int i = i0; i < i1; i++, u += uint32_t(s), v += uint32_t(c))
      dst[i] = ext.pixels[((int32_t(v) >> 16) & ext_my) * int64_t(ext.width) + ((int32_t(u) >> 16) & ext_mx)];
  };
  for (int j = 0; j < h; j++) {
    const int64_t k = horizon - j - 1;
    if (height > 0 ? k >= 0 : k <= 0) continue;
    // The distance is a 32-bit quantity: heights beyond 2^17 saturate.
    const int64_t z = std::min<int64_t>((height < 0 ? -height : height) * 16384 / (k < 0 ? -k : k), INT32_MAX);
    const int32_t s = wrap32((z * gfx_mode7_sine[a]) >> 24), c = wrap32((z * gfx_mode7_cosine[a]) >> 24);
    const uint32_t u = uint32_t(ex) + uint32_t(c) * uint32_t(focus) - uint32_t(s) * uint32_t(w >> 1);
    const uint32_t v = uint32_t(ey) - uint32_t(s) * uint32_t(focus) - uint32_t(c) * uint32_t(w >> 1);
    uint8_t *dst = gfx_frame_buffer + int64_t(pl.win_y + j) * gfx_screen_width + pl.win_x;
    const int64_t u0 = int32_t(u), v0 = int32_t(v), u_end = u0 + int64_t(w - 1) * s, v_end = v0 + int64_t(w - 1) * c;
    if (u_end < INT32_MIN || u_end > INT32_MAX || v_end < INT32_MIN || v_end > INT32_MAX) {
      uint32_t uu = u, vv = v;
      for (int i = 0; i < w; i++, uu += uint32_t(s), vv += uint32_t(c)) {
        const int32_t col = int32_t(uu) >> 16, row = int32_t(vv) >> 16;
        if (uint32_t(col) < fw && uint32_t(row) < fh)
          dst[i] = map[row * int64_t(fw) + col];
        else
          outside_pixels(dst, i, i + 1, u, v, s, c);
      }
      continue;
    }
    int64_t from = 0, to = w;
    narrow_to(u0, s, 0, int64_t(fw) << 16, &from, &to);
    narrow_to(v0, c, 0, int64_t(fh) << 16, &from, &to);
    if (from >= to) from = to = 0;
    outside_pixels(dst, 0, int(from), u, v, s, c);
    // The run's ends in locals of their own: the byte stores could alias
    // from and to, which narrow_to reached through pointers, and the loop
    // would read them back from memory at every pixel.
    const int64_t run_from = from, run_to = to;
    int64_t uu = u0 + run_from * s, vv = v0 + run_from * c;
    for (int64_t i = run_from; i < run_to; i++, uu += s, vv += c) dst[i] = map[(vv >> 16) * fw + (uu >> 16)];
    outside_pixels(dst, int(to), w, u, v, s, c);
  }
}

// Depth and side of the processes a plane shows, seen from (ex, ey) (16.16)
// looking along theta; every other process's depth is 0.
void place_processes(const std::vector<int> &shown, int32_t ex16, int32_t ey16, double theta) {
  const int64_t ex = ex16 / 4096, ey = ey16 / 4096;
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len) vm_mem[p + pr::m7_depth] = 0;
  for (int p : shown) {
    game_word *r = vm_mem + p;
    int64_t px = 16 * int64_t(r[pr::x]), py = 16 * int64_t(r[pr::y]);
    if (r[pr::resolution] > 0) px /= r[pr::resolution], py /= r[pr::resolution];
    const int64_t dx = px - ex, dy = ey - py;
    if ((dx == 0 && dy == 0) || std::llabs(dx) + std::llabs(dy) > 44800) continue;
    const float dist = float(std::trunc(std::sqrt(double(dx * dx + dy * dy))));
    const double phi = std::atan2(double(dy), double(dx));
    const float alpha = float(theta - phi);
    r[pr::m7_side] = trunc_to_int32(double(dist) * std::sin(double(alpha)));
    r[pr::m7_depth] = trunc_to_int32(double(dist) * std::cos(double(alpha)));
  }
}

// Draw process p of plane n at screen (x, y) with size s, seen from
// direction dir (0..4095).
void draw_floor_process(int n, int p, int x, int y, int s, int dir) {
  game_word *r = vm_mem + p;
  int32_t heading = dir;
  uint8_t *rec = process_graphic(p, &heading, 4096, true).rec;
  if (!rec) return;
  const plane_rt &pl = gfx_mode7_planes[n];
  gfx_clipx0 = pl.win_x, gfx_clipy0 = pl.win_y, gfx_clipx1 = pl.win_x + pl.win_width, gfx_clipy1 = pl.win_y + pl.win_height;
  const int w = grf_width(rec), h = grf_height(rec);
  int cx, cy;
  if (!grf_point(rec, 0, &cx, &cy) || cx == 0xFFFF) cx = w / 2, cy = h - 1;
  sprite_scaled(grf_pixels(rec), x, y, w, h, cx, cy, s, r[pr::flags]);
}

// The processes of plane n, the farthest first.
void paint_floor_processes(int n, const std::vector<int> &shown, double theta) {
  const plane_rt &pl = gfx_mode7_planes[n];
  const game_word *b = block_of(n);
  const int64_t w = pl.win_width, k = w * b[m7_word::focus] / 20;
  struct entry {
    int32_t depth, z;
    int p;
  };
  static std::vector<entry> order;  // kept between frames: no allocation per frame
  order.clear();
  for (int p : shown)
    if (vm_mem[p + pr::m7_depth] != 0) order.push_back({vm_mem[p + pr::m7_depth], vm_mem[p + pr::z], p});
  std::stable_sort(order.begin(), order.end(),
                   [](const entry &a, const entry &c) { return a.depth != c.depth ? a.depth > c.depth : a.z > c.z; });
  for (const entry &e : order) {
    vm_mem[e.p + pr::plane_drawn] = 1;
    if (e.depth <= 31) continue;
    const game_word *r = vm_mem + e.p;
    const int64_t depth = e.depth, hr = int64_t(b[m7_word::height]) - r[pr::m7_height], hr2 = hr + 1000;
    const int64_t t1 = hr - mul_div(hr, depth - k, depth), t2 = hr2 - mul_div(hr2, depth - k, depth);
    const int64_t y = int64_t(pl.win_y) + b[m7_word::horizon] + t1 / 4;
    const int64_t x = int64_t(pl.win_x) + (w >> 1) + mul_div(k, r[pr::m7_side], 16 * depth);
    const int64_t s = mul_div(r[pr::size], t2 / 4 - t1 / 4, 1000);
    const double beta = double(float(r[pr::angle])) / thousandths_per_radian;
    const int64_t dr = int64_t(std::trunc(double(float(beta - theta)) * 4096.0 / 6.2831853));
    const int dir = int(((dr + 1024) % 4096 + 4096) % 4096);
    draw_floor_process(n, e.p, clamp_to_int32(x), clamp_to_int32(y), clamp_to_int32(s), dir);
  }
}

}  // namespace

void init_sin_tables() {
  for (int i = 0; i < 1024; i++) {
    const float t = float(i) * 1131.0f / 737280.0f;
    const int32_t v = int32_t(std::sin(double(t)) * 256 * 65536);
    gfx_mode7_sine[i] = v, gfx_mode7_sine[2048 - i] = v, gfx_mode7_sine[2048 + i] = -v, gfx_mode7_sine[4096 - i] = -v;
    gfx_mode7_cosine[1024 - i] = v, gfx_mode7_cosine[1024 + i] = -v, gfx_mode7_cosine[3072 - i] = -v, gfx_mode7_cosine[3072 + i] = v;
  }
  gfx_mode7_sine[0] = gfx_mode7_sine[2048] = gfx_mode7_sine[4096] = 0;
  gfx_mode7_sine[1024] = 1 << 24, gfx_mode7_sine[3072] = -(1 << 24);
  gfx_mode7_cosine[0] = gfx_mode7_cosine[4096] = 1 << 24;
  gfx_mode7_cosine[1024] = gfx_mode7_cosine[3072] = 0;
  gfx_mode7_cosine[2048] = -(1 << 24);
}

void stop_mode7_plane(int n) {
  gfx_mode7_planes[n].on = 0;
  floors[n] = mode7_state{};
}

void paint_mode7(int n) {
  if (n < 0 || n > 9 || !gfx_mode7_planes[n].on) return;
  mode7_state &st = floors[n];
  if (!still_loaded(st.floor)) {
    diagnostic("mode 7 plane %d stopped: its floor %d of file %d was unloaded\n", n, st.floor.code, st.floor.file);
    stop_mode7_plane(n);
    kill_invisible();
    return;
  }
  if (st.exterior.rec && !still_loaded(st.exterior)) st.exterior = mode7_graphic{};
  game_word *b = block_of(n);
  const int cam = live_camera(b[m7_word::camera]);
  if (!cam) return;
  game_word &angle = vm_mem[cam + pr::angle];
  if (angle > 360000) angle = (angle - 1) % 360000 + 1;
  if (angle < 0) {
    angle %= 360000;
    if (angle < 0) angle += 360000;
  }
  const int a = int(int64_t(angle) * 4096 / 360000);
  const float rad = radians_of(angle);
  const float back = float(int64_t(b[m7_word::distance]) * 65536);
  // The eye stands `distance` pixels behind the camera, against its direction.
  const int32_t back_x = trunc_to_int32(std::cos(rad) * back);
  const int32_t back_y = clamp_to_int32(-int64_t(trunc_to_int32(std::sin(rad) * back)));
  const int64_t x = vm_mem[cam + pr::x], y = vm_mem[cam + pr::y];
  const int32_t res = vm_mem[cam + pr::resolution];
  const int64_t ex = res > 0 ? 256 * x / res * 256 : x * 65536, ey = res > 0 ? 256 * y / res * 256 : y * 65536;
  const int32_t eye_x = wrap32(ex - back_x), eye_y = wrap32(ey - back_y);
  paint_floor(n, eye_x, eye_y, a);
  if (gfx_post_process_m7) gfx_post_process_m7();
  const double theta = double(float(angle)) / thousandths_per_radian;
  const std::vector<int> &shown = plane_processes(2, n);
  place_processes(shown, eye_x, eye_y, theta);
  paint_floor_processes(n, shown, theta);
}

// start_mode7(n, file, floor, exterior, region, horizon) -> 0
void builtin_start_mode7() {
  BUILTIN_ARGUMENTS(start_mode7);
  const int32_t n = args[1], file = args[2], g0 = args[3], g1 = args[4], reg = args[5], horizon = args[6];
  args.result(0);
  if (n < 0 || n > 9) return game_error(game::error_invalid_mode7);
  block_of(n)[m7_word::horizon] = horizon;
  if (gfx_mode7_planes[n].on) {
    stop_mode7_plane(n);
    kill_invisible();
  }
  plane_rt window{};
  bool has0, has1;
  if (!plane_start_checks(reg, file, g0, g1, game::error_mode7_graphic_missing, &window, &has0, &has1)) return;
  mode7_state &st = floors[n];
  st.floor = graphic_of(file, has0 ? g0 : g1);
  if (has0 && has1) {
    mode7_graphic ext = graphic_of(file, g1);
    if (power_of_two_side(ext.width) && power_of_two_side(ext.height)) st.exterior = ext;
  }
  plane_rt &pl = gfx_mode7_planes[n];
  pl.win_x = window.win_x, pl.win_y = window.win_y, pl.win_width = window.win_width, pl.win_height = window.win_height;
  pl.on = 1;
}

// stop_mode7(n) -> n
void builtin_stop_mode7() {
  BUILTIN_ARGUMENTS(stop_mode7);
  const int32_t n = args[1];
  if (n < 0 || n > 9) return game_error(game::error_invalid_mode7);
  stop_mode7_plane(n);
  kill_invisible();
}
