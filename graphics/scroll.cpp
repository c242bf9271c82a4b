// Scroll planes: a window onto one map, or onto a foreground map whose
// colour 0 shows a background map moving at its own speed. Each map keeps a
// window-sized ring buffer, so a small move copies in only the new columns
// and rows; the foreground of a two-map plane also keeps, per window row, a
// list of alternating transparent and opaque runs, so a row is painted with
// a few block copies. A plane moves where the game puts it or follows a
// camera process; the processes in its coordinates are drawn inside its
// window after its maps.
//
// The maps are used in place. Before a plane reads them it checks that the
// store still holds the same graphic records; a plane whose map has been
// unloaded is stopped.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/builtin_arguments.h"
#include "graphics/compose.h"
#include "graphics/display.h"
#include "graphics/planes.h"
#include "graphics/regions.h"
#include "graphics/sprites.h"
#include "graphics/plane_common.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

plane_rt gfx_scroll_planes[10];

namespace {

constexpr int max_runs = 32;

// The runs of one window row: alternating transparent and opaque lengths,
// starting with a transparent one (possibly empty); `count` is the index of
// the last run. With count >= max_runs the list is incomplete and the row is
// painted pixel by pixel.
struct run_row {
  int32_t count;
  int16_t runs[max_runs];
};
static_assert(sizeof(run_row) == 68);

// One map of a plane and its ring buffer. The ring holds the window's W x H
// pixels in reading order from `start`, continuing round from its end to its
// beginning, followed by one spare row: while `start` is not a multiple of W
// the ring's first start % W bytes live in the spare row, so every window
// row is W consecutive bytes.
struct map_layer {
  int file = 0, code = 0;
  const uint8_t *rec = nullptr;     // graphic record in the store
  const uint8_t *pixels = nullptr;  // its pixels
  int width = 0, height = 0;
  std::vector<uint8_t> ring;
  int start = 0;
};

struct scroll_state {
  map_layer layer[2];          // 0 the foreground (or only) map, 1 the background
  std::vector<run_row> runs;  // run lists of the foreground, one per window row, in rotation
  int run_top = 0;            // entry describing window row 0
  int wrap = 0;               // bits 0, 1: map 0 tiles across, down; bits 2, 3: map 1
};

scroll_state planes[10];

game_word *block_of(int n) { return vm_mem + gw::scroll + scroll_word::count * n; }

// v mod n in 0..n - 1 for any v.
int wrap_to(int64_t v, int n) {
  int64_t r = v % n;
  return int(r < 0 ? r + n : r);
}

bool tiles_across(int n, int p) { return (planes[n].wrap >> (2 * p)) & 1; }
bool tiles_down(int n, int p) { return (planes[n].wrap >> (2 * p + 1)) & 1; }

int &pos_x(int n, int p) { return p ? gfx_scroll_planes[n].pos1_x : gfx_scroll_planes[n].pos0_x; }
int &pos_y(int n, int p) { return p ? gfx_scroll_planes[n].pos1_y : gfx_scroll_planes[n].pos0_y; }

// A position limited to the map in a direction that does not tile (the
// window is then no larger than the map), or to the 32-bit range.
int64_t limit_position(int64_t v, int window, int size, bool tiles) {
  if (tiles) return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
  if (v < 0) v = 0;
  if (v + window >= size) v = size - window;
  return v;
}

// Map p's position into the block. Only its own: the game may have written
// the other map's words for this frame's update, and they must survive.
void copy_position_to_block(int n, int p) {
  game_word *b = block_of(n);
  b[scroll_word::x0 + 2 * p] = pos_x(n, p), b[scroll_word::y0 + 2 * p] = pos_y(n, p);
}

void copy_positions_to_block(int n) {
  game_word *b = block_of(n);
  const plane_rt &pl = gfx_scroll_planes[n];
  b[scroll_word::x0] = pl.pos0_x, b[scroll_word::y0] = pl.pos0_y;
  b[scroll_word::x1] = pl.pos1_x, b[scroll_word::y1] = pl.pos1_y;
}

// Window row r of a map's ring.
uint8_t *ring_row(map_layer &m, int n, int r) {
  const int w = gfx_scroll_planes[n].win_width, wh = w * gfx_scroll_planes[n].win_height;
  int p = m.start + r * w;
  if (p >= wh) p -= wh;
  return m.ring.data() + p;
}

// `count` map pixels of row my from column mx on, wrapping round the map.
void copy_map_row(uint8_t *dst, const map_layer &m, int mx, int my, int count) {
  const uint8_t *row = m.pixels + int64_t(my) * m.width;
  while (count > 0) {
    const int k = std::min(count, m.width - mx);
    std::memcpy(dst, row + mx, size_t(k));
    dst += k, count -= k, mx = 0;
  }
}

// ---------------------------------------------------------------------------
// Run lists of the foreground.

bool opaque_kind(int run) { return run & 1; }

// The list of a window row: a new run at every change of kind, found 16
// pixels at a time from the masks of the opaque pixels.
void build_runs(run_row &e, const uint8_t *row, int w) {
  int count = 0, run_start = 0;
  uint32_t previous = 0;  // kind of the pixel before: 1 opaque; the row starts with a transparent run
  auto new_runs_at = [&](uint32_t changes, int base) {
    for (; changes; changes &= changes - 1) {
      const int at = base + __builtin_ctz(changes);
      if (count < max_runs) e.runs[count] = int16_t(at - run_start);
      count++, run_start = at;
    }
  };
  int c = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; c + 16 <= w; c += 16) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + c));
    const uint32_t opaque = ~uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(px, zero))) & 0xFFFF;
    new_runs_at(opaque ^ ((opaque << 1 | previous) & 0xFFFF), c);
    previous = opaque >> 15;
  }
