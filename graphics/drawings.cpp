// Primitive drawings: the 256 persistent lines, boxes and ellipses the game
// keeps on screen, repainted every frame at draw_z, and the pen that paints
// them into the frame buffer with one of 16 opacities.
//
// Every primitive is clipped before it is walked, so a line from far off
// the screen or a box of enormous size costs the pixels it shows, not its
// nominal length.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "graphics/display.h"
#include "graphics/drawings.h"
#include "graphics/palette.h"
#include "graphics/regions.h"
#include "graphics/sprites.h"
#include "graphics/wide_arithmetic.h"

drawing_slot gfx_drawings[max_drawings];

namespace {

// The pen: colour, opacity, and what it turns each frame-buffer colour into.
uint8_t pen_colour = 0;
int pen_opacity = 15;
uint8_t pen_result[256];

// Painted boxes of the drawings this frame (x1 < x0: nothing painted), for
// the next frame's background restore.
struct painted_box {
  int x0, y0, x1, y1;
};
painted_box painted[max_drawings];

// Colour of a pixel f under colour c at opacity fx (0..14), through the
// mixing table G. The mixes blend in steps of 1/16; when the result equals
// f, the last intermediate that differs from f is taken (else c), so that a
// primitive always changes the pixels it touches unless c equals f.
uint8_t blend(const uint8_t *g, uint8_t f, uint8_t c, int fx) {
  auto G = [g](uint8_t a, uint8_t b) { return g[a * 256 + b]; };
  uint8_t h = G(f, c), l = h, m = h, d = h;
  int steps = 1;  // intermediates in use: h, then l, then m
  switch (fx) {
    case 0: l = G(f, h), m = G(f, l), d = G(f, m), steps = 3; break;
    case 1: l = G(f, h), d = G(f, l), steps = 2; break;
    case 2: l = G(f, h), m = G(f, l), d = G(m, l), steps = 3; break;
    case 3: d = G(f, h); break;
    case 4: l = G(f, h), m = G(l, h), d = G(m, l), steps = 3; break;
    case 5: l = G(f, h), d = G(l, h), steps = 2; break;
    case 6: l = G(f, h), m = G(l, h), d = G(m, h), steps = 3; break;
    case 7: d = h, steps = 0; break;
    case 8: l = G(c, h), m = G(l, h), d = G(m, h), steps = 3; break;
    case 9: l = G(c, h), d = G(l, h), steps = 2; break;
    case 10: l = G(c, h), m = G(l, h), d = G(m, l), steps = 3; break;
    case 11: d = G(c, h); break;
    case 12: l = G(c, h), m = G(c, l), d = G(m, l), steps = 3; break;
    case 13: l = G(c, h), d = G(c, l), steps = 2; break;
    default: l = G(c, h), m = G(c, l), d = G(c, m), steps = 3; break;
  }
  if (d != f) return d;
  if (steps >= 3 && m != f) return m;
  if (steps >= 2 && l != f) return l;
  if (steps >= 1 && h != f) return h;
  return c;
}

// n frame-buffer pixels from p under the pen.
inline void pen_span(uint8_t *p, int64_t n) {
  if (pen_opacity >= 15) {
    std::memset(p, pen_colour, size_t(n));
  } else {
    for (int64_t i = 0; i < n; i++) p[i] = pen_result[p[i]];
  }
}

// Columns a..b (either order) of row y, clipped.
void pen_row(int64_t a, int64_t b, int64_t y) {
  if (y < gfx_clipy0 || y >= gfx_clipy1) return;
  if (a > b) std::swap(a, b);
  a = std::max<int64_t>(a, gfx_clipx0), b = std::min<int64_t>(b, int64_t(gfx_clipx1) - 1);
  if (a > b) return;
  pen_span(gfx_frame_buffer + y * gfx_screen_width + a, b - a + 1);
}

// Rows a..b (a <= b) of column x, clipped.
void pen_column(int64_t x, int64_t a, int64_t b) {
  if (x < gfx_clipx0 || x >= gfx_clipx1) return;
  a = std::max<int64_t>(a, gfx_clipy0), b = std::min<int64_t>(b, int64_t(gfx_clipy1) - 1);
  for (int64_t y = a; y <= b; y++) pen_span(gfx_frame_buffer + y * gfx_screen_width + x, 1);
}

// Minor steps of a Bresenham line after k major steps (major delta M,
// minor delta m, 0 <= m <= M): the steps taken while the error, started at
// 2m - M and growing by 2m a step, is positive before the step.
// Worked out in 128 bits: both deltas and k may come near 2^32.
inline int64_t minor_steps(int64_t k, int64_t M, int64_t m) {
  return ((wide_int::product(2 * m, k) + wide_int::of(M - 1)) / (2 * M)).saturated();
}

// Smallest k in [lo, hi] with minor_steps(k) >= t (hi + 1 when none).
int64_t first_reaching(int64_t lo, int64_t hi, int64_t t, int64_t M, int64_t m) {
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (minor_steps(mid, M, m) >= t)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return lo;
}

// Steps k (1..M) of a walk along one axis from a0 in direction s that land
// inside [lo, hi).
void steps_inside(int64_t a0, int s, int64_t lo, int64_t hi, int64_t M, int64_t *k0, int64_t *k1) {
  if (s > 0)
    *k0 = std::max<int64_t>(1, lo - a0), *k1 = std::min<int64_t>(M, hi - 1 - a0);
  else
    *k0 = std::max<int64_t>(1, a0 - (hi - 1)), *k1 = std::min<int64_t>(M, a0 - lo);
}

}  // namespace

