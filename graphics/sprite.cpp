// The sprite rasteriser: the two entry points (a process's sprite, any
// graphic into any buffer) and the straight, clipped and scaled copies. The
// rotated copy and the extents are in sprite_rotated.cpp.
//
// Each copy is written once as a template over the mirror and transparency
// bits; a table of the eight instances picks the variant for the flags.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/planes.h"
#include "graphics/regions.h"
#include "graphics/sprites.h"
#include "graphics/sprite_internal.h"
#include "resources/resources.h"
#include "core/core.h"

int gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = 0, gfx_clipy1 = 0;
int gfx_drawn_x0 = 0, gfx_drawn_y0 = 0, gfx_drawn_x1 = -1, gfx_drawn_y1 = 0;
putsprite_hook gfx_sprite_draw_hook = nullptr;

namespace {

// ---------------------------------------------------------------------------
// Straight and clipped copies: graphic columns [i0, i1) and rows [j0, j1) of
// the destination rectangle whose top-left corner is (left, top). Column n
// of the rectangle shows graphic column n, or w - 1 - n when mirrored.

// Ghost drawing of whole blocks of 16 pixels from the start of a row; returns
// the pixels done. A byte-at-a-time loop is bound by its stores. Every pixel
// is looked up, colour 0 through the identity row, so no branch mispredicts
// at the graphic's edges.
int ghost_blocks(uint8_t *dst, const uint8_t *src, int n, const uint8_t *mix) {
  int i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16)
    sp_write16<true>(dst + i, _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)), mix);
#else
  (void)dst, (void)src, (void)n, (void)mix;
#endif
  return i;
}

// Rows of an unmirrored opaque copy, n pixels each, from src (rows
// src_step apart) to dst (rows dst_step apart): blocks of 16 (of 8 under 16
// pixels), the last one of a row overlapping the one before, which is
// harmless: writing a pixel again with the same source leaves it as it was.
void opaque_rows(uint8_t *dst, int64_t dst_step, const uint8_t *src, int64_t src_step, int n, int rows) {
#ifdef __SSE2__
  auto load = [](const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
  auto write8 = [](uint8_t *d, const uint8_t *s) {
    const __m128i s8 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
    const __m128i d8 = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(d));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(d), _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(s8, _mm_setzero_si128()), d8), s8));
  };
  if (n >= 16) {
    for (int j = 0; j < rows; j++, dst += dst_step, src += src_step) {
      for (int i = 0; i + 16 < n; i += 16) sp_write16<false>(dst + i, load(src + i), nullptr);
      sp_write16<false>(dst + n - 16, load(src + n - 16), nullptr);
    }
    return;
  }
  if (n >= 8) {
    for (int j = 0; j < rows; j++, dst += dst_step, src += src_step) write8(dst, src), write8(dst + n - 8, src + n - 8);
    return;
  }
#endif
  for (int j = 0; j < rows; j++, dst += dst_step, src += src_step)
    for (int i = 0; i < n; i++) sp_write<false>(dst + i, src[i], nullptr);
}

template <bool MX, bool MY, bool GHOST>
void copy_rect(const uint8_t *pixels, int w, int h, int left, int top, int i0, int i1, int j0, int j1) {
  const int n = i1 - i0;
  const int64_t stride = gfx_screen_width;
  uint8_t *dst = gfx_frame_buffer + int64_t(top + j0) * stride + left + i0;
  const uint8_t *const mix = gfx_ghost;
  const bool apart = apart_from_target(pixels, int64_t(w) * h);
  if constexpr (!MX && !GHOST) {
    if (apart)
      return opaque_rows(dst, stride, pixels + int64_t(MY ? h - 1 - j0 : j0) * w + i0, MY ? -int64_t(w) : w, n, j1 - j0);
  }
  for (int j = j0; j < j1; j++, dst += stride) {
    const uint8_t *row = pixels + int64_t(MY ? h - 1 - j : j) * w;
    if constexpr (MX) {
      const uint8_t *src = row + (w - 1 - i0);
      for (int i = 0; i < n; i++) sp_write<GHOST>(dst + i, src[-i], mix);
    } else {
      const uint8_t *src = row + i0;
      int i = 0;
      if (GHOST && apart) i = ghost_blocks(dst, src, n, mix);
      for (; i < n; i++) sp_write<GHOST>(dst + i, src[i], mix);
    }
  }
}