#endif
  for (; c < w; c++) {
    const uint32_t opaque = row[c] != 0;
    if (opaque != previous) new_runs_at(1, c);
    previous = opaque;
  }
  if (count < max_runs) e.runs[count] = int16_t(w - run_start);
  e.count = count;
}

// The stored runs moved by two places: down (by = -2, runs[2..31] to
// runs[0..29]) or up (by = 2). All read before any is written.
void shift_runs(run_row &e, int by) {
  const int16_t *from = e.runs + (by < 0 ? 2 : 0);
  int16_t *to = e.runs + (by < 0 ? 0 : 2);
  constexpr size_t bytes = sizeof(int16_t) * (max_runs - 2);
#ifdef __SSE2__
  static_assert(bytes > 48 && bytes <= 64);
  const auto *src = reinterpret_cast<const uint8_t *>(from);
  auto *dst = reinterpret_cast<uint8_t *>(to);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + bytes - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), a);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), b);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 32), c);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + bytes - 16), d);
#else
  std::memmove(to, from, bytes);
#endif
}

// Window row r's run list.
run_row &runs_of_row(int n, int r) {
  scroll_state &s = planes[n];
  return s.runs[size_t((s.run_top + r) % gfx_scroll_planes[n].win_height)];
}

void rebuild_row_runs(int n, int r) {
  build_runs(runs_of_row(n, r), ring_row(planes[n].layer[0], n, r), gfx_scroll_planes[n].win_width);
}

// True when the k pixels from px on are all opaque (or all transparent).
bool same_kind(const uint8_t *px, int k, bool opaque) {
  for (int i = 0; i < k; i++)
    if ((px[i] != 0) != opaque) return false;
  return true;
}

// k steps right of one window row's runs (a step: the pixel that left at
// the left, then the one that came in at the right); `row` is the row after
// the last step. A list that must be built afresh is built from `row`,
// which holds the later steps too.
void runs_after_right_steps(run_row &e, const uint8_t *row, int w, int k) {
  // Mostly the k pixels that leave come out of the first run and the k that
  // come in lengthen the last: the k steps at once.
  if (same_kind(row + w - k, k, opaque_kind(e.count))) {
    const int from = e.runs[0] >= k ? 0 : e.runs[0] == 0 && e.runs[1] > k ? 1 : -1;
    if (from >= 0) {
      e.runs[from] = int16_t(e.runs[from] - k);
      if (e.count < max_runs) e.runs[e.count] = int16_t(e.runs[e.count] + k);
      return;
    }
  }
  for (int i = 1; i <= k; i++) {
    if (e.runs[0] > 0) {
      e.runs[0]--;
    } else if (e.runs[1] > 1) {
      e.runs[1]--;
    } else {
      e.count -= 2;
      shift_runs(e, -2);
      if (e.count < 0 || e.count == max_runs - 2 || e.count == max_runs - 1) return build_runs(e, row, w);
    }
    const bool opaque = row[w - 1 - (k - i)] != 0;
    if (opaque != opaque_kind(e.count)) {
      if (++e.count < max_runs) e.runs[e.count] = 1;
    } else if (e.count < max_runs) {
      e.runs[e.count]++;
    }
  }
}