void set_pen(int colour, int opacity) {
  pen_colour = uint8_t(colour);
  pen_opacity = opacity;
  if (opacity >= 15 || !gfx_ghost) {
    pen_opacity = 15;
    return;
  }
  for (int f = 0; f < 256; f++) pen_result[f] = blend(gfx_ghost, uint8_t(f), pen_colour, opacity);
}

void pen_pixel(int64_t x, int64_t y) {
  if (x < gfx_clipx0 || x >= gfx_clipx1 || y < gfx_clipy0 || y >= gfx_clipy1) return;
  pen_span(gfx_frame_buffer + y * gfx_screen_width + x, 1);
}

void pen_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  pen_pixel(x0, y0);
  if (x0 == x1 && y0 == y1) return;
  const int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  if (dy == 0) return pen_row(x0 + sx, x1, y0);
  if (dx == 0) return pen_column(x0, std::min(y0 + sy, y1), std::max(y0 + sy, y1));
  const bool y_major = dx < dy;
  const int64_t M = y_major ? dy : dx, m = y_major ? dx : dy;
  const int64_t a0 = y_major ? y0 : x0, b0 = y_major ? x0 : y0;
  const int sa = y_major ? sy : sx, sb = y_major ? sx : sy;
  const int64_t alo = y_major ? gfx_clipy0 : gfx_clipx0, ahi = y_major ? gfx_clipy1 : gfx_clipx1;
  const int64_t blo = y_major ? gfx_clipx0 : gfx_clipy0, bhi = y_major ? gfx_clipx1 : gfx_clipy1;
  // Steps whose major coordinate is inside, then those whose minor one is
  // (the minor coordinate moves monotonically with the steps).
  int64_t k0, k1;
  steps_inside(a0, sa, alo, ahi, M, &k0, &k1);
  if (k0 > k1) return;
  const int64_t n_lo = sb > 0 ? blo - b0 : b0 - (bhi - 1), n_hi = sb > 0 ? bhi - 1 - b0 : b0 - blo;
  if (n_hi < 0) return;
  k0 = std::max(k0, first_reaching(k0, k1, n_lo, M, m));
  k1 = std::min(k1, first_reaching(k0, k1, n_hi + 1, M, m) - 1);
  if (k0 > k1) return;
  const int64_t n = minor_steps(k0 - 1, M, m);
  int64_t e = (wide_int::of(2 * m - M) + wide_int::product(2 * m, k0 - 1) - wide_int::product(2 * M, n)).saturated();
  const int64_t stride = y_major ? gfx_screen_width : 1, minor_stride = y_major ? 1 : gfx_screen_width;
  const int64_t a = a0 + sa * (k0 - 1), b = b0 + sb * n;
  int64_t at = y_major ? a * gfx_screen_width + b : b * gfx_screen_width + a;
  for (int64_t k = k0; k <= k1; k++) {
    if (e > 0) {
      at += sb * minor_stride;
      e += 2 * m - 2 * M;
    } else {
      e += 2 * m;
    }
    at += sa * stride;
    pen_span(gfx_frame_buffer + at, 1);
  }
}

