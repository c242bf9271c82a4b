// The palette: the fade level applied to it, the palette as shown, the
// default palette, the transparency table, the nearest-colour search, the
// remapping of foreign pixels and the palette built-ins.
#include <algorithm>
#include <climits>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/builtin_arguments.h"
#include "graphics/display.h"
#include "graphics/image_files.h"
#include "graphics/palette.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

uint8_t gfx_game_palette[768];
uint8_t gfx_shown_palette[768];
uint32_t gfx_palette_checksum = 0;
int gfx_fade_level_r = 64, gfx_fade_level_g = 64, gfx_fade_level_b = 64;
int gfx_fade_target_r = 0, gfx_fade_target_g = 0, gfx_fade_target_b = 0;
int gfx_fade_speed = 8;
uint8_t *gfx_ghost_tables = nullptr;
uint8_t *gfx_ghost = nullptr;
int gfx_squared_diff[64 * 64];
int gfx_palette_resend = 0;
uint8_t gfx_font_colour = 1;
int gfx_fade_on_new_palette = 0;
uint8_t *gfx_system_font_pixels = nullptr;
void (*gfx_process_palette)() = nullptr;
void (*gfx_process_active_palette)() = nullptr;

// ---------------------------------------------------------------------------
// The default palette: 16 ramps of 16 colours, each a piecewise-linear run
// through a few key colours from dark to light.

namespace {

struct rgb {
  int r, g, b;
};

struct ramp {
  int nkeys;
  rgb keys[4];
};

constexpr ramp pal_ramps[16] = {
    {2, {{0, 0, 0}, {60, 60, 60}}},                   // 0..15 grey (15 is set to white below)
    {4, {{12, 0, 0}, {63, 0, 0}, {63, 63, 0}, {63, 63, 52}}},  // dark red, red, yellow, near white
    {3, {{0, 12, 0}, {0, 63, 0}, {44, 63, 44}}},      // green to pale green
    {4, {{0, 0, 16}, {0, 0, 63}, {0, 63, 63}, {58, 63, 63}}},  // blue, cyan, pale cyan
    {3, {{14, 14, 0}, {63, 63, 0}, {63, 63, 44}}},    // olive, yellow, pale yellow
    {3, {{14, 0, 18}, {63, 0, 63}, {63, 46, 63}}},    // purple, magenta, pale magenta
    {2, {{0, 12, 12}, {24, 63, 63}}},                 // dark teal to cyan
    {3, {{16, 8, 2}, {44, 28, 12}, {63, 58, 44}}},    // brown to cream
    {2, {{22, 6, 6}, {63, 44, 50}}},                  // dusty red to pink
    {2, {{18, 14, 8}, {56, 48, 34}}},                 // tan
    {3, {{20, 6, 0}, {63, 32, 0}, {63, 58, 46}}},     // dark orange, orange, cream
    {2, {{12, 6, 6}, {52, 44, 44}}},                  // greyish red
    {2, {{6, 12, 6}, {44, 52, 44}}},                  // greyish green
    {2, {{6, 6, 12}, {44, 44, 54}}},                  // greyish blue
    {4, {{18, 0, 0}, {63, 8, 0}, {63, 63, 0}, {63, 63, 42}}},  // dark red, red, yellow, pale yellow
    {4, {{0, 0, 0}, {0, 0, 50}, {40, 0, 60}, {63, 42, 54}}},   // black, blue, violet, pink
};

constexpr std::array<uint8_t, 768> make_system_dac() {
  std::array<uint8_t, 768> p{};
  for (int rmp = 0; rmp < 16; rmp++) {
    const ramp &rp = pal_ramps[rmp];
    for (int i = 0; i < 16; i++) {
      // Position along the ramp in 1/15ths, spread over nkeys - 1 segments.
      int t = i * (rp.nkeys - 1);
      int seg = t / 15, frac = t % 15;
      if (seg >= rp.nkeys - 1) seg = rp.nkeys - 2, frac = 15;
      const rgb &a = rp.keys[seg], &b = rp.keys[seg + 1];
      int c = (rmp * 16 + i) * 3;
      p[c] = uint8_t((a.r * (15 - frac) + b.r * frac + 7) / 15);
      p[c + 1] = uint8_t((a.g * (15 - frac) + b.g * frac + 7) / 15);
      p[c + 2] = uint8_t((a.b * (15 - frac) + b.b * frac + 7) / 15);
    }
  }
  // The grey ramp runs in steps of 4 and ends at white.
  for (int i = 0; i < 15; i++) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = uint8_t(i * 4);
  p[45] = p[46] = p[47] = 63;
  return p;
}

}  // namespace

