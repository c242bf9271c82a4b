// Rotated sprites: the corners of a turned and scaled graphic, the
// texture-mapped fill of its polygon (clipped for drawing, uncut for the
// collision masks) and the boxes of scaled and rotated sprites.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/sprites.h"
#include "graphics/sprite_internal.h"
#include "core/core.h"

int32_t gfx_sprite_corners[8];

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
// unsigned because the step after the last pixel may pass 2^31.
template <bool GHOST>
[[gnu::noinline]] void scan_pixels(uint8_t *dst, int count, const uint8_t *pixels, int w, uint32_t u, uint32_t v, uint32_t du,
                 uint32_t dv) {
  const uint8_t *const mix = gfx_ghost;
  for (int n = 0; n < count; n++, u += du, v += dv)
    sp_write<GHOST>(dst + n, pixels[int64_t(w) * int32_t(v >> 16) + int32_t(u >> 16)], mix);
}

#ifdef __SSE2__
// Whether a graphic takes the block sampler: its pixel offsets fit in 16
// bits, its 16.16 coordinates in 31.
inline bool block_graphic(int w, int h) { return w < 32768 && h < 32768 && int64_t(w) * h <= 65536; }

// The source bytes at the eight offsets in o (taken from the vector: a
// store and reloads of the offsets would wait for the store to forward).
[[gnu::always_inline]] inline uint64_t gather8(const uint8_t *pixels, __m128i o) {
  return uint64_t(pixels[_mm_extract_epi16(o, 0)]) | uint64_t(pixels[_mm_extract_epi16(o, 1)]) << 8 |
         uint64_t(pixels[_mm_extract_epi16(o, 2)]) << 16 | uint64_t(pixels[_mm_extract_epi16(o, 3)]) << 24 |
         uint64_t(pixels[_mm_extract_epi16(o, 4)]) << 32 | uint64_t(pixels[_mm_extract_epi16(o, 5)]) << 40 |
         uint64_t(pixels[_mm_extract_epi16(o, 6)]) << 48 | uint64_t(pixels[_mm_extract_epi16(o, 7)]) << 56;
}

// Eight 16-bit lanes walking a span eight pixels apart: each holds the
// offset of its sample in the graphic with the row stride folded in (modulo
// 2^16, which every offset inside a graphic of up to 65536 pixels fits), and
// its u and v fractions biased by 2^15, so that a signed compare shows the
// carry of an add.
struct lanes8 {
  __m128i o, fu, fv;
};
// The same number of pixels' step for every lane: the fractions' parts and
// the offset's whole part.
struct lane_step {
  __m128i fu, fv, o;
};
// Values the lanes need in every row: lane numbers 0..7 and 8..15, the
// graphic's width.
struct lane_constants {
  __m128i lane, lane8, row;
  explicit lane_constants(int w)
      : lane(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)),
        lane8(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15)),
        row(_mm_set1_epi16(int16_t(w))) {}
};

// A step of every lane: the fractions add, a carry of u moves the offset one
// column on and a carry of v one row down.
[[gnu::always_inline]] inline void step(lanes8 &l, const lane_step &d, __m128i row) {
  const __m128i nu = _mm_add_epi16(l.fu, d.fu), nv = _mm_add_epi16(l.fv, d.fv);
  const __m128i carry_u = _mm_cmpgt_epi16(l.fu, nu), carry_v = _mm_cmpgt_epi16(l.fv, nv);
  l.fu = nu, l.fv = nv;
  l.o = _mm_add_epi16(_mm_sub_epi16(_mm_add_epi16(l.o, d.o), carry_u), _mm_and_si128(carry_v, row));
}