using copy_fn = void (*)(const uint8_t *, int, int, int, int, int, int, int, int);
template <int F>
constexpr copy_fn copy_variant = copy_rect<(F & 1) != 0, (F & 2) != 0, (F & 4) != 0>;
constexpr std::array<copy_fn, 8> copy_variants{copy_variant<0>, copy_variant<1>, copy_variant<2>, copy_variant<3>,
                                               copy_variant<4>, copy_variant<5>, copy_variant<6>, copy_variant<7>};

// ---------------------------------------------------------------------------
// Scaled copy: `count` pixels of one row, u stepping through the source row
// in 8.8 (negative steps for a mirrored axis).

template <bool GHOST>
void scale_row(uint8_t *dst, const uint8_t *row, int count, int32_t u, int32_t du) {
  const uint8_t *const mix = gfx_ghost;
  for (int i = 0; i < count; i++, u += du) sp_write<GHOST>(dst + i, row[u >> 8], mix);
}

// The unscaled sprite whose centre is at (x, y): corner from the centre and
// the mirror bits, straight or clipped copy, box = the unclipped rectangle.
void draw_unscaled(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int flags) {
  int64_t left = int64_t(x) - (flags & game::flag_mirror_x ? w - cx - 1 : cx);
  int64_t top = int64_t(y) - (flags & game::flag_mirror_y ? h - cy - 1 : cy);
  gfx_drawn_x0 = clamp_to_int32(left);
  gfx_drawn_y0 = clamp_to_int32(top);
  gfx_drawn_x1 = clamp_to_int32(left + w - 1);
  gfx_drawn_y1 = clamp_to_int32(top + h - 1);
  if (w <= 0 || h <= 0) return;
  if (left >= gfx_clipx0 && top >= gfx_clipy0 && left + w <= gfx_clipx1 && top + h <= gfx_clipy1)
    sprite_plain(pixels, int(left), int(top), w, h, flags);
  else if (left < gfx_clipx1 && top < gfx_clipy1 && left + w > gfx_clipx0 && top + h > gfx_clipy0)
    sprite_clipped(pixels, int(left), int(top), w, h, flags);
}

// The clip rectangle: region n (0..31) intersected with a buffer of an x
// al, or the whole buffer for any other n. False when the region lies
// wholly outside the buffer (an empty intersection inside it clips
// everything away by itself).
bool clip_to_region(int n, int an, int al) {
  gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = an, gfx_clipy1 = al;
  if (n < 0 || n > 31) return true;
  gfx_clipx0 = std::max(gfx_region[n].x0, 0);
  gfx_clipy0 = std::max(gfx_region[n].y0, 0);
  gfx_clipx1 = std::min(gfx_region[n].x1, an);
  gfx_clipy1 = std::min(gfx_region[n].y1, al);
  return gfx_clipx0 < an && gfx_clipx1 > 0 && gfx_clipy0 < al && gfx_clipy1 > 0;
}

// Keep the drawn box, clipped, in a process in screen coordinates.
void store_drawn_box(int pid) {
  if (vm_mem[pid + pr::coord_type] != 0) return;
  int bx0 = std::max(gfx_drawn_x0, gfx_clipx0), bx1 = std::min(gfx_drawn_x1, gfx_clipx1);
  int by0 = std::max(gfx_drawn_y0, gfx_clipy0), by1 = std::min(gfx_drawn_y1, gfx_clipy1);
  if (bx1 < bx0 || by1 < by0) return;
  game_word *box = vm_mem + pid + pr::drawn_box;
  box[0] = bx0, box[1] = by0, box[2] = bx1, box[3] = by1;
}

// The entry of direction table `table` for *heading in 1/turn of a full
// turn (left normalised to 0..turn-1), and whether it asks for a mirror;
// false for a table whose count is outside 1..256 or that leaves the image.
bool graph_for_direction(int32_t table, int32_t *heading, int32_t turn, int32_t *code, bool *mirrored) {
  if (!valid_word(table)) return false;
  int32_t n = vm_mem[table];
  if (n < 1 || n > 256 || !valid_range(table, int64_t(n) + 1)) return false;
  *heading %= turn;
  if (*heading < 0) *heading += turn;
  int k = int(int64_t(n) * (turn / (2 * n) + *heading) / turn);
  if (k >= n) k = 0;
  *code = vm_mem[table + 1 + k];
  *mirrored = *code < 0;
  if (*code < 0) *code = *code == std::numeric_limits<int32_t>::min() ? 0 : -*code;
  return true;
}

}  // namespace