extern const std::array<uint8_t, 768> system_dac = make_system_dac();

// ---------------------------------------------------------------------------
// Checksum, squares table, fade

uint32_t palette_crc(const uint8_t *pal) {
  uint32_t s = 0;
  for (int i = 0; i < 768; i++) s = (s + pal[i]) * 2;
  return s;
}

void build_squared_diff() {
  for (int i = 0; i < 64; i++)
    for (int j = 0; j < 64; j++) gfx_squared_diff[i * 64 + j] = (i - j) * (i - j);
}

namespace {

// Moves one fade level toward its target by step, never past it.
void fade_toward(int &now, int target, int step) {
  if (now < target)
    now = std::min(now + step, target);
  else if (now > target)
    now = std::max(now - step, target);
}

bool fade_at_target() {
  return gfx_fade_level_r == gfx_fade_target_r && gfx_fade_level_g == gfx_fade_target_g && gfx_fade_level_b == gfx_fade_target_b;
}

void set_fade_target(int r, int g, int b, int speed) {
  gfx_fade_target_r = r;
  gfx_fade_target_g = g;
  gfx_fade_target_b = b;
  gfx_fade_speed = speed;
}

// fade_on / fade_off: new targets at speed 8; fading = 1 when short of them.
void fade_to(int level) {
  set_fade_target(level, level, level, 8);
  if (!fade_at_target() && vm_mem) vm_mem[gw::fading] = 1;
}

}  // namespace

void fade_step() {
  // The magnitude of the speed, low 16 bits (done in 64 bits: INT_MIN has one).
  int step = int(std::llabs(int64_t(gfx_fade_speed)) & 0xFFFF);
  fade_toward(gfx_fade_level_r, gfx_fade_target_r, step);
  fade_toward(gfx_fade_level_g, gfx_fade_target_g, step);
  fade_toward(gfx_fade_level_b, gfx_fade_target_b, step);
  const int level[3] = {gfx_fade_level_r, gfx_fade_level_g, gfx_fade_level_b};
  for (int i = 0; i < 768; i++) gfx_shown_palette[i] = uint8_t(std::clamp(int(gfx_game_palette[i]) - level[i % 3], 0, 63));
  if (gfx_process_active_palette) gfx_process_active_palette();
}

int fade_step_pending() { return fade_at_target() ? 0 : 1; }

void fade_out_for_exit() { set_fade_target(64, 64, 64, 4); }

void fade_to_black_now() {
  set_fade_target(64, 64, 64, 8);
  do {
    fade_step();
    set_dac();
  } while (!fade_at_target());
}

void fade_on_now() { fade_to(0); }
void fade_off_now() { fade_to(64); }

void pal_frame_step() {
  if (!fade_at_target()) {
    fade_step();
    set_dac();
    vm_mem[gw::fading] = 1;
  } else if (gfx_palette_resend) {
    fade_step();
    set_dac();
    gfx_palette_resend--;
    vm_mem[gw::fading] = 0;
  } else {
    vm_mem[gw::fading] = 0;  // the retrace wait of vsync does nothing here
  }
}

void init_palette() {
  std::memset(gfx_game_palette, 0, sizeof gfx_game_palette);
  std::memset(gfx_shown_palette, 0, sizeof gfx_shown_palette);
  gfx_fade_level_r = gfx_fade_level_g = gfx_fade_level_b = 64;
  set_fade_target(0, 0, 0, 8);
  set_dac();
}

void init_default_palette() {
  std::memcpy(gfx_game_palette, system_dac.data(), sizeof gfx_game_palette);
  palette_changed();
}

// ---------------------------------------------------------------------------
// Nearest colour

uint8_t find_color(int r, int g, int b) {
  int64_t best = INT64_MAX;
  int found = 0;
  for (int c = 1; c < 256; c++) {
    if (c == gfx_font_colour) continue;
    int64_t dr = r - gfx_game_palette[c * 3], dg = g - gfx_game_palette[c * 3 + 1], db = b - gfx_game_palette[c * 3 + 2];
    int64_t d = dr * dr + dg * dg + db * db;
    if (d < best) best = d, found = c;
  }
  return uint8_t(found);
}