// The lanes at pixels 0..7 of a span from (u, v) by (du, dv), and the step
// of eight pixels, in 16-bit arithmetic: with u = U 2^16 + F and
// du = D 2^16 + E, sample k is (U + k D + c) 2^16 + f where
// F + k E = c 2^16 + f, and k E comes as its low and high halves.
[[gnu::always_inline]] inline lanes8 first_lanes(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int w,
                                                 const lane_constants &c, lane_step *by8) {
  const __m128i eu = _mm_set1_epi16(int16_t(du)), ev = _mm_set1_epi16(int16_t(dv));
  const __m128i fu = _mm_set1_epi16(int16_t(u ^ 0x8000)), fv = _mm_set1_epi16(int16_t(v ^ 0x8000));
  lanes8 l;
  l.fu = _mm_add_epi16(fu, _mm_mullo_epi16(c.lane, eu));
  l.fv = _mm_add_epi16(fv, _mm_mullo_epi16(c.lane, ev));
  const __m128i carries_u = _mm_sub_epi16(_mm_mulhi_epu16(c.lane, eu), _mm_cmpgt_epi16(fu, l.fu));
  const __m128i carries_v = _mm_sub_epi16(_mm_mulhi_epu16(c.lane, ev), _mm_cmpgt_epi16(fv, l.fv));
  const int whole_step = int(int32_t(du) >> 16) + int(int32_t(dv) >> 16) * w;
  const __m128i s1 = _mm_set1_epi16(int16_t(whole_step));
  const __m128i base = _mm_set1_epi16(int16_t(int(u >> 16) + int(v >> 16) * w));
  l.o = _mm_add_epi16(_mm_add_epi16(base, _mm_mullo_epi16(c.lane, s1)),
                      _mm_add_epi16(carries_u, _mm_mullo_epi16(carries_v, c.row)));
  by8->fu = _mm_slli_epi16(eu, 3);
  by8->fv = _mm_slli_epi16(ev, 3);
  by8->o = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(s1, 3), _mm_srli_epi16(eu, 13)),
                         _mm_mullo_epi16(_mm_srli_epi16(ev, 13), c.row));
  return l;
}

// Eight pixels at the offsets `o` onto d (the end of a span near the end of
// the buffer, where 16 bytes may not be written); returns 8.
template <bool GHOST>
[[gnu::noinline]] int block8(uint8_t *d, const uint8_t *pixels, __m128i o) {
  const __m128i s8 = _mm_set_epi64x(0, int64_t(gather8(pixels, o)));
  const __m128i d8 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(d), GHOST ? ghost_mix16(s8, d8, gfx_ghost)
                                                          : _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(s8, _mm_setzero_si128()), d8), s8));
  return 8;
}

// The pixels of a span, in blocks of 16 and 8; returns the pixels done.
// The lanes step eight pixels at a time by adds and carries, so the pixel
// loop has no multiply; the bytes are fetched one by one and written as one
// vector. When `room` (16 bytes from the span's last block lie inside the
// buffer) the last block may be partial: its lanes past the span fetch
// pixel 0 and leave their destination bytes as they were.
template <bool GHOST>
[[gnu::always_inline]] inline int scan_blocks(uint8_t *dst, int count, const uint8_t *pixels, int w, uint32_t u,
                                              uint32_t v, uint32_t du, uint32_t dv, bool room, const lane_constants &c) {
  if (count < 8 && !room) return 0;
  lane_step by8;
  lanes8 l = first_lanes(u, v, du, dv, w, c, &by8);
  const uint8_t *const mix = gfx_ghost;
  int n = 0;
  for (; n + 16 <= count; n += 16) {
    const __m128i o0 = l.o;
    step(l, by8, c.row);
    const __m128i o1 = l.o;
    step(l, by8, c.row);
    sp_write16<GHOST>(dst + n, _mm_set_epi64x(int64_t(gather8(pixels, o1)), int64_t(gather8(pixels, o0))), mix);
  }
  const int left = count - n;
  if (left == 0) return n;
  uint8_t *const d = dst + n;
  if (!room) [[unlikely]]  // one more whole block of 8 at most; the rest goes pixel by pixel
    return left < 8 ? n : n + block8<GHOST>(d, pixels, l.o);
  // The last block, of 1..15 pixels: lanes past the span fetch pixel 0.
  const __m128i live = _mm_set1_epi16(int16_t(left)), live_lo = _mm_cmpgt_epi16(live, c.lane);
  const __m128i o0 = _mm_and_si128(l.o, live_lo);
  __m128i live_hi = _mm_setzero_si128();
  uint64_t upper = 0;
  if (left > 8) {
    step(l, by8, c.row);
    live_hi = _mm_cmpgt_epi16(live, c.lane8);
    upper = gather8(pixels, _mm_and_si128(l.o, live_hi));
  }
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
  const __m128i src = _mm_set_epi64x(int64_t(upper), int64_t(gather8(pixels, o0)));
  const __m128i in_span = _mm_packs_epi16(live_lo, live_hi);
  if constexpr (GHOST) {
    const __m128i r = ghost_mix16(src, old, mix);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_or_si128(_mm_and_si128(in_span, r), _mm_andnot_si128(in_span, old)));
  } else {  // colour 0 past the span: the destination stays
    const __m128i s = _mm_and_si128(src, in_span);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(s, _mm_setzero_si128()), old), s));
  }
  return count;
}
#endif