sprite_image image_of(uint8_t *rec) {
  sprite_image g{grf_pixels(rec), grf_width(rec), grf_height(rec), 0, 0};
  grf_centre(rec, &g.cx, &g.cy);
  return g;
}

process_graphic_choice process_graphic(int pid, int32_t *heading, int32_t turn, bool record_choice) {
  game_word *r = vm_mem + pid;
  const int32_t file = r[pr::file];
  if (file < 0 || file >= max_fpg_slots) return {nullptr, 109, false};
  int32_t graph = r[pr::graph];
  const bool by_direction = r[pr::graph_table] > 0;
  if (by_direction) {
    bool mirrored = false;
    if (!graph_for_direction(r[pr::graph_table], heading, turn, &graph, &mirrored)) return {nullptr, 0, true};
    r[pr::flags] = (r[pr::flags] & ~game::flag_mirror_x) | (mirrored ? game::flag_mirror_x : 0);
    if (record_choice) r[pr::graph] = graph;
  }
  const graphic_lookup found = look_up_graphic(file, graph);
  return {found.rec, found.error, by_direction};
}

void sprite_plain(const uint8_t *pixels, int x, int y, int w, int h, int flags) {
  copy_variants[flags & (game::flag_mirror_x | game::flag_mirror_y | game::flag_transparent)](pixels, w, h, x, y, 0, w, 0, h);
}

void sprite_clipped(const uint8_t *pixels, int x, int y, int w, int h, int flags) {
  int64_t i0 = std::max<int64_t>(0, int64_t(gfx_clipx0) - x), i1 = std::min<int64_t>(w, int64_t(gfx_clipx1) - x);
  int64_t j0 = std::max<int64_t>(0, int64_t(gfx_clipy0) - y), j1 = std::min<int64_t>(h, int64_t(gfx_clipy1) - y);
  if (i0 >= i1 || j0 >= j1) return;
  copy_variants[flags & (game::flag_mirror_x | game::flag_mirror_y | game::flag_transparent)](pixels, w, h, x, y, int(i0), int(i1), int(j0), int(j1));
}

bool scaled_setup(int x, int y, int w, int h, int cx, int cy, int size, int flags, scaled_walk *sw) {
  const int64_t s = size;
  const int64_t bx0 = x - s * (flags & game::flag_mirror_x ? w - cx - 1 : cx) / 100;
  const int64_t by0 = y - s * (flags & game::flag_mirror_y ? h - cy - 1 : cy) / 100;
  const int64_t sw_w = int64_t(w) * s / 100, sh = int64_t(h) * s / 100;
  const int64_t bx1 = bx0 + sw_w - 1, by1 = by0 + sh - 1;
  gfx_drawn_x0 = clamp_to_int32(bx0), gfx_drawn_y0 = clamp_to_int32(by0);
  gfx_drawn_x1 = clamp_to_int32(bx1), gfx_drawn_y1 = clamp_to_int32(by1);
  if (bx1 < bx0 || by1 < by0 || w <= 0 || h <= 0) return false;
  if (bx1 < gfx_clipx0 || by1 < gfx_clipy0 || bx0 >= gfx_clipx1 || by0 >= gfx_clipy1) return false;
  const int32_t step_x = int32_t(float(w * 256) / float(sw_w)), step_y = int32_t(float(h * 256) / float(sh));
  const int64_t skip_x = bx0 < gfx_clipx0 ? gfx_clipx0 - bx0 : 0, skip_y = by0 < gfx_clipy0 ? gfx_clipy0 - by0 : 0;
  const int64_t cols = std::min<int64_t>(bx1 + 1, gfx_clipx1) - (bx0 + skip_x);
  int64_t rows = std::min<int64_t>(by1 + 1, gfx_clipy1) - (by0 + skip_y);
  int64_t u = skip_x * step_x, du = step_x, v = skip_y * step_y, dv = step_y;
  if (flags & game::flag_mirror_x) u = int64_t(w) * 256 - u - 1, du = -du;
  if (flags & game::flag_mirror_y) v = int64_t(h) * 256 - v - 1, dv = -dv;
  // The steps are truncated quotients, so the samples stay inside the
  // graphic; single-precision rounding of enormous sizes could still step
  // one past an edge, and such a column or row is left out.
  auto inside = [](int64_t c, int64_t n) { return c >= 0 && (c >> 8) < n; };
  int64_t n_cols = cols;
  while (n_cols > 0 && !(inside(u, w) && inside(u + (n_cols - 1) * du, w))) n_cols--;
  while (rows > 0 && !(inside(v, h) && inside(v + (rows - 1) * dv, h))) rows--;
  if (n_cols <= 0 || rows <= 0) return false;
  *sw = {bx0 + skip_x, by0 + skip_y, n_cols, rows, u, du, v, dv};
  return true;
}