// ---------------------------------------------------------------------------
// Transparency table: colours sorted into an 8 x 8 x 8 cube by the top three
// bits of each 6-bit component, and each mid-colour searched in its cube cell
// and, where the palette is sparse there, in a few neighbours.
//
// Which cells are searched depends on the mid-colour's cell alone, so each
// cell gets, the first time a mid-colour falls in it, the list of colours
// its search compares in their order. A colour that is farther than another
// one of the list from every point of the cell is never chosen and is left
// out, so is a colour that an earlier one equals; the search over what is
// left gives the same answers, mostly from one to three colours.

namespace {

struct cube_point {
  uint8_t r, g, b;  // 6-bit components
  int16_t next;     // next colour of the same cell, -1 at the end
};

int16_t cube_cell_heads[512];          // head of each cell's list, -1 when empty
cube_point cube_points[256];
uint8_t dac4[768];            // gfx_game_palette x 4 (components limited to 0..63 first)

// The same lists laid out one cell after another.
struct packed_point {
  uint8_t r, g, b, colour;
};
packed_point cell_points[256];
int16_t cell_first[513];  // cell k holds cell_points[cell_first[k] .. cell_first[k + 1])

inline int cell_of(int r, int g, int b) { return 64 * (r >> 3) + 8 * (g >> 3) + (b >> 3); }

// The colours compared for the mid-colours of each cell, made on first use:
// cell k's are candidates[candidate_first[k] ..] (candidate_count[k] of
// them; 0 while not made). A list holds at most 256 colours.
packed_point candidates[512 * 256];
int32_t candidate_first[512];
int16_t candidate_count[512];
int32_t candidates_used = 0;

// Per component: the squared gap from value v to the nearest and to the
// farthest point of the range [8i, 8i + 7], for i = 0..7.
struct cell_gap_tables {
  int nearest[8][64], farthest[8][64];
};
constexpr cell_gap_tables make_cell_gaps() {
  cell_gap_tables t{};
  for (int i = 0; i < 8; i++)
    for (int v = 0; v < 64; v++) {
      const int lo = 8 * i, hi = lo + 7;
      const int near = v < lo ? lo - v : v > hi ? v - hi : 0, far = std::max(v - lo, hi - v);
      t.nearest[i][v] = near * near, t.farthest[i][v] = far * far;
    }
  return t;
}
constexpr cell_gap_tables cell_gaps = make_cell_gaps();

// The searched colours of cell k in the order of the search: the cell's
// own; its face neighbours' when it holds at most one; three diagonal
// neighbours' when that makes at most two; every second colour of the
// palette when none of them holds any.
int collect_search_order(int k, packed_point *list) {
  const int kr = k >> 6, kg = (k >> 3) & 7, kb = k & 7;
  int n = 0;
  auto take = [&](int cr, int cg, int cb) {
    if (cr < 0 || cr > 7 || cg < 0 || cg > 7 || cb < 0 || cb > 7) return;
    const int cell = cr * 64 + cg * 8 + cb;
    for (int i = cell_first[cell]; i < cell_first[cell + 1]; i++) list[n++] = cell_points[i];
  };
  take(kr, kg, kb);
  if (n <= 1) {
    take(kr - 1, kg, kb);
    take(kr + 1, kg, kb);
    take(kr, kg - 1, kb);
    take(kr, kg + 1, kb);
    take(kr, kg, kb - 1);
    take(kr, kg, kb + 1);
  }
  if (n <= 2) {
    const int dr = kr > 0 ? -1 : 1, dg = kg > 0 ? -1 : 1, db = kb > 0 ? -1 : 1;
    take(kr + dr, kg + dg, kb);
    take(kr + dr, kg, kb + db);
    take(kr, kg + dg, kb + db);
  }
  if (n == 0)
    for (int c = 0; c < 256; c += 2) list[n++] = {cube_points[c].r, cube_points[c].g, cube_points[c].b, uint8_t(c)};
  return n;
}

// Make cell k's list: its search order less the colours that can never be
// the first nearest for a point of the cell: those farther from every point
// than another colour of the list, and those no nearer anywhere than an
// earlier one (the first of equals wins).
void make_candidates(int k) {
  packed_point order[256];
  const int n = collect_search_order(k, order);
  const int *near_r = cell_gaps.nearest[k >> 6], *near_g = cell_gaps.nearest[(k >> 3) & 7];
  const int *near_b = cell_gaps.nearest[k & 7], *far_r = cell_gaps.farthest[k >> 6];
  const int *far_g = cell_gaps.farthest[(k >> 3) & 7], *far_b = cell_gaps.farthest[k & 7];
  int nearest[256], farthest[256], least_farthest = INT_MAX;
  for (int i = 0; i < n; i++) {
    const packed_point &p = order[i];
    nearest[i] = near_r[p.r] + near_g[p.g] + near_b[p.b];
    farthest[i] = far_r[p.r] + far_g[p.g] + far_b[p.b];
    least_farthest = std::min(least_farthest, farthest[i]);
  }
  // Equal colours: the kept ones by 18-bit value, in a small open table.
  int32_t kept_value[512];
  std::fill(std::begin(kept_value), std::end(kept_value), -1);
  packed_point *out = candidates + candidates_used;
  int kept = 0, earlier_farthest = INT_MAX;
  for (int i = 0; i < n; i++) {
    const packed_point &p = order[i];
    const bool beaten = least_farthest < nearest[i] || earlier_farthest <= nearest[i];
    earlier_farthest = std::min(earlier_farthest, farthest[i]);
    if (beaten) continue;
    const int32_t value = p.r << 12 | p.g << 6 | p.b;
    int slot = (value * 2654435761u) >> 23;
    while (kept_value[slot] >= 0 && kept_value[slot] != value) slot = (slot + 1) & 511;
    if (kept_value[slot] == value) continue;
    kept_value[slot] = value;
    out[kept++] = p;
  }
  candidate_first[k] = candidates_used;
  candidate_count[k] = int16_t(kept);
  candidates_used += kept;
}

}  // namespace