// k steps left of one window row's runs (a step: the pixel that left at
// the right, then the one that came in at the left); `row` is the row after
// the last step, `map_row` its map row, whose column `right` is the
// rightmost pixel after the first step.
void runs_after_left_steps(run_row &e, const uint8_t *row, int w, int k, const uint8_t *map_row, int map_width,
                           int right) {
  // Mostly the last run is longer than k and the k pixels that come in
  // lengthen the first (transparent) run, or the first opaque one after an
  // empty one: the k steps at once.
  if (e.count < max_runs && e.runs[e.count] > k) {
    const int to = same_kind(row, k, false) ? 0 : e.runs[0] == 0 && same_kind(row, k, true) ? 1 : -1;
    if (to >= 0) {
      e.runs[e.count] = int16_t(e.runs[e.count] - k);
      e.runs[to] = int16_t(e.runs[to] + k);
      return;
    }
  }
  for (int i = 1; i <= k; i++, right = right == 0 ? map_width - 1 : right - 1) {
    if (e.count < max_runs) {
      if (--e.runs[e.count] == 0) e.count--;
      if (e.count < 0) return build_runs(e, row, w);
    } else if ((map_row[right] != 0) != opaque_kind(e.count)) {
      if (--e.count == max_runs - 1) return build_runs(e, row, w);
    }
    if (row[k - i] == 0) {
      e.runs[0]++;
    } else if (e.runs[0] > 0) {
      // The head is kept exact even while the tail is not stored: the
      // later steps right read it.
      e.count += 2;
      shift_runs(e, 2);
      e.runs[0] = 0, e.runs[1] = 1;
    } else {
      e.runs[1]++;
    }
  }
}

// ---------------------------------------------------------------------------
// Redraws and moves.

// Redraw map p of plane n fully at (x, y).
void redraw(int n, int p, int64_t x, int64_t y) {
  if (n < 0 || n > 9 || p < 0 || p >= gfx_scroll_planes[n].on) return;
  plane_rt &pl = gfx_scroll_planes[n];
  scroll_state &s = planes[n];
  map_layer &m = s.layer[p];
  const int w = pl.win_width, h = pl.win_height;
  m.start = 0;
  x = limit_position(x, w, m.width, tiles_across(n, p));
  y = limit_position(y, h, m.height, tiles_down(n, p));
  pos_x(n, p) = int(x), pos_y(n, p) = int(y);
  const int mx = wrap_to(x, m.width);
  for (int r = 0, my = wrap_to(y, m.height); r < h; r++, my = my + 1 == m.height ? 0 : my + 1)
    copy_map_row(m.ring.data() + int64_t(r) * w, m, mx, my, w);
  if (p == 0 && pl.on == 2) {
    s.run_top = 0;
    for (int r = 0; r < h; r++) build_runs(s.runs[size_t(r)], m.ring.data() + int64_t(r) * w, w);
  }
  copy_position_to_block(n, p);
}

