// Pieces shared by the sprite rasterisers (sprite.cpp, sprite_rotated.cpp):
// the pixel write rule and the edge walk of a rotated sprite.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/graphics.h"

// One source pixel onto the buffer: colour 0 is transparent in opaque
// drawing; transparent drawing mixes every pixel through the ghost table
// `mix`, whose row 0 is the identity, so colour 0 needs no test. Both forms
// are branch-free: a test of colour 0 mispredicts at the graphic's edges
// and costs more than the lookups it saves, and the opaque form (keep the
// destination where the source is 0) vectorises. Callers pass `ghost` in a
// local: a store through a byte pointer may alias the global, which would
// then be read again for every pixel.
template <bool GHOST>
inline void sp_write(uint8_t *dst, uint8_t s, const uint8_t *mix) {
  if constexpr (GHOST) {
    *dst = mix[s * 256 + *dst];
  } else {
    const uint8_t keep = uint8_t(-int(s == 0));
    *dst = uint8_t((*dst & keep) | s);
  }
}

// A rotated sprite's polygon: corner positions on the screen (A, B, C, D)
// and the graphic size. The edge walk calls span(row, xl, xr, ul, vl, ur, vr)
// for every row from the top vertex to the last row within [y_from, y_to)
// with the left and right ends (16.16 columns already shifted to whole
// columns) and their texture coordinates in 16.16.
struct sp_polygon {
  int64_t x[4], y[4];
  int w, h;
  int flags;
};

namespace sp_detail {

// One chain of edges leaving the top vertex (dir -1 backwards, +1 forwards).
struct sp_chain {
  const sp_polygon *pg = nullptr;
  int dir = 1;
  int from = 0, to = 0;         // vertex indices of the current edge
  int64_t sr = 0, er = 0;       // start and end row
  int64_t x0 = 0, slope = 0;    // 16.16 column at sr and per row
  int64_t t0 = 0, tstep = 0;    // changing texture coordinate at sr and per row
  bool t_is_u = false;          // the changing coordinate is u (top and bottom sides)
  int64_t tconst = 0;           // the other coordinate
  bool flat = false;            // no edge with height left: stays at vertex `from`

  int64_t tex_u(int v) const {  // texture u of vertex v
    return v == 1 || v == 2 ? int64_t(pg->w) * 65536 - 1 : 0;
  }
  int64_t tex_v(int v) const { return v >= 2 ? int64_t(pg->h) * 65536 - 1 : 0; }

  // Edge from vertex `from` to the next vertex whose row differs from j.
  void next_edge(int64_t j) {
    for (int tries = 0; tries < 4; tries++) {
      int n = (from + dir + 4) & 3;
      if (pg->y[n] != j) {
        to = n;
        sr = pg->y[from];
        er = pg->y[n];
        const int64_t dy = er - sr;
        slope = (pg->x[n] - pg->x[from]) * 65536 / dy;
        x0 = pg->x[from] * 65536 + (slope < 0 ? 65535 : 0);
        const int side = std::min(from, n) == 0 && std::max(from, n) == 3 ? 3 : std::min(from, n);
        t_is_u = side == 0 || side == 2;
        const int64_t span = t_is_u ? int64_t(pg->w) * 65536 : int64_t(pg->h) * 65536;
        t0 = t_is_u ? tex_u(from) : tex_v(from);
        const int64_t tend = t_is_u ? tex_u(n) : tex_v(n);
        tstep = (tend > t0 ? span : -span) / dy;
        tconst = t_is_u ? tex_v(from) : tex_u(from);
        flat = false;
        return;
      }
      from = n;
    }
    flat = true;
  }

  void start(int top, int64_t j) {
    from = to = top;
    next_edge(j);
  }