void init_colour_cube() {
  for (int i = 0; i < 768; i++) dac4[i] = uint8_t(std::min<int>(gfx_game_palette[i], 63) * 4);
  std::fill(std::begin(cube_cell_heads), std::end(cube_cell_heads), int16_t(-1));
  for (int c = 0; c < 256; c++) {
    // Components above 63 (palettes written with 8-bit values) count as 63.
    cube_point &p = cube_points[c];
    p.r = uint8_t(dac4[c * 3] >> 2);
    p.g = uint8_t(dac4[c * 3 + 1] >> 2);
    p.b = uint8_t(dac4[c * 3 + 2] >> 2);
    int k = cell_of(p.r, p.g, p.b);
    p.next = cube_cell_heads[k];
    cube_cell_heads[k] = int16_t(c);
  }
  int n = 0;
  for (int k = 0; k < 512; k++) {
    cell_first[k] = int16_t(n);
    for (int c = cube_cell_heads[k]; c >= 0; c = cube_points[c].next)
      cell_points[n++] = {cube_points[c].r, cube_points[c].g, cube_points[c].b, uint8_t(c)};
  }
  cell_first[512] = int16_t(n);
  std::fill(std::begin(candidate_count), std::end(candidate_count), int16_t(0));
  candidates_used = 0;
}

void build_ghost_table() {
  for (int a = 255; a >= 1; a--) {
    const cube_point &ca = cube_points[a];
    for (int b = 0; b < a; b++) {
      const cube_point &cb = cube_points[b];
      const int r = (ca.r + cb.r) >> 1, g = (ca.g + cb.g) >> 1, bl = (ca.b + cb.b) >> 1;
      const int k = cell_of(r, g, bl);
      if (candidate_count[k] == 0) make_candidates(k);
      const packed_point *p = candidates + candidate_first[k], *end = p + candidate_count[k];
      int best = p->colour;
      if (end - p > 1) {
        const int *dr = gfx_squared_diff + r * 64, *dg = gfx_squared_diff + g * 64, *db = gfx_squared_diff + bl * 64;
        int best_d = dr[p->r] + dg[p->g] + db[p->b];
        // Nothing is nearer than distance 0.
        for (++p; p < end && best_d > 0; ++p) {
          const int d = dr[p->r] + dg[p->g] + db[p->b];
          if (d < best_d) best = p->colour, best_d = d;
        }
      }
      gfx_ghost[a * 256 + b] = gfx_ghost[b * 256 + a] = uint8_t(best);
    }
  }
  for (int i = 0; i < 256; i++) gfx_ghost[i * 256 + i] = uint8_t(i);
  for (int i = 0; i < 256; i++) gfx_ghost[i] = uint8_t(i);
}

// ---------------------------------------------------------------------------
// Palette change