// Move map p of plane n by k columns (0 < |k| <= W / 2) from column
// position x at row position y: the ring's start moves a column at a time,
// carrying the spare row as a single step does, then each window row gets
// its |k| new columns, and the foreground's run lists follow.
void step_columns(int n, int p, int64_t x, int64_t y, int k) {
  map_layer &m = planes[n].layer[p];
  const int w = gfx_scroll_planes[n].win_width, h = gfx_scroll_planes[n].win_height, wh = w * h;
  uint8_t *ring = m.ring.data(), *spare = ring + wh;
  const int count = std::abs(k);
  for (int i = 0; i < count; i++) {
    if (k > 0) {
      if (++m.start == wh) {
        std::memcpy(ring, spare, size_t(w));
        m.start = 0;
      } else if (m.start % w == 0) {
        std::memcpy(ring, spare, size_t(w));
      }
    } else if (m.start == 0) {
      std::memcpy(spare, ring, size_t(w));
      m.start = wh - 1;
    } else {
      if (m.start % w == 0) std::memcpy(spare, ring, size_t(w));
      m.start--;
    }
  }
  // The new columns: map columns x + W .. x + W + k - 1 at the right, or
  // x + k .. x - 1 at the left.
  const int first = wrap_to(k > 0 ? x + w : x + k, m.width), column = k > 0 ? w - k : 0;
  const bool runs = p == 0 && gfx_scroll_planes[n].on == 2;
  run_row *e = runs ? &runs_of_row(n, 0) : nullptr;
  run_row *const runs_end = runs ? planes[n].runs.data() + h : nullptr;
  const int right = wrap_to(x + w - 2, m.width);  // rightmost map column after one step left
  for (int r = 0, at = m.start, my = wrap_to(y, m.height); r < h; r++) {
    uint8_t *row = ring + at;
    if (count <= 4 && first + count <= m.width) {  // a few pixels: cheaper than a call
      const uint8_t *from = m.pixels + int64_t(my) * m.width + first;
      for (int i = 0; i < count; i++) row[column + i] = from[i];
    } else {
      copy_map_row(row + column, m, first, my, count);
    }
    if (runs) {
      if (k > 0)
        runs_after_right_steps(*e, row, w, k);
      else
        runs_after_left_steps(*e, row, w, count, m.pixels + int64_t(my) * m.width, m.width, right);
      if (++e == runs_end) e = planes[n].runs.data();
    }
    if ((at += w) >= wh) at -= wh;
    if (++my == m.height) my = 0;
  }
}

// Move map p of plane n by k rows (0 < |k| <= H / 2) from row position y
// at column position x: the ring's start moves k rows and the k new window
// rows are copied in (and their run lists built), as k single steps do.
void step_rows(int n, int p, int64_t x, int64_t y, int k) {
  map_layer &m = planes[n].layer[p];
  const int w = gfx_scroll_planes[n].win_width, h = gfx_scroll_planes[n].win_height;
  m.start = int((int64_t(m.start) + int64_t(k) * w) % (int64_t(w) * h));
  if (m.start < 0) m.start += w * h;
  const bool runs = p == 0 && gfx_scroll_planes[n].on == 2;
  if (runs) planes[n].run_top = wrap_to(int64_t(planes[n].run_top) + k, h);
  // New window rows h - k .. h - 1 show map rows y + h .., or rows 0 .. -k - 1 show y + k ..
  const int first_row = k > 0 ? h - k : 0, count = std::abs(k), mx = wrap_to(x, m.width);
  for (int r = first_row, my = wrap_to(k > 0 ? y + h : y + k, m.height); r < first_row + count; r++) {
    copy_map_row(ring_row(m, n, r), m, mx, my, w);
    if (runs) rebuild_row_runs(n, r);
    if (++my == m.height) my = 0;
  }
}

// Move map p of plane n by (dx, dy): a move of more than half the window
// redraws it, a smaller one steps the ring.
void move_map(int n, int p, int64_t dx, int64_t dy) {
  if (n < 0 || n > 9 || p < 0 || p >= gfx_scroll_planes[n].on) return;
  const plane_rt &pl = gfx_scroll_planes[n];
  const map_layer &m = planes[n].layer[p];
  const int w = pl.win_width, h = pl.win_height;
  const int64_t x = pos_x(n, p), y = pos_y(n, p);
  const int64_t tx = limit_position(x + dx, w, m.width, tiles_across(n, p));
  const int64_t ty = limit_position(y + dy, h, m.height, tiles_down(n, p));
  const int64_t nx = tx - x, ny = ty - y;
  if (nx > w / 2 || -nx > w / 2 || ny > h / 2 || -ny > h / 2) return redraw(n, p, tx, ty);
  pos_x(n, p) = int(tx), pos_y(n, p) = int(ty);
  if (nx != 0) step_columns(n, p, x, y, int(nx));
  if (ny != 0) step_rows(n, p, tx, y, int(ny));
  copy_position_to_block(n, p);
}

// Displacement that brings screen coordinate t within [lo, hi).
int64_t into_range(int64_t t, int lo, int hi) { return t < lo ? t - lo : t >= hi ? t - hi + 1 : 0; }

