// Where a process's graphic lies: the out-of-region test, and pixel-exact
// collision between processes: the caller's graphic is drawn by
// the sprite rasteriser into a mask the size of its box; each candidate is
// rejected by its box when it can be, and otherwise walked over exactly the
// pixels its drawing would cover until one opaque pixel lands on the mask.
//
// The walks are the rasteriser's own: the unscaled copy's rectangle, the
// scaled copy's sampling (scaled_setup) and the rotated copy's edge walk
// and spans (sp_walk, sp_span_setup), with the mask as the target.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "graphics/display.h"
#include "graphics/planes.h"
#include "graphics/regions.h"
#include "graphics/sprites.h"
#include "graphics/sprite_internal.h"
#include "resources/resources.h"

namespace {

struct sprite_box {
  int64_t x0, y0, x1, y1;  // inclusive
};

// A process's graphic where the rasteriser would put it: the graphic, its
// position with the resolution applied (and moved onto the screen through
// a scroll plane), the angle after any direction table, and the box
// (inclusive) of what is drawn.
struct sprite_place {
  const uint8_t *pixels;
  int w, h, cx, cy;
  int64_t x, y;
  int angle, size, flags;
  sprite_box box;
};

// The caller's mask: mask pixel (i, j) is screen point (x0 + i, y0 + j).
std::vector<uint8_t> mask;
int64_t mask_x0, mask_y0, mask_w, mask_h;

// Masks above this many pixels are cut down (see clip_mask_box); the buffer
// is given back after a call that needed more than keep_bytes.
constexpr int64_t mask_limit = int64_t(1) << 24;
constexpr size_t keep_bytes = size_t(1) << 20;

// The graphic record process pid shows and the angle it is turned by (0
// when a direction table chose it); null when there is none, the error then
// given to the game with `report`.
uint8_t *graphic_as_drawn(int pid, bool report, int32_t *angle) {
  *angle = vm_mem[pid + pr::angle];
  const process_graphic_choice chosen = process_graphic(pid, angle, 360000, false);
  if (chosen.by_direction) *angle = 0;
  if (!chosen.rec && chosen.error && report) game_error(chosen.error);
  return chosen.rec;
}

// Fill in the place of a process's graphic rec at (x, y) (already moved),
// box included; for a rotated one the corners go to pg.
void place_sprite(const uint8_t *rec, int pid, int angle, int64_t x, int64_t y, sprite_place *s, sp_polygon *pg) {
  const game_word *r = vm_mem + pid;
  const sprite_image g = image_of(const_cast<uint8_t *>(rec));
  s->pixels = g.pixels, s->w = g.w, s->h = g.h, s->cx = g.cx, s->cy = g.cy;
  s->x = x, s->y = y;
  s->angle = angle, s->size = r[pr::size], s->flags = r[pr::flags];
  if (angle != 0) {
    sp_corners(pg, x, y, s->w, s->h, s->cx, s->cy, angle, s->size, s->flags);
    s->box = {*std::min_element(pg->x, pg->x + 4), *std::min_element(pg->y, pg->y + 4),
              *std::max_element(pg->x, pg->x + 4), *std::max_element(pg->y, pg->y + 4)};
  } else if (s->size != 100) {
    const int64_t k = s->size;
    const int64_t x0 = x - k * (s->flags & game::flag_mirror_x ? s->w - s->cx - 1 : s->cx) / 100;
    const int64_t y0 = y - k * (s->flags & game::flag_mirror_y ? s->h - s->cy - 1 : s->cy) / 100;
    s->box = {x0, y0, std::max(x0, x0 + k * s->w / 100 - 1), std::max(y0, y0 + k * s->h / 100 - 1)};
  } else {
    const int64_t x0 = x - (s->flags & game::flag_mirror_x ? s->w - 1 - s->cx : s->cx);
    const int64_t y0 = y - (s->flags & game::flag_mirror_y ? s->h - 1 - s->cy : s->cy);
    s->box = {x0, y0, x0 + s->w - 1, y0 + s->h - 1};
  }
}

// A process's position with its resolution applied.
void process_position(int pid, int64_t *x, int64_t *y) {
  const game_word *r = vm_mem + pid;
  *x = r[pr::x], *y = r[pr::y];
  if (r[pr::resolution] > 0) *x /= r[pr::resolution], *y /= r[pr::resolution];
}

// The first active scroll plane that shows a process with this plane mask; -1 none.
int first_plane(int32_t plane_mask) {
  for (int i = 0; i < 10; i++)
    if (gfx_scroll_planes[i].on && plane_shows(plane_mask, i)) return i;
  return -1;
}

int64_t plane_dx(int n) { return int64_t(gfx_scroll_planes[n].win_x) - gfx_scroll_planes[n].pos0_x; }
int64_t plane_dy(int n) { return int64_t(gfx_scroll_planes[n].win_y) - gfx_scroll_planes[n].pos0_y; }

// Targets the rasteriser at the mask for the life of the object.
struct mask_target {
  draw_target buffer{mask.data(), int(mask_w), int(mask_h)};
  int old_clip[4] = {gfx_clipx0, gfx_clipy0, gfx_clipx1, gfx_clipy1};
  int old_drawn[4] = {gfx_drawn_x0, gfx_drawn_y0, gfx_drawn_x1, gfx_drawn_y1};
  mask_target() { gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = int(mask_w), gfx_clipy1 = int(mask_h); }
  ~mask_target() {
    gfx_clipx0 = old_clip[0], gfx_clipy0 = old_clip[1], gfx_clipx1 = old_clip[2], gfx_clipy1 = old_clip[3];
    gfx_drawn_x0 = old_drawn[0], gfx_drawn_y0 = old_drawn[1], gfx_drawn_x1 = old_drawn[2], gfx_drawn_y1 = old_drawn[3];
  }
  mask_target(const mask_target &) = delete;
  mask_target &operator=(const mask_target &) = delete;
};

// A position relative to the mask, as the rasteriser's int (the parts of a
// far position that could reach the mask are clipped away in any case).
int relative(int64_t v) { return clamp_to_int32(v); }

// Draw the caller into the mask, as the sprite rasteriser draws it (a
// rotated caller opaque).
void draw_caller(const sprite_place &s) {
  draw_sprite(s.pixels, relative(s.x - mask_x0), relative(s.y - mask_y0), s.w, s.h, s.cx, s.cy, s.angle, s.size,
              s.angle != 0 ? s.flags & (game::flag_mirror_x | game::flag_mirror_y) : s.flags);
}

// Whether an opaque pixel of the candidate, walked as its drawing would be,
// lands on a set mask pixel.
bool touches_mask(const sprite_place &s, const sp_polygon &pg) {
  const uint8_t *m = mask.data();
  const int64_t mw = mask_w;
  if (s.angle != 0) {
    sp_polygon rel = pg;
    for (int i = 0; i < 4; i++) rel.x[i] -= mask_x0, rel.y[i] -= mask_y0;
    bool hit = false;
    const clip_box clip = current_clip();
    sp_walk(rel, 0, mask_h, [&](int64_t j, int64_t xl, int64_t xr, int64_t ul, int64_t vl, int64_t ur, int64_t vr) {
      sp_span sp;
      if (hit || !sp_span_setup<true>(clip, j, xl, xr, ul, vl, ur, vr, &sp, s.w, s.h)) return;
      const uint8_t *row = m + j * mw + sp.a;
      uint32_t u = sp.u, v = sp.v;
      for (int64_t n = 0; n < sp.count; n++, u += sp.du, v += sp.dv)
        if (row[n] && s.pixels[int64_t(s.w) * int32_t(v >> 16) + int32_t(u >> 16)]) {
          hit = true;
          return;
        }
    });
    return hit;
  }
  if (s.size != 100) {
    scaled_walk sw;
    if (!scaled_setup(relative(s.x - mask_x0), relative(s.y - mask_y0), s.w, s.h, s.cx, s.cy, s.size, s.flags, &sw))
      return false;
    int64_t v = sw.v;
    for (int64_t j = 0; j < sw.rows; j++, v += sw.dv) {
      const uint8_t *row = m + (sw.top + j) * mw + sw.left, *src = s.pixels + (v >> 8) * s.w;
      int64_t u = sw.u;
      for (int64_t i = 0; i < sw.cols; i++, u += sw.du)
        if (row[i] && src[u >> 8]) return true;
    }
    return false;
  }
  const int64_t left = s.box.x0 - mask_x0, top = s.box.y0 - mask_y0;
  const int64_t i0 = std::max<int64_t>(0, -left), i1 = std::min<int64_t>(s.w, mask_w - left);
  const int64_t j0 = std::max<int64_t>(0, -top), j1 = std::min<int64_t>(s.h, mask_h - top);
  for (int64_t j = j0; j < j1; j++) {
    const uint8_t *row = m + (top + j) * mw + left;
    const uint8_t *src = s.pixels + (s.flags & game::flag_mirror_y ? s.h - 1 - j : j) * s.w;
    if (s.flags & game::flag_mirror_x) {
      for (int64_t i = i0; i < i1; i++)
        if (row[i] && src[s.w - 1 - i]) return true;
    } else {
      for (int64_t i = i0; i < i1; i++)
        if (row[i] && src[i]) return true;
    }
  }
  return false;
}

// The search of `collision` from record `from` for type t (0: the mouse)
// around the caller's box; plane is the scroll plane the caller is seen
// through, -1 for screen coordinates. Answers a process or 0.
int search(int caller, int from, int32_t t, int plane, const sprite_box &box, int64_t reach0) {
  if (t == 0) {
    const int64_t mx = vm_mem[gw::mouse + mouse_word::x], my = vm_mem[gw::mouse + mouse_word::y];
    if (mx < box.x0 || mx > box.x1 || my < box.y0 || my > box.y1) return 0;
    if (mx < mask_x0 || mx >= mask_x0 + mask_w || my < mask_y0 || my >= mask_y0 + mask_h) return 0;
    return mask[size_t((my - mask_y0) * mask_w + (mx - mask_x0))] ? caller : 0;
  }
  const int64_t bcx = (box.x0 + box.x1) / 2, bcy = (box.y0 + box.y1) / 2;
  const uint8_t *last_rec = nullptr;
  int last_w = 0, last_h = 0, last_cx = 0, last_cy = 0;
  int32_t last_file = -1, last_graph = 0;  // the code of last_rec when it was taken with no direction table
  for (int a = from; a <= vm_last_id; a += vm_record_len) {
    const game_word *r = vm_mem + a;
    if (a == caller || r[pr::process_type] != t || (r[pr::status] != st_alive && r[pr::status] != st_frozen))
      continue;
    const int32_t coord = r[pr::coord_type];
    if (uint32_t(coord) >= 2) continue;
    int through = -1;
    if (coord == 1) {
      if (plane < 0) {
        through = first_plane(r[pr::plane_mask]);
        if (through < 0) continue;
      } else {
        if (!plane_shows(r[pr::plane_mask], plane)) continue;
        through = plane;
      }
    }
    int64_t x, y;
    process_position(a, &x, &y);
    if (through >= 0) x += plane_dx(through), y += plane_dy(through);
    const bool plain = r[pr::angle] == 0 && r[pr::size] == 100 && r[pr::graph_table] <= 0;
    int32_t angle;
    const uint8_t *rec;
    if (plain && last_rec && r[pr::file] == last_file && r[pr::graph] == last_graph) {
      rec = last_rec, angle = 0;
    } else {
      rec = graphic_as_drawn(a, false, &angle);
      if (!rec) continue;
    }
    if (angle == 0 && r[pr::size] == 100) {
      // The common case rejected on the spot: the plain rectangle, with the
      // size and centre of the graphic the candidates before it mostly share.
      if (rec != last_rec) {
        last_rec = rec, last_w = grf_width(rec), last_h = grf_height(rec);
        grf_centre(rec, &last_cx, &last_cy);
        last_file = plain ? r[pr::file] : -1, last_graph = r[pr::graph];
      }
      const int32_t flags = r[pr::flags];
      const int64_t x0 = x - (flags & game::flag_mirror_x ? last_w - 1 - last_cx : last_cx);
      const int64_t y0 = y - (flags & game::flag_mirror_y ? last_h - 1 - last_cy : last_cy);
      if (x0 > box.x1 || x0 + last_w - 1 < box.x0 || y0 > box.y1 || y0 + last_h - 1 < box.y0) continue;
    }
    sprite_place s;
    sp_polygon pg;
    if (angle != 0) {
      const int64_t w = grf_width(rec), h = grf_height(rec);
      const int64_t reach = int64_t(r[pr::size]) * int64_t(std::sqrt(double(w * w + h * h))) / 100 + reach0;
      const double ddx = double(bcx - x), ddy = double(bcy - y);
      if (int64_t(std::sqrt(ddx * ddx + ddy * ddy)) > reach) continue;
    }
    place_sprite(rec, a, angle, x, y, &s, &pg);
    // Every kind of candidate by the same inclusive test: a scaled or turned
    // one whose bottom row lies on the caller's top row overlaps it too.
    const sprite_box &b = s.box;
    if (b.x0 > box.x1 || b.x1 < box.x0 || b.y0 > box.y1 || b.y1 < box.y0) continue;
    if (touches_mask(s, pg)) {
      vm_mem[caller + pr::scan_cursor] = a + vm_record_len;
      return a;
    }
  }
  vm_mem[caller + pr::scan_cursor] = vm_last_id + vm_record_len;
  return 0;
}

// The part of the caller's box the mask covers: all of it, unless it holds
// more than mask_limit pixels; then only what lies within one screen's
// width and height of the screen (what a game can see or be about to
// see), so a hugely scaled graphic costs a bounded mask.
sprite_box clip_mask_box(const sprite_box &b) {
  const int64_t w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
  if (w > 0 && h > 0 && w <= mask_limit / h) return b;
  return {std::max<int64_t>(b.x0, -int64_t(gfx_screen_width)), std::max<int64_t>(b.y0, -int64_t(gfx_screen_height)),
          std::min<int64_t>(b.x1, 2 * int64_t(gfx_screen_width) - 1), std::min<int64_t>(b.y1, 2 * int64_t(gfx_screen_height) - 1)};
}

// Box of graphic rec as the rasteriser draws it for process pid at its x, y
// (resolution applied) with this angle (its size and mirror bits taken from
// the process): rotated corners, scaled box, or the plain rectangle.
sprite_box box_of_sprite(const uint8_t *rec, int pid, int angle) {
  int64_t x, y;
  process_position(pid, &x, &y);
  sprite_place s;
  sp_polygon pg;
  place_sprite(rec, pid, angle, x, y, &s, &pg);
  return s.box;
}

}  // namespace

