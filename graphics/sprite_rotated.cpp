// Rotated sprites: the corners of a turned and scaled graphic, the
// texture-mapped fill of its polygon (clipped for drawing, uncut for the
// collision masks) and the boxes of scaled and rotated sprites.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/graphics.h"
#include "graphics/sprite_internal.h"
#include "core/core.h"

int32_t sprite_corners[8];

namespace {

// A float worked out from game values, as a whole number that later sums
// cannot overflow (beyond any screen, far inside 64 bits).
int64_t float_to_coord(float f) {
  if (!(f == f)) return 0;
  constexpr float lim = 1073741824.0f;
  return int64_t(std::clamp(f, -lim, lim));
}

// count pixels from dst: pixel n samples (u + n du, v + n dv) in 16.16.
// Every sample lies inside the graphic (0 <= u < 2^31); the sums run
// unsigned because the step after the last pixel may pass 2^31. Kept out of
// line so that the pixel loop has the registers to itself.
template <bool GHOST>
[[gnu::noinline]] void scan(uint8_t *dst, int count, const uint8_t *pixels, int w, uint32_t u, uint32_t v, uint32_t du,
                            uint32_t dv) {
  const uint8_t *const mix = ghost;
  for (int n = 0; n < count; n++, u += du, v += dv)
    sp_write<GHOST>(dst + n, pixels[int64_t(w) * int32_t(v >> 16) + int32_t(u >> 16)], mix);
}

// Span xl..xr of row j with texture ends (ul, vl), (ur, vr); with CUT the
// pixels are limited to the clip columns.
template <bool GHOST, bool CUT>
void span(const uint8_t *pixels, int w, int64_t j, int64_t xl, int64_t xr, int64_t ul, int64_t vl, int64_t ur,
          int64_t vr) {
  sp_span s;
  if (!sp_span_setup<CUT>(j, xl, xr, ul, vl, ur, vr, &s)) return;
  scan<GHOST>(frame_buffer + j * screen_width + s.a, int(s.count), pixels, w, s.u, s.v, s.du, s.dv);
}

template <bool GHOST, bool CUT>
void fill(const sp_polygon &pg, const uint8_t *pixels) {
  sp_walk(pg, clipy0, clipy1, [&](int64_t j, int64_t xl, int64_t xr, int64_t ul, int64_t vl, int64_t ur, int64_t vr) {
    span<GHOST, CUT>(pixels, pg.w, j, xl, xr, ul, vl, ur, vr);
  });
}

}  // namespace

void sp_corners(sp_polygon *pg, int64_t x, int64_t y, int w, int h, int cx, int cy, int angle, int size, int flags) {
  const float theta0 = float(double(float(angle)) / 57295.77951);
  const float k = float(size) / 100.0f;
  const int dxs[4] = {-cx, w - 1 - cx, w - 1 - cx, -cx}, dys[4] = {-cy, -cy, h - 1 - cy, h - 1 - cy};
  for (int i = 0; i < 4; i++) {
    const double dx = dxs[i], dy = dys[i];
    const float r = float(std::sqrt(dx * dx + dy * dy)) * k;
    const float phi = dx == 0 && dy == 0 ? theta0 : float(std::atan2(-dy, dx)) + theta0;
    const int64_t ox = float_to_coord(std::cos(phi) * r), oy = float_to_coord(-(std::sin(phi) * r));
    pg->x[i] = flags & 1 ? x - ox : x + ox;
    pg->y[i] = flags & 2 ? y - oy : y + oy;
  }
  pg->w = w, pg->h = h, pg->flags = flags;
}

void sprite_rotated(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags) {
  sp_polygon pg;
  sp_corners(&pg, x, y, w, h, cx, cy, angle, size, flags);
  drawn_x0 = clamp_to_int32(*std::min_element(pg.x, pg.x + 4));
  drawn_x1 = clamp_to_int32(*std::max_element(pg.x, pg.x + 4));
  drawn_y0 = clamp_to_int32(*std::min_element(pg.y, pg.y + 4));
  drawn_y1 = clamp_to_int32(*std::max_element(pg.y, pg.y + 4));
  if (w <= 0 || h <= 0) return;
  const bool inside = drawn_x0 >= clipx0 && drawn_x1 < clipx1;
  if (flags & 4)
    inside ? fill<true, false>(pg, pixels) : fill<true, true>(pg, pixels);
  else
    inside ? fill<false, false>(pg, pixels) : fill<false, true>(pg, pixels);
}

void rotated_box(int *x, int *y, int *w, int *h, int cx, int cy, int angle, int size, int flags) {
  sp_polygon pg;
  sp_corners(&pg, *x, *y, *w, *h, cx, cy, angle, size, flags);
  for (int i = 0; i < 4; i++)
    sprite_corners[2 * i] = clamp_to_int32(pg.x[i]), sprite_corners[2 * i + 1] = clamp_to_int32(pg.y[i]);
  *x = clamp_to_int32(*std::min_element(pg.x, pg.x + 4));
  *y = clamp_to_int32(*std::min_element(pg.y, pg.y + 4));
  *w = clamp_to_int32(*std::max_element(pg.x, pg.x + 4));
  *h = clamp_to_int32(*std::max_element(pg.y, pg.y + 4));
}

void scaled_box(int *x, int *y, int *w, int *h, int cx, int cy, int size, int flags) {
  const int64_t s = size;
  const int64_t x0 = *x - s * (flags & 1 ? *w - cx - 1 : cx) / 100;
  const int64_t y0 = *y - s * (flags & 2 ? *h - cy - 1 : cy) / 100;
  const int64_t x1 = std::max(x0, x0 + s * *w / 100 - 1), y1 = std::max(y0, y0 + s * *h / 100 - 1);
  *x = clamp_to_int32(x0), *y = clamp_to_int32(y0), *w = clamp_to_int32(x1), *h = clamp_to_int32(y1);
}

void fill_sprite_polygon(const uint8_t *pixels, int w, int h, int flags) {
  if (w <= 0 || h <= 0) return;
  sp_polygon pg;
  for (int i = 0; i < 4; i++) pg.x[i] = sprite_corners[2 * i], pg.y[i] = sprite_corners[2 * i + 1];
  pg.w = w, pg.h = h, pg.flags = flags;
  fill<false, false>(pg, pixels);
}