// The per-frame update of plane n: follow the block's positions, or the
// camera.
void update_plane(int n) {
  const plane_rt &pl = gfx_scroll_planes[n];
  const game_word *b = block_of(n);
  const bool two = pl.on == 2;
  if (b[scroll_word::camera] == 0) {
    if (b[scroll_word::x0] != pl.pos0_x || b[scroll_word::y0] != pl.pos0_y)
      move_map(n, 0, int64_t(b[scroll_word::x0]) - pl.pos0_x, int64_t(b[scroll_word::y0]) - pl.pos0_y);
    if (two && (b[scroll_word::x1] != pl.pos1_x || b[scroll_word::y1] != pl.pos1_y))
      move_map(n, 1, int64_t(b[scroll_word::x1]) - pl.pos1_x, int64_t(b[scroll_word::y1]) - pl.pos1_y);
    return;
  }
  const int cam = live_camera(b[scroll_word::camera]);
  if (!cam) return;
  int64_t x = vm_mem[cam + pr::x], y = vm_mem[cam + pr::y];
  const int32_t res = vm_mem[cam + pr::resolution];
  if (res != 0) x /= res, y /= res;
  const int64_t tx = x + pl.win_x - pl.pos0_x, ty = y + pl.win_y - pl.pos0_y;
  int64_t dx, dy;
  if (b[scroll_word::region1] >= 0 && b[scroll_word::region1] <= 31) {
    const region_t &r1 = gfx_region[b[scroll_word::region1]];
    dx = into_range(tx, r1.x0, r1.x1), dy = into_range(ty, r1.y0, r1.y1);
  } else {
    dx = x - pl.win_width / 2 - pl.pos0_x, dy = y - pl.win_height / 2 - pl.pos0_y;
  }
  if (b[scroll_word::region2] >= 0 && b[scroll_word::region2] <= 31) {
    const region_t &r2 = gfx_region[b[scroll_word::region2]];
    const int64_t speed = b[scroll_word::speed];
    auto bound = [speed](int64_t t, int lo, int hi, int64_t d) {
      if (t < lo || t >= hi) return into_range(t, lo, hi);
      return speed > 0 ? std::clamp(d, -speed, speed) : d;
    };
    dx = bound(tx, r2.x0, r2.x1, dx), dy = bound(ty, r2.y0, r2.y1, dy);
  }
  const int64_t old_x = pl.pos0_x, old_y = pl.pos0_y;
  move_map(n, 0, dx, dy);
  const int32_t ratio = b[scroll_word::ratio];
  if (two && ratio != 0)
    move_map(n, 1, (pl.pos0_x - old_x) * 100 / ratio, (pl.pos0_y - old_y) * 100 / ratio);
}

void release_plane(int n) {
  for (map_layer &m : planes[n].layer) m = map_layer{};
  std::vector<run_row>().swap(planes[n].runs);
  gfx_scroll_planes[n].on = 0;
}

void stop_plane(int n) {
  release_plane(n);
  kill_invisible();
  game_word *b = block_of(n);
  b[scroll_word::x0] = b[scroll_word::y0] = b[scroll_word::x1] = b[scroll_word::y1] = 0;
}

// True while the store still holds every map plane n reads; a plane whose
// map was unloaded is stopped.
bool maps_still_loaded(int n) {
  for (int p = 0; p < gfx_scroll_planes[n].on; p++) {
    const map_layer &m = planes[n].layer[p];
    uint8_t **table = res_graphic_slots[m.file].grf;
    const uint8_t *rec = table ? table[m.code] : nullptr;
    if (rec != m.rec || grf_width(rec) != m.width || grf_height(rec) != m.height ||
        grf_pixels(const_cast<uint8_t *>(rec)) != m.pixels) {
      diagnostic("scroll %d stopped: its map %d of file %d was unloaded\n", n, m.code, m.file);
      stop_plane(n);
      return false;
    }
  }
  return true;
}

// Take graphic `code` of `file` as map p of plane n and give it a ring.
bool take_map(int n, int p, int file, int code) {
  map_layer &m = planes[n].layer[p];
  uint8_t *rec = res_graphic_slots[file].grf[code];
  m.file = file, m.code = code, m.rec = rec, m.pixels = grf_pixels(rec);
  m.width = grf_width(rec), m.height = grf_height(rec);
  const plane_rt &pl = gfx_scroll_planes[n];
  if (pl.win_width > m.width) planes[n].wrap |= 1 << (2 * p);
  if (pl.win_height > m.height) planes[n].wrap |= 2 << (2 * p);
  try {
    m.ring.assign(size_t(pl.win_width) * size_t(pl.win_height + 1), 0);
  } catch (const std::bad_alloc &) {
    return false;
  }
  m.start = 0;
  return true;
}