// collision(type or 0) -> a colliding process of the type, the caller for
// the mouse pointer on its graphic, or 0
void builtin_collision() {
  BUILTIN_ARGUMENTS(collision);
  const int32_t t = args[1];
  args.result(0);
  const int caller = vm_id;
  game_word *r = vm_mem + caller;
  if (r[pr::coord_type] == 2) return game_error(game::error_mode7_collision);
  int from = vm_main_id;
  if (r[pr::scan_cursor] != 0 && r[pr::scan_type] == t) {
    from = r[pr::scan_cursor];
    if (from > vm_last_id) return;
    // a cursor the game changed must still land on a record
    if (from < vm_main_id || (from - vm_main_id) % vm_record_len) from = vm_main_id;
  }
  r[pr::scan_type] = t;
  int32_t angle;
  const uint8_t *rec = graphic_as_drawn(caller, true, &angle);
  if (!rec) return;
  int64_t x, y;
  process_position(caller, &x, &y);
  sprite_place s;
  sp_polygon pg;
  place_sprite(rec, caller, angle, x, y, &s, &pg);
  const int64_t an = s.box.x1 - s.box.x0 + 1, al = s.box.y1 - s.box.y0 + 1;
  // In floating point: the box of a hugely scaled caller squares beyond 64 bits.
  const int64_t reach0 = int64_t(std::sqrt((double(an) * double(an) + double(al) * double(al)) / 4));
  sprite_box m = clip_mask_box(s.box);
  if (m.x1 < m.x0 || m.y1 < m.y0) return;
  mask_x0 = m.x0, mask_y0 = m.y0, mask_w = m.x1 - m.x0 + 1, mask_h = m.y1 - m.y0 + 1;
  const size_t bytes = size_t(mask_w) * size_t(mask_h);
  try {
    mask.assign(bytes, 0);
  } catch (const std::bad_alloc &) {
    return game_error(game::error_out_of_memory);
  }
  {
    mask_target target;
    draw_caller(s);
  }
  sprite_box box = s.box;
  int plane = -1;
  if (r[pr::coord_type] == 1) {
    plane = first_plane(r[pr::plane_mask]);
    if (plane < 0) return;
    const int64_t dx = plane_dx(plane), dy = plane_dy(plane);
    box = {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy};
    mask_x0 += dx, mask_y0 += dy;
  }
  int answer;
  {
    mask_target target;
    answer = search(caller, from, t, plane, box, reach0);
  }
  vm_eval_stack[vm_sp] = answer;
  if (mask.capacity() > keep_bytes) std::vector<uint8_t>().swap(mask);
}