void pen_box(int64_t x, int64_t y, int64_t w, int64_t h) {
  pen_line(x, y, x + w - 1, y);
  pen_line(x, y + h - 1, x + w - 1, y + h - 1);
  const int64_t a = std::max<int64_t>(y + 1, gfx_clipy0), b = std::min<int64_t>(y + h - 2, int64_t(gfx_clipy1) - 1);
  for (int64_t j = a; j <= b; j++) pen_pixel(x, j), pen_pixel(x + w - 1, j);
}

void pen_filled_box(int64_t x, int64_t y, int64_t w, int64_t h) {
  if (w <= 0) return;
  const int64_t a = std::max<int64_t>(y, gfx_clipy0), b = std::min<int64_t>(y + h - 1, int64_t(gfx_clipy1) - 1);
  for (int64_t j = a; j <= b; j++) pen_row(x, x + w - 1, j);
}

namespace {

// One row of an ellipse's upper half (columns xl..xr) and the row it
// mirrors to in the lower half.
struct ellipse_row {
  int64_t xl, xr, row, mirror;
};

// std::floor without a call into the maths library (the baseline x86-64
// instruction set has no rounding instruction, and a row takes three of
// these): the same value for every double but the sign of a zero.
inline double floor_of(double x) {
  if (!(std::abs(x) < 4503599627370496.0)) return x;  // from 2^52 on every double is whole; NaN stays
  const double t = double(int64_t(x));
  return t > x ? t - 1.0 : t;
}

// The rows of the ellipse in the box (x0, y0)-(x1, y1), height 1..1024;
// answers their number.
int ellipse_rows(int64_t x0, int64_t y0, int64_t x1, int64_t y1, ellipse_row *e) {
  const int64_t height = y1 - y0 + 1;
  int n = 0;
  const double W = double(x1 - x0), c = double(y0 + y1 + 1) / 2.0;
  // The rows' centre lines o, then the square roots of all of them, two at
  // a time where the processor can (the same correctly rounded operations
  // as one at a time, so the same values), then the columns.
  constexpr int most = 1100;
  double os[most], roots[most];
  int count = 0;
  for (double o = double(y0) + 0.5; count < most; o += 1.0) {
    os[count++] = o;
    if (!(o < c)) break;
  }
  auto u_of = [&](double o) { return 1.0 - (o - double(y0)) / (c - double(y0)); };
  int k = 0;
#ifdef __SSE2__
  const __m128d one = _mm_set1_pd(1.0), top = _mm_set1_pd(double(y0)), half = _mm_set1_pd(c - double(y0));
  for (; k + 2 <= count; k += 2) {
    const __m128d u = _mm_sub_pd(one, _mm_div_pd(_mm_sub_pd(_mm_loadu_pd(os + k), top), half));
    // max(1 - u^2, 0) as std::max(0.0, x) takes it: 0 for a NaN or either zero
    _mm_storeu_pd(roots + k, _mm_sqrt_pd(_mm_max_pd(_mm_sub_pd(one, _mm_mul_pd(u, u)), _mm_setzero_pd())));
  }
#endif
  for (; k < count; k++) {
    const double u = u_of(os[k]);
    roots[k] = std::sqrt(std::max(0.0, 1.0 - u * u));
  }
  for (k = 0; k < count; k++) {
    const double o = os[k];
    // cos(asin(u)) is sqrt(1 - u^2); the square root is several times
    // cheaper, and where the two could round to different columns (a sum
    // within a hair of a whole number) the defining form decides.
    const double base = double(x0) + W / 2.0 + 0.5;
    double xr_f = base + roots[k] * W / 2.0;
    const double hair = 1e-9 + std::abs(W) * 1e-12;
    if (xr_f - floor_of(xr_f) < hair || -floor_of(-xr_f) - xr_f < hair)
      xr_f = base + std::cos(std::asin(std::clamp(u_of(o), -1.0, 1.0))) * W / 2.0;
    // Rounded down, not toward zero: an ellipse reaching above the screen
    // or left of it keeps the shape it has elsewhere.
    const int64_t xr = int64_t(floor_of(xr_f)), row = int64_t(floor_of(o));
    if (n == 0 || e[n - 1].row != row) e[n++] = {x0 + x1 - xr, xr, row, y0 + y1 - row};
  }
  if (n > 1 && e[n - 1].mirror == e[n - 2].row) n--;
  if (height > 2 && W > 1) {
    if (n > 1 && e[0].xl == e[1].xl && e[0].xl + 1 < e[0].xr) e[0].xl++, e[0].xr = e[1].xr - 1;
  } else if (height == 2) {
    e[0].xl = x0, e[0].xr = x1;
  }
  return n;
}

// The rows of the last few ellipses: drawings are painted again every frame
// with the same boxes, and the rows cost a division and a square root each.
struct remembered_ellipse {
  int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  std::vector<ellipse_row> rows;
};
remembered_ellipse remembered[4];
int next_remembered = 0;

const std::vector<ellipse_row> &rows_of_ellipse(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  for (const remembered_ellipse &r : remembered)
    if (r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1 && !r.rows.empty()) return r.rows;
  remembered_ellipse &r = remembered[next_remembered];
  next_remembered = (next_remembered + 1) % int(std::size(remembered));
  ellipse_row e[1100];
  const int n = ellipse_rows(x0, y0, x1, y1, e);
  r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
  r.rows.assign(e, e + n);
  return r.rows;
}

}  // namespace