void start_position(const map_layer &m, int *x, int *y) {
  if (!grf_point(m.rec, 0, x, y)) *x = *y = 0;
}

// Rows of at most this many runs (less one) are painted as block copies;
// more runs cost more in copies than the 16-pixel blend below.
constexpr int block_copy_runs = 2;

// A window row of a two-map plane into dst: a few block copies when the
// foreground's runs are few, else a blend of the two rows (also when the
// list is incomplete).
void paint_two_map_row(const uint8_t *fg, const uint8_t *bg, const run_row &e, int w, uint8_t *dst) {
  if (e.count >= 0 && e.count <= block_copy_runs) {
    int c = 0;
    for (int j = 0; j <= e.count && c < w; j++) {
      const int len = std::clamp<int>(e.runs[j], 0, w - c);
      std::memcpy(dst + c, (j & 1 ? fg : bg) + c, size_t(len));
      c += len;
    }
    if (c == w) return;
  }
  // Keep the background where the foreground is 0: 16 pixels at a time, the
  // last block overlapping the one before (dst is neither row), or one by
  // one in a row narrower than a block.
#ifdef __SSE2__
  if (w >= 16) {
    const __m128i zero = _mm_setzero_si128();
    auto blend = [&](int c) {
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i *>(fg + c));
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bg + c));
      const __m128i keep = _mm_cmpeq_epi8(f, zero);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + c), _mm_or_si128(_mm_and_si128(keep, g), f));
    };
    int c = 0;
    for (; c + 32 < w; c += 32) blend(c), blend(c + 16);
    if (c + 16 < w) blend(c);
    blend(w - 16);
    return;
  }
#endif
  for (int c = 0; c < w; c++) {
    const uint8_t keep = uint8_t(-int(fg[c] == 0));
    dst[c] = uint8_t((bg[c] & keep) | fg[c]);
  }
}

// Draw the processes of plane n in its window, the deepest first.
void paint_plane_processes(int n) {
  if (gfx_post_process_scroll) gfx_post_process_scroll();
  static std::vector<std::pair<int64_t, int>> order;  // (-z, record): no allocation per frame
  order.clear();
  for (int p : plane_processes(1, n)) order.emplace_back(-int64_t(vm_mem[p + pr::z]), p);
  std::stable_sort(order.begin(), order.end(), [](auto &a, auto &b) { return a.first < b.first; });
  // vm_scheduled_id names the process being drawn (what a sprite hook sees).
  const int old_scheduled = vm_scheduled_id;
  for (const auto &[depth, p] : order) {
    vm_scheduled_id = p;
    draw_process_sprite(p, n);
    vm_mem[p + pr::plane_drawn] = 1;
  }
  vm_scheduled_id = old_scheduled;
}

}  // namespace

const std::vector<int> &plane_processes(int coord, int n) {
  static std::vector<int> shown;  // kept between frames: no allocation per frame
  shown.clear();
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len) {
    game_word *r = vm_mem + p;
    r[pr::plane_drawn] = 0;
    if ((r[pr::status] == st_alive || r[pr::status] == st_frozen) && r[pr::coord_type] == coord &&
        plane_shows(r[pr::plane_mask], n))
      shown.push_back(p);
  }
  return shown;
}

// Update plane n's position, copy its window, draw its processes.
void paint_scroll_plane(int n) {
  if (n < 0 || n > 9 || gfx_scroll_planes[n].on == 0 || !maps_still_loaded(n)) return;
  update_plane(n);
  const plane_rt &pl = gfx_scroll_planes[n];
  const int w = pl.win_width, h = pl.win_height;
  const bool inside = pl.win_x >= 0 && pl.win_y >= 0 && pl.win_x + w <= gfx_screen_width && pl.win_y + h <= gfx_screen_height;
  if (inside) {
    // Window rows from the top, each map's row stepped through its ring.
    const int wh = w * h;
    const map_layer &fg = planes[n].layer[0], &bg = planes[n].layer[1];
    uint8_t *dst = gfx_frame_buffer + int64_t(pl.win_y) * gfx_screen_width + pl.win_x;
    if (pl.on == 1) {
      for (int r = 0, at = fg.start; r < h; r++, dst += gfx_screen_width) {
        std::memcpy(dst, fg.ring.data() + at, size_t(w));
        if ((at += w) >= wh) at -= wh;
      }
    } else {
      const run_row *e = &runs_of_row(n, 0), *const runs_end = planes[n].runs.data() + h;
      for (int r = 0, at0 = fg.start, at1 = bg.start; r < h; r++, dst += gfx_screen_width) {
        paint_two_map_row(fg.ring.data() + at0, bg.ring.data() + at1, *e, w, dst);
        if ((at0 += w) >= wh) at0 -= wh;
        if ((at1 += w) >= wh) at1 -= wh;
        if (++e == runs_end) e = planes[n].runs.data();
      }
    }
  }
  paint_plane_processes(n);
}