void sprite_scaled(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int size, int flags) {
  scaled_walk s;
  if (!scaled_setup(x, y, w, h, cx, cy, size, flags, &s)) return;
  uint8_t *dst = gfx_frame_buffer + s.top * gfx_screen_width + s.left;
  auto row_fn = flags & game::flag_transparent ? scale_row<true> : scale_row<false>;
  int64_t v = s.v;
  for (int64_t j = 0; j < s.rows; j++, v += s.dv, dst += gfx_screen_width)
    row_fn(dst, pixels + (v >> 8) * w, int(s.cols), int32_t(s.u), int32_t(s.du));
}

void draw_sprite(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags) {
  if (angle != 0)
    sprite_rotated(pixels, x, y, w, h, cx, cy, angle, size, flags);
  else if (size == 100)
    draw_unscaled(pixels, x, y, w, h, cx, cy, flags);
  else
    sprite_scaled(pixels, x, y, w, h, cx, cy, size, flags);
}

void draw_graphic(uint8_t *rec, int x, int y, int angle, int size, int flags) {
  const sprite_image g = image_of(rec);
  draw_sprite(g.pixels, x, y, g.w, g.h, g.cx, g.cy, angle, size, flags);
}

void draw_process_sprite(int pid, int scroll_plane) {
  game_word *r = vm_mem + pid;
  // The angle picks a direction table's entry (normalised in place) and
  // then turns nothing.
  int32_t heading = r[pr::angle];
  const process_graphic_choice chosen = process_graphic(pid, &heading, 360000, true);
  r[pr::angle] = heading;
  if (!chosen.rec && chosen.error != 121) return;
  const int32_t coord = r[pr::coord_type];
  const plane_rt *plane = scroll_plane >= 0 && scroll_plane < 10 ? &gfx_scroll_planes[scroll_plane] : &gfx_scroll_planes[0];
  if (coord == 1 && plane->on > 0) {
    gfx_clipx0 = plane->win_x, gfx_clipy0 = plane->win_y;
    gfx_clipx1 = plane->win_x + plane->win_width, gfx_clipy1 = plane->win_y + plane->win_height;
  } else {
    clip_to_region(r[pr::region_no], gfx_screen_width, gfx_screen_height);
  }
  if (!chosen.rec) return;  // the clip is set even so, as for a graphic put
  int64_t X = r[pr::x], Y = r[pr::y];
  const int32_t res = r[pr::resolution];
  if (res > 0) X /= res, Y /= res;
  if (coord == 1) X += plane->win_x - int64_t(plane->pos0_x), Y += plane->win_y - int64_t(plane->pos0_y);
  const int x = clamp_to_int32(X), y = clamp_to_int32(Y);
  const sprite_image g = image_of(chosen.rec);
  const int32_t angle = r[pr::angle], size = r[pr::size], flags = r[pr::flags];
  if (gfx_sprite_draw_hook) return gfx_sprite_draw_hook(g.pixels, x, y, g.w, g.h, g.cx, g.cy, angle, size, flags);
  draw_sprite(g.pixels, x, y, g.w, g.h, g.cx, g.cy, chosen.by_direction ? 0 : angle, size, flags);
  store_drawn_box(pid);
}

void put_sprite(int file, int graph, int x, int y, int angle, int size, int flags, int reg, uint8_t *buf, int an,
                int al) {
  const graphic_lookup found = look_up_graphic(file, graph);
  // A missing graphic is reported only when the region shows something.
  if (found.error && found.error != 121) return game_error(found.error);
  if (!clip_to_region(reg, an, al)) return;
  if (!found.rec) return game_error(game::error_graphic_missing);
  draw_target target(buf, an, al);
  draw_graphic(found.rec, x, y, angle, size, flags);
}