void pen_ellipse(bool fill, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t height = y1 - y0 + 1;
  if (height > 1024 || height < 1) return;
  const std::vector<ellipse_row> &e = rows_of_ellipse(x0, y0, x1, y1);
  const int n = int(e.size());
  auto both_rows = [](const ellipse_row &k, int64_t a, int64_t b) {
    pen_row(a, b, k.row);
    if (k.mirror != k.row) pen_row(a, b, k.mirror);
  };
  if (fill && pen_opacity >= 15) {
    // Opaque: a row and its mirror inside the clip rectangle are two
    // memsets; any other row goes through the clipping.
    uint8_t *const fb = gfx_frame_buffer;
    const int64_t w = gfx_screen_width, cx0 = gfx_clipx0, cy0 = gfx_clipy0, cx1 = gfx_clipx1, cy1 = gfx_clipy1;
    for (int k = n - 1; k >= 0; k--) {
      const ellipse_row &q = e[size_t(k)];
      const int64_t a = std::min(q.xl, q.xr), b = std::max(q.xl, q.xr);
      if (a < cx0 || b >= cx1 || q.row < cy0 || q.row >= cy1 || q.mirror < cy0 || q.mirror >= cy1) {
        both_rows(q, q.xl, q.xr);
        continue;
      }
      std::memset(fb + q.row * w + a, pen_colour, size_t(b - a + 1));
      if (q.mirror != q.row) std::memset(fb + q.mirror * w + a, pen_colour, size_t(b - a + 1));
    }
    return;
  }
  if (fill) {
    for (int k = n - 1; k >= 0; k--) both_rows(e[size_t(k)], e[size_t(k)].xl, e[size_t(k)].xr);
    return;
  }
  for (int k = n - 1; k >= 1; k--) {
    const ellipse_row &q = e[size_t(k)], &p = e[size_t(k - 1)];
    if (q.xr > p.xr + 1) {
      both_rows(q, q.xl, p.xl);
      both_rows(q, p.xr + 1, q.xr);
    } else {
      pen_pixel(q.xl, q.row);
      if (q.xr != q.xl) pen_pixel(q.xr, q.row);
      if (q.mirror != q.row) {
        pen_pixel(q.xl, q.mirror);
        if (q.xr != q.xl) pen_pixel(q.xr, q.mirror);
      }
    }
  }
  both_rows(e[0], e[0].xl, e[0].xr);
}

void clear_drawings() {
  std::memset(gfx_drawings, 0, sizeof gfx_drawings);
  for (painted_box &b : painted) b.x1 = -1, b.x0 = 0;
}

int drawings_in_use() {
  for (const drawing_slot &d : gfx_drawings)
    if (d.kind) return 1;
  return 0;
}