// out_region(process, region) -> 1 when the process's graphic lies wholly
// outside the region
void builtin_out_region() {
  BUILTIN_ARGUMENTS(out_region);
  const int32_t pid = args[1], n = args[2];
  args.result(1);
  if (!valid_record(pid)) return;
  game_word *r = vm_mem + pid;
  if (r[pr::coord_type] == 2) return game_error(game::error_mode7_process);
  if (n < 0 || n > 31) return game_error(game::error_invalid_region);
  int32_t angle;
  const uint8_t *rec = graphic_as_drawn(pid, true, &angle);
  if (!rec) return;
  sprite_box box = box_of_sprite(rec, pid, angle);
  auto overlaps = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const region_t &g = gfx_region[n];
    return x0 <= x1 && y0 <= y1 && x0 < g.x1 && x1 >= g.x0 && y0 < g.y1 && y1 >= g.y0;
  };
  if (r[pr::coord_type] == 0) {
    if (overlaps(box.x0, box.y0, box.x1, box.y1)) vm_eval_stack[vm_sp] = 0;
    return;
  }
  if (r[pr::coord_type] != 1) return;
  for (int i = 0; i < 10; i++) {
    const plane_rt &pl = gfx_scroll_planes[i];
    if (!pl.on || !plane_shows(r[pr::plane_mask], i)) continue;
    const int64_t ox = int64_t(pl.win_x) - pl.pos0_x, oy = int64_t(pl.win_y) - pl.pos0_y;
    const int64_t x0 = std::max<int64_t>(box.x0 + ox, pl.win_x), y0 = std::max<int64_t>(box.y0 + oy, pl.win_y);
    const int64_t x1 = std::min<int64_t>(box.x1 + ox, int64_t(pl.win_x) + pl.win_width - 1);
    const int64_t y1 = std::min<int64_t>(box.y1 + oy, int64_t(pl.win_y) + pl.win_height - 1);
    if (overlaps(x0, y0, x1, y1)) {
      vm_eval_stack[vm_sp] = 0;
      return;
    }
  }
}
