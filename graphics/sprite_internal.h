// Pieces shared by the sprite rasterisers (sprite.cpp, sprite_rotated.cpp):
// the pixel write rule and the edge walk of a rotated sprite.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/game_constants.h"
#include "graphics/display.h"
#include "graphics/sprites.h"
#include "graphics/wide_arithmetic.h"

// One source pixel onto the buffer: colour 0 is transparent in opaque
// drawing; transparent drawing mixes every pixel through the ghost table
// `mix`, whose row 0 is the identity, so colour 0 needs no test. Both forms
// are branch-free: a test of colour 0 mispredicts at the graphic's edges
// and costs more than the lookups it saves, and the opaque form (keep the
// destination where the source is 0) vectorises. Callers pass `gfx_ghost` in a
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

#ifdef __SSE2__
#include <emmintrin.h>

// Sixteen pixels mixed through the ghost table `mix`: interleaving the
// destination and source bytes gives the 16 table indices (source << 8 |
// destination) at once, and the 16 results go back as one vector.
inline __m128i ghost_mix16(__m128i s, __m128i d, const uint8_t *mix) {
  alignas(16) uint16_t idx[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(idx), _mm_unpacklo_epi8(d, s));
  _mm_store_si128(reinterpret_cast<__m128i *>(idx + 8), _mm_unpackhi_epi8(d, s));
  uint64_t lo = 0, hi = 0;
  for (int k = 0; k < 8; k++) {
    lo |= uint64_t(mix[idx[k]]) << (8 * k);
    hi |= uint64_t(mix[idx[k + 8]]) << (8 * k);
  }
  return _mm_set_epi64x(int64_t(hi), int64_t(lo));
}

// Sixteen source pixels s onto the 16 bytes at dst by the write rule above.
template <bool GHOST>
inline void sp_write16(uint8_t *dst, __m128i s, const uint8_t *mix) {
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst));
  __m128i r;
  if constexpr (GHOST)
    r = ghost_mix16(s, d, mix);
  else
    r = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(s, _mm_setzero_si128()), d), s);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), r);
}
#endif

// Whether n graphic bytes from `pixels` lie outside the target buffer. A
// graphic drawn into the buffer that holds it (a map put into itself) is
// copied pixel by pixel in order, as written, not in blocks.
inline bool apart_from_target(const uint8_t *pixels, int64_t n) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(pixels), b = reinterpret_cast<uintptr_t>(gfx_frame_buffer);
  return p + uintptr_t(n) <= b || b + uintptr_t(int64_t(gfx_screen_width) * gfx_screen_height) <= p;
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

// One chain of edges leaving the top vertex (dir -1 backwards, +1 forwards),
// walked row by row: its 16.16 column and texture coordinates at the
// current row.
struct sp_chain {
  const sp_polygon *pg = nullptr;
  int dir = 1;
  int from = 0, to = 0;     // vertex indices of the current edge
  int64_t sr = 0, er = 0;   // its start and end row
  int64_t x = 0, u = 0, v = 0;        // at the current row
  int64_t sx = 0, su = 0, sv = 0;     // per row along the current edge
  bool flat = false;        // no edge with height left: stays at vertex `from`

  int64_t tex_u(int k) const {  // texture u of vertex k
    return k == 1 || k == 2 ? int64_t(pg->w) * 65536 - 1 : 0;
  }
  int64_t tex_v(int k) const { return k >= 2 ? int64_t(pg->h) * 65536 - 1 : 0; }
  void at_vertex(int k) { x = pg->x[k] * 65536, u = tex_u(k), v = tex_v(k); }

  // Edge from vertex `from` to the next vertex whose row differs from j,
  // positioned at its start row.
  void next_edge(int64_t j) {
    for (int tries = 0; tries < 4; tries++) {
      const int n = (from + dir + 4) & 3;
      if (pg->y[n] != j) {
        to = n;
        sr = pg->y[from];
        er = pg->y[n];
        const int64_t dy = er - sr;
        sx = (pg->x[n] - pg->x[from]) * 65536 / dy;
        at_vertex(from);
        if (sx < 0) x += 65535;
        // The side's changing coordinate steps by its whole span / dy
        // towards the end corner (A-B and C-D change u, B-C and D-A v).
        const bool side_u = (std::min(from, n) == 0 && std::max(from, n) == 1) || std::min(from, n) == 2;
        const int64_t span = side_u ? int64_t(pg->w) * 65536 : int64_t(pg->h) * 65536;
        const int64_t t0 = side_u ? u : v, tend = side_u ? tex_u(n) : tex_v(n);
        const int64_t step = (tend > t0 ? span : -span) / dy;
        su = side_u ? step : 0;
        sv = side_u ? 0 : step;
        flat = false;
        return;
      }
      from = n;
    }
    flat = true;
    at_vertex(from);
  }