void paint_drawings() {
  for (int i = 0; i < max_drawings; i++) {
    const drawing_slot &d = gfx_drawings[i];
    painted[i].x1 = -1;
    if (!d.kind) continue;
    const int64_t w = std::abs(int64_t(d.x1) - d.x0) + 1, h = std::abs(int64_t(d.y1) - d.y0) + 1;
    const int64_t left = std::min(d.x0, d.x1), top = std::min(d.y0, d.y1);
    const region_t &r = gfx_region[d.region & 31];
    gfx_clipx0 = std::max(r.x0, 0), gfx_clipy0 = std::max(r.y0, 0);
    gfx_clipx1 = std::min(r.x1, gfx_screen_width), gfx_clipy1 = std::min(r.y1, gfx_screen_height);
    if (left >= gfx_clipx1 || top >= gfx_clipy1 || left + w <= gfx_clipx0 || top + h <= gfx_clipy0) continue;
    set_pen(d.colour, d.opacity);
    switch (d.kind) {
      case 1: pen_line(d.x0, d.y0, d.x1, d.y1); break;
      case 2: pen_box(left, top, w, h); break;
      case 3: pen_filled_box(left, top, w, h); break;
      default: pen_ellipse(d.kind == 5, left, top, left + w - 1, top + h - 1); break;
    }
    painted[i] = {int(std::max<int64_t>(left, gfx_clipx0)), int(std::max<int64_t>(top, gfx_clipy0)),
                  int(std::min<int64_t>(left + w, gfx_clipx1) - 1), int(std::min<int64_t>(top + h, gfx_clipy1) - 1)};
  }
}

void enter_drawing_rectangles() {
  for (const painted_box &b : painted)
    if (b.x1 >= b.x0) mark_dirty(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

// Slot of a drawing identifier (odd, 1..511, in use); -1 otherwise.
int drawing_of(int32_t ident) {
  if (ident < 1 || ident > 2 * max_drawings - 1 || !(ident & 1)) return -1;
  const int slot = ident / 2;
  return gfx_drawings[slot].kind ? slot : -1;
}

}  // namespace

// draw(kind, colour, opacity, region, x0, y0, x1, y1) -> identifier, or 0
void builtin_draw() {
  BUILTIN_ARGUMENTS(draw);
  drawing_slot d{args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]};
  args.result(0);
  int slot = 0;
  while (slot < max_drawings && gfx_drawings[slot].kind) slot++;
  if (slot == max_drawings) return game_error(game::error_too_many_drawings);
  drawing_slot &s = gfx_drawings[slot];
  s = d;
  if (d.kind < 1 || d.kind > 5) s.kind = 0, game_error(game::error_invalid_drawing_type);
  if (uint32_t(d.colour) > 255) s.kind = 0, game_error(game::error_invalid_colour);
  if (uint32_t(d.opacity) > 15) s.kind = 0, game_error(game::error_invalid_opacity);
  if (uint32_t(d.region) > 31) s.kind = 0, game_error(game::error_invalid_region);
  if (s.kind) vm_eval_stack[vm_sp] = 2 * slot + 1;
}

// move_draw(identifier, colour, opacity, x0, y0, x1, y1) -> 0
void builtin_move_draw() {
  BUILTIN_ARGUMENTS(move_draw);
  const int32_t ident = args[1], colour = args[2], opacity = args[3];
  const int32_t x0 = args[4], y0 = args[5], x1 = args[6], y1 = args[7];
  args.result(0);
  const int slot = drawing_of(ident);
  if (slot < 0) return game_error(game::error_invalid_drawing);
  drawing_slot &s = gfx_drawings[slot];
  s.colour = colour, s.opacity = opacity, s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  if (uint32_t(colour) > 255) s.kind = 0, game_error(game::error_invalid_colour);
  if (uint32_t(opacity) > 15) s.kind = 0, game_error(game::error_invalid_opacity);
}

// delete_draw(identifier or -1) -> the argument, or 0
void builtin_delete_draw() {
  BUILTIN_ARGUMENTS(delete_draw);
  const int32_t ident = args[1];
  if (ident == -1) {
    for (drawing_slot &d : gfx_drawings) d.kind = 0;
    return;
  }
  const int slot = drawing_of(ident);
  if (slot < 0) {
    vm_eval_stack[vm_sp] = 0;
    return game_error(game::error_invalid_drawing);
  }
  gfx_drawings[slot].kind = 0;
}