void palette_changed() {
  if (gfx_process_palette) gfx_process_palette();
  gfx_palette_checksum = palette_crc(gfx_game_palette);
  std::memcpy(gfx_shown_palette, gfx_game_palette, sizeof gfx_shown_palette);
  if (gfx_ghost) {
    init_colour_cube();
    build_ghost_table();
  }
  // The system font follows the palette: its pixels become the colour nearest
  // to white, with a shadow to the right in the colour nearest to black.
  const uint8_t black = find_color(0, 0, 0);
  const uint8_t white = find_color(63, 63, 63);
  if (gfx_system_font_pixels) {
    uint8_t *f = gfx_system_font_pixels;
    for (int i = 0; i < 12288; i++) {
      if (f[i] != gfx_font_colour) continue;
      f[i] = white;
      if (i % 8 != 7 && i + 1 < 12288 && f[i + 1] != gfx_font_colour) f[i + 1] = black;
    }
  }
  gfx_font_colour = white;
  fade_step();
  if (gfx_fade_on_new_palette) {
    gfx_fade_on_new_palette = 0;
    fade_on_now();
  }
}

void remap_pixels(uint8_t *pixels, int len, const uint8_t *pal, const uint8_t *table) {
  if (!gfx_forced_palette || !pixels || len <= 0) return;
  uint8_t own[256];
  if (!table) {
    if (palette_crc(pal) == gfx_palette_checksum) return;
    own[0] = 0;
    for (int c = 1; c < 256; c++) {
      own[c] = find_color(pal[c * 3], pal[c * 3 + 1], pal[c * 3 + 2]);
    }
    table = own;
  }
  for (int i = 0; i < len; i++) pixels[i] = table[pixels[i]];
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

// Magnitude of a game value, done in 64 bits so that INT_MIN folds too.
inline uint32_t magnitude(int32_t v) { return uint32_t(std::llabs(int64_t(v))); }

// A fade percentage, limited to 0..200, as a fade level.
inline int fade_level(int32_t percent) { return 64 - (std::clamp(percent, 0, 200) * 64) / 100; }

}  // namespace

void builtin_fade() {
  BUILTIN_ARGUMENTS(fade);
  int r = fade_level(args[1]), g = fade_level(args[2]), b = fade_level(args[3]);
  set_fade_target(r, g, b, args[4]);
  if (!fade_at_target()) vm_mem[gw::fading] = 1;
  args.result(0);
}

void builtin_fade_on() {
  BUILTIN_ARGUMENTS(fade_on);
  fade_on_now();
  args.result(0);
}

void builtin_fade_off() {
  BUILTIN_ARGUMENTS(fade_off);
  fade_off_now();
  args.result(0);
}

void builtin_roll_palette() {
  BUILTIN_ARGUMENTS(roll_palette);
  int32_t first_arg = args[1];
  int first = int(magnitude(first_arg) & 255);
  int64_t count = magnitude(args[2]);
  int64_t shift = args[3];
  if (first + count > 256) count = 256 - first;
  if (count > 0) {
    uint8_t old[768];
    std::memcpy(old, gfx_game_palette, sizeof old);
    for (int64_t k = 0; k < count; k++) {
      int64_t to = ((k + shift) % count + count) % count;
      std::memcpy(gfx_game_palette + (first + to) * 3, old + (first + k) * 3, 3);
    }
  }
  if (gfx_palette_resend == 0) gfx_palette_resend = 1;
  args.result(first_arg);
}

void builtin_set_color() {
  BUILTIN_ARGUMENTS(set_color);
  int32_t colour_arg = args[1];
  int c = int(magnitude(colour_arg) & 255);
  for (int k = 0; k < 3; k++) gfx_game_palette[c * 3 + k] = uint8_t(magnitude(args[2 + k]) & 63);
  if (gfx_palette_resend == 0) gfx_palette_resend = 1;
  args.result(colour_arg);
}

void builtin_find_color() {
  BUILTIN_ARGUMENTS(find_color);
  args.result(find_color(int(magnitude(args[1]) & 63), int(magnitude(args[2]) & 63), int(magnitude(args[3]) & 63)));
}

void builtin_force_pal() {
  BUILTIN_ARGUMENTS(force_pal);
  gfx_forced_palette = 0;
  if (args[1] == 0) {
    args.result(0);
    return;
  }
  builtin_load_pal();  // same single argument, leaves its result in its place
  if (vm_eval_stack[vm_sp] != 0) gfx_forced_palette = 1;
}