  // Row j, reached from above: the edges are passed until one reaches below
  // j, or ends on j when j is the last row.
  void seek(int64_t j, int64_t last) {
    while (!flat && (j > er || (j == er && j != last))) {
      from = to;
      next_edge(er);
    }
    if (flat) return;
    if (j == er) return at_vertex(to);  // the last row takes the end vertex exactly
    const int64_t n = j - sr;
    x += n * sx, u += n * su, v += n * sv;
  }

  // The first row j from the top vertex (rows before j skipped).
  void start(int top, int64_t first, int64_t j, int64_t last) {
    from = to = top;
    next_edge(first);
    seek(j, last);
  }

  // The next row j.
  void step(int64_t j, int64_t last) {
    if (j < er && !flat)
      x += sx, u += su, v += sv;
    else
      seek(j, last);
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
  if (bool(pg.flags & game::flag_mirror_x) != bool(pg.flags & game::flag_mirror_y)) std::swap(left.dir, right.dir);
  const int64_t first = pg.y[top];
  const int64_t j0 = std::max(first, y_from), j1 = std::min(last + 1, y_to);
  if (j0 >= j1) return;
  left.start(top, first, j0, last);
  right.start(top, first, j0, last);
  for (int64_t j = j0;;) {
    span(j, left.x >> 16, right.x >> 16, left.u, left.v, right.u, right.v);
    if (++j >= j1) break;
    left.step(j, last);
    right.step(j, last);
  }
}

// Reciprocals for the spans' quotients: entry d is ceil(2^63 / d).
constexpr int span_reciprocal_count = 2048;
struct span_reciprocal_table {
  uint64_t entry[span_reciprocal_count];
  constexpr span_reciprocal_table() : entry() {
    for (int d = 1; d < span_reciprocal_count; d++) entry[d] = ((uint64_t(1) << 63) - 1) / uint64_t(d) + 1;
  }
};
inline constexpr span_reciprocal_table span_reciprocals;

// a / d truncated, for d >= 1. Spans narrower than the table with |a| < 2^32
// (all spans of ordinary sprites) take no division: floor(|a| / d) is the
// high half of the product 2|a| x ceil(2^63 / d), which exceeds |a| / d by
// less than |a| / 2^63 < 1 / d, so never reaches the next whole number.
inline int64_t span_quotient(int64_t a, int64_t d) {
  const uint64_t magnitude = a < 0 ? 0 - uint64_t(a) : uint64_t(a);
  if (uint64_t(d) < uint64_t(span_reciprocal_count) && magnitude >> 32 == 0) {
    const uint64_t q = high_product(2 * magnitude, span_reciprocals.entry[d]);
    return a < 0 ? -int64_t(q) : int64_t(q);
  }
  return a / d;
}

// The pixels of one span of a rotated sprite: `count` columns from a, the
// first sampling (u, v) in 16.16 and each next one (u + du, v + dv). Every
// sample lies inside the graphic (0 <= u < 2^31); the sums run unsigned
// because the step after the last pixel may pass 2^31.
struct sp_span {
  int64_t a, count;
  uint32_t u, v, du, dv;
};
// The clip rectangle of a drawing, read once: a store through a byte pointer
// could otherwise be a store into the globals.
struct clip_box {
  int64_t x0, y0, x1, y1;
};
inline clip_box current_clip() { return {gfx_clipx0, gfx_clipy0, gfx_clipx1, gfx_clipy1}; }

// The span xl..xr of row j with texture ends (ul, vl), (ur, vr), within the
// clip rows; with CUT its pixels are limited to the clip columns. False when
// nothing of it is drawn. Given the graphic's size w x h, the span is also
// held to the graphic: the per-pixel steps are quotients truncated towards
// zero, so every sample lies between the two ends, and both ends inside
// means all samples are. The edge walk keeps the ends inside; a span whose
// ends are not is left out rather than read outside the graphic.
template <bool CUT>
[[gnu::always_inline]] inline bool sp_span_setup(const clip_box &clip, int64_t j, int64_t xl, int64_t xr, int64_t ul,
                                                int64_t vl, int64_t ur, int64_t vr, sp_span *s, int w = 0, int h = 0) {
  if (j < clip.y0 || j >= clip.y1 || xl >= clip.x1 || xr < clip.x0 || xl >= xr) return false;
  if (w > 0) {
    const uint64_t uw = uint64_t(w) << 16, vh = uint64_t(h) << 16;
    if ((uint64_t(ul) >= uw) | (uint64_t(ur) >= uw) | (uint64_t(vl) >= vh) | (uint64_t(vr) >= vh)) return false;
  }
  const int64_t du = span_quotient(ur - ul, xr - xl), dv = span_quotient(vr - vl, xr - xl);
  int64_t a = xl, b = xr;
  if constexpr (CUT) a = std::max(xl, clip.x0), b = std::min(xr, clip.x1 - 1);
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