// The target buffer, read once per sprite: every byte written could
// otherwise be the globals' storage, which would then be read again.
struct target {
  uint8_t *buffer;
  int64_t stride, size;
};

// The pixels of span s of row j: with BLOCKS (a graphic that allows it) in
// blocks, the rest one by one.
template <bool GHOST, bool BLOCKS, class Constants>
[[gnu::always_inline]] inline void scan(const sp_span &s, int64_t j, const uint8_t *pixels, int w, const target &t,
                                        [[maybe_unused]] const Constants &c) {
  uint8_t *const dst = t.buffer + j * t.stride + s.a;
  int done = 0;
#ifdef __SSE2__
  if constexpr (BLOCKS) {
    const bool room = j * t.stride + s.a + (s.count - 1) / 16 * 16 + 16 <= t.size;
    done = scan_blocks<GHOST>(dst, int(s.count), pixels, w, s.u, s.v, s.du, s.dv, room, c);
  }
#endif
  if (done < s.count) [[unlikely]]
    scan_pixels<GHOST>(dst + done, int(s.count) - done, pixels, w, s.u + uint32_t(done) * s.du,
                       s.v + uint32_t(done) * s.dv, s.du, s.dv);
}

// The polygon's rows within the clip rows; with CUT the spans are limited
// to the clip columns.
template <bool GHOST, bool CUT, bool BLOCKS>
void fill(const sp_polygon &pg, const uint8_t *pixels) {
  const target t{gfx_frame_buffer, gfx_screen_width, int64_t(gfx_screen_width) * gfx_screen_height};
#ifdef __SSE2__
  const lane_constants c(pg.w);
#else
  const int c = 0;
#endif
  const clip_box clip = current_clip();
  sp_walk(pg, clip.y0, clip.y1, [&](int64_t j, int64_t xl, int64_t xr, int64_t ul, int64_t vl, int64_t ur, int64_t vr) {
    sp_span s;
    if (sp_span_setup<CUT>(clip, j, xl, xr, ul, vl, ur, vr, &s, pg.w, pg.h)) scan<GHOST, BLOCKS>(s, j, pixels, pg.w, t, c);
  });
}

template <bool GHOST, bool CUT>
void fill_variant(const sp_polygon &pg, const uint8_t *pixels) {
#ifdef __SSE2__
  if (apart_from_target(pixels, int64_t(pg.w) * pg.h) && block_graphic(pg.w, pg.h))
    return fill<GHOST, CUT, true>(pg, pixels);
#endif
  fill<GHOST, CUT, false>(pg, pixels);
}

}  // namespace