  // Position at row j (rows only increase): 16.16 column and texture u, v.
  void at(int64_t j, int64_t last, int64_t *x, int64_t *u, int64_t *v) {
    while (!flat && (j > er || (j == er && j != last))) {
      from = to;
      next_edge(er);
    }
    if (flat) {
      *x = pg->x[from] * 65536, *u = tex_u(from), *v = tex_v(from);
      return;
    }
    if (j == er) {  // the last row takes the end vertex exactly
      *x = pg->x[to] * 65536, *u = tex_u(to), *v = tex_v(to);
      return;
    }
    const int64_t n = j - sr;
    *x = x0 + n * slope;
    const int64_t t = t0 + n * tstep;
    *u = t_is_u ? t : tconst;
    *v = t_is_u ? tconst : t;
  }
};

}  // namespace sp_detail

template <class Span>
void sp_walk(const sp_polygon &pg, int64_t y_from, int64_t y_to, Span &&span) {
  int top = 0;
  int64_t last = pg.y[0];
  for (int i = 1; i < 4; i++) {
    if (pg.y[i] < pg.y[top]) top = i;
    last = std::max(last, pg.y[i]);
  }
  sp_detail::sp_chain left, right;
  left.pg = right.pg = &pg;
  left.dir = -1, right.dir = +1;
  if ((pg.flags & 1) != ((pg.flags >> 1) & 1)) std::swap(left.dir, right.dir);
  const int64_t first = pg.y[top];
  left.start(top, first);
  right.start(top, first);
  const int64_t j0 = std::max(first, y_from), j1 = std::min(last + 1, y_to);
  for (int64_t j = j0; j < j1; j++) {
    int64_t xl, ul, vl, xr, ur, vr;
    left.at(j, last, &xl, &ul, &vl);
    right.at(j, last, &xr, &ur, &vr);
    span(j, xl >> 16, xr >> 16, ul, vl, ur, vr);
  }
}

// a / b truncated, as a 32-bit division when both fit (the common case, and
// several times cheaper than a 64-bit one); the quotient is the same.
inline int64_t span_quotient(int64_t a, int64_t b) {
  if (a == int32_t(a) && b == int32_t(b) && b != -1) return int32_t(a) / int32_t(b);
  return a / b;
}

// The pixels of one span of a rotated sprite: `count` columns from a, the
// first sampling (u, v) in 16.16 and each next one (u + du, v + dv). Every
// sample lies inside the graphic (0 <= u < 2^31); the sums run unsigned
// because the step after the last pixel may pass 2^31.
struct sp_span {
  int64_t a, count;
  uint32_t u, v, du, dv;
};
// The span xl..xr of row j with texture ends (ul, vl), (ur, vr), within the
// clip rows; with CUT its pixels are limited to the clip columns. False when
// nothing of it is drawn.
template <bool CUT>
bool sp_span_setup(int64_t j, int64_t xl, int64_t xr, int64_t ul, int64_t vl, int64_t ur, int64_t vr, sp_span *s) {
  if (j < clipy0 || j >= clipy1 || xl >= clipx1 || xr < clipx0 || xl >= xr) return false;
  const int64_t du = span_quotient(ur - ul, xr - xl), dv = span_quotient(vr - vl, xr - xl);
  int64_t a = xl, b = xr;
  if constexpr (CUT) a = std::max<int64_t>(xl, clipx0), b = std::min<int64_t>(xr, clipx1 - 1);
  const int64_t skip = a - xl;
  *s = {a, b - a + 1, uint32_t(ul + skip * du), uint32_t(vl + skip * dv), uint32_t(du), uint32_t(dv)};
  return true;
}

// The scaled copy's walk: `cols` x `rows` pixels from (left, top); pixel
// (i, j) samples source column (u + i du) >> 8 of source row (v + j dv) >> 8.
struct scaled_walk {
  int64_t left, top, cols, rows, u, du, v, dv;
};
// The walk of a sprite of w x h with centre (cx, cy) at (x, y), scaled by
// size and mirrored by flags, within the clip rectangle; sets the drawn box.
// False when nothing of it is drawn.
bool scaled_setup(int x, int y, int w, int h, int cx, int cy, int size, int flags, scaled_walk *sw);

// The four corners of a sprite of w x h with centre (cx, cy), turned by
// angle and scaled by size, placed at (x, y), mirrored by the flags.
void sp_corners(sp_polygon *pg, int64_t x, int64_t y, int w, int h, int cx, int cy, int angle, int size, int flags);