void kill_invisible() {
  if (vm_record_len <= 0) return;  // no process records yet
  for (int p = vm_main_id; p <= vm_last_id; p += vm_record_len) {
    game_word *r = vm_mem + p;
    if (r[pr::status] == st_free) continue;
    const int kind = r[pr::coord_type];
    if (kind != 1 && kind != 2) continue;
    const plane_rt *list = kind == 1 ? gfx_scroll_planes : gfx_mode7_planes;
    bool shown = false;
    for (int n = 0; n < 10 && !shown; n++)
      shown = list[n].on > 0 && plane_shows(r[pr::plane_mask], n);
    if (!shown) remove_process_at_once(p);
  }
}

void stop_all_planes() {
  bool any = false;
  for (int n = 0; n < 10; n++) {
    if (gfx_scroll_planes[n].on) stop_plane(n), any = true;
    if (gfx_mode7_planes[n].on) stop_mode7_plane(n), any = true;
  }
  if (any) kill_invisible();
}

// start_scroll(n, file, foreground, background, region, flags) -> 0
void builtin_start_scroll() {
  BUILTIN_ARGUMENTS(start_scroll);
  const int32_t n = args[1], file = args[2], g0 = args[3], g1 = args[4], reg = args[5], flags = args[6];
  args.result(0);
  if (n < 0 || n > 9) return game_error(game::error_invalid_scroll);
  if (gfx_scroll_planes[n].on) stop_plane(n);
  planes[n].wrap = flags;
  plane_rt window{};
  bool has0, has1;
  if (!plane_start_checks(reg, file, g0, g1, game::error_scroll_graphic_missing, &window, &has0, &has1)) return;
  plane_rt &pl = gfx_scroll_planes[n];
  pl.win_x = window.win_x, pl.win_y = window.win_y, pl.win_width = window.win_width, pl.win_height = window.win_height;
  const int maps = has0 && has1 ? 2 : 1;
  bool ok = take_map(n, 0, file, has0 ? g0 : g1);
  if (ok && maps == 2) ok = take_map(n, 1, file, g1);
  if (ok) {
    try {
      planes[n].runs.assign(size_t(pl.win_height), run_row{});
    } catch (const std::bad_alloc &) {
      ok = false;
    }
  }
  if (!ok) {
    release_plane(n);
    return game_error(game::error_out_of_memory);
  }
  pl.on = maps;
  for (int p = 0; p < maps; p++) {
    int x, y;
    start_position(planes[n].layer[p], &x, &y);
    redraw(n, p, x, y);
  }
  copy_positions_to_block(n);
}

// stop_scroll(n) -> n
void builtin_stop_scroll() {
  BUILTIN_ARGUMENTS(stop_scroll);
  const int32_t n = args[1];
  if (n < 0 || n > 9) return game_error(game::error_invalid_scroll);
  stop_plane(n);
}

// refresh_scroll(n) -> n: show changes the game made to the maps' pixels
void builtin_refresh_scroll() {
  BUILTIN_ARGUMENTS(refresh_scroll);
  const int32_t n = args[1];
  if (n < 0 || n > 9 || !gfx_scroll_planes[n].on || !maps_still_loaded(n)) return;
  const plane_rt &pl = gfx_scroll_planes[n];
  const int x1 = pl.pos1_x, y1 = pl.pos1_y;
  redraw(n, 0, pl.pos0_x, pl.pos0_y);
  redraw(n, 1, x1, y1);
}

// move_scroll(n) -> n: the per-frame update now
void builtin_move_scroll() {
  BUILTIN_ARGUMENTS(move_scroll);
  const int32_t n = args[1];
  if (n < 0 || n > 9) return game_error(game::error_invalid_scroll);
  if (!gfx_scroll_planes[n].on || !maps_still_loaded(n)) return;
  update_plane(n);
}