void sp_corners(sp_polygon *pg, int64_t x, int64_t y, int w, int h, int cx, int cy, int angle, int size, int flags) {
  // The corners' distances and directions from the centre depend on the
  // graphic alone: the last graphic's are kept (sprites of one graphic, or
  // of graphics of one size, follow each other).
  static struct {
    int w = 0, h = 0, cx = 0, cy = 0;
    bool valid = false;
    float r[4], a[4];
    bool at_centre[4];
  } polar;
  if (!polar.valid || polar.w != w || polar.h != h || polar.cx != cx || polar.cy != cy) {
    const int dxs[4] = {-cx, w - 1 - cx, w - 1 - cx, -cx}, dys[4] = {-cy, -cy, h - 1 - cy, h - 1 - cy};
    for (int i = 0; i < 4; i++) {
      const double dx = dxs[i], dy = dys[i];
      polar.r[i] = float(std::sqrt(dx * dx + dy * dy));
      polar.at_centre[i] = dx == 0 && dy == 0;
      polar.a[i] = polar.at_centre[i] ? 0.0f : float(std::atan2(-dy, dx));
    }
    polar.w = w, polar.h = h, polar.cx = cx, polar.cy = cy, polar.valid = true;
  }
  const float theta0 = float(double(float(angle)) / 57295.77951);
  const float k = float(size) / 100.0f;
  for (int i = 0; i < 4; i++) {
    const float r = polar.r[i] * k;
    const float phi = polar.at_centre[i] ? theta0 : polar.a[i] + theta0;
    const int64_t ox = float_to_coord(std::cos(phi) * r), oy = float_to_coord(-(std::sin(phi) * r));
    pg->x[i] = flags & game::flag_mirror_x ? x - ox : x + ox;
    pg->y[i] = flags & game::flag_mirror_y ? y - oy : y + oy;
  }
  pg->w = w, pg->h = h, pg->flags = flags;
}

void sprite_rotated(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags) {
  sp_polygon pg;
  sp_corners(&pg, x, y, w, h, cx, cy, angle, size, flags);
  gfx_drawn_x0 = clamp_to_int32(*std::min_element(pg.x, pg.x + 4));
  gfx_drawn_x1 = clamp_to_int32(*std::max_element(pg.x, pg.x + 4));
  gfx_drawn_y0 = clamp_to_int32(*std::min_element(pg.y, pg.y + 4));
  gfx_drawn_y1 = clamp_to_int32(*std::max_element(pg.y, pg.y + 4));
  if (w <= 0 || h <= 0) return;
  const bool inside = gfx_drawn_x0 >= gfx_clipx0 && gfx_drawn_x1 < gfx_clipx1;
  if (flags & game::flag_transparent)
    inside ? fill_variant<true, false>(pg, pixels) : fill_variant<true, true>(pg, pixels);
  else
    inside ? fill_variant<false, false>(pg, pixels) : fill_variant<false, true>(pg, pixels);
}

void rotated_box(int *x, int *y, int *w, int *h, int cx, int cy, int angle, int size, int flags) {
  sp_polygon pg;
  sp_corners(&pg, *x, *y, *w, *h, cx, cy, angle, size, flags);
  for (int i = 0; i < 4; i++)
    gfx_sprite_corners[2 * i] = clamp_to_int32(pg.x[i]), gfx_sprite_corners[2 * i + 1] = clamp_to_int32(pg.y[i]);
  *x = clamp_to_int32(*std::min_element(pg.x, pg.x + 4));
  *y = clamp_to_int32(*std::min_element(pg.y, pg.y + 4));
  *w = clamp_to_int32(*std::max_element(pg.x, pg.x + 4));
  *h = clamp_to_int32(*std::max_element(pg.y, pg.y + 4));
}

void scaled_box(int *x, int *y, int *w, int *h, int cx, int cy, int size, int flags) {
  const int64_t s = size;
  const int64_t x0 = *x - s * (flags & game::flag_mirror_x ? *w - cx - 1 : cx) / 100;
  const int64_t y0 = *y - s * (flags & game::flag_mirror_y ? *h - cy - 1 : cy) / 100;
  const int64_t x1 = std::max(x0, x0 + s * *w / 100 - 1), y1 = std::max(y0, y0 + s * *h / 100 - 1);
  *x = clamp_to_int32(x0), *y = clamp_to_int32(y0), *w = clamp_to_int32(x1), *h = clamp_to_int32(y1);
}

void fill_sprite_polygon(const uint8_t *pixels, int w, int h, int flags) {
  if (w <= 0 || h <= 0) return;
  sp_polygon pg;
  for (int i = 0; i < 4; i++) pg.x[i] = gfx_sprite_corners[2 * i], pg.y[i] = gfx_sprite_corners[2 * i + 1];
  pg.w = w, pg.h = h, pg.flags = flags;
  fill_variant<false, false>(pg, pixels);
}
