// The palette: the fade level applied to it, the palette as shown, the
// default palette, the transparency table, the nearest-colour search, the
// remapping of foreign pixels and the palette built-ins.
#include <algorithm>
#include <climits>
#include <array>
#include <cstdlib>
#include <cstring>

#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

uint8_t game_palette[768];
uint8_t shown_palette[768];
uint32_t palette_checksum = 0;
int fade_level_r = 64, fade_level_g = 64, fade_level_b = 64;
int fade_target_r = 0, fade_target_g = 0, fade_target_b = 0;
int fade_speed = 8;
uint8_t *ghost_tables = nullptr;
uint8_t *ghost = nullptr;
int squared_diff[64 * 64];
int palette_resend = 0;
uint8_t found_colour = 0;
uint8_t font_colour = 1;
int fade_on_new_palette = 0;
uint8_t *system_font_pixels = nullptr;
void (*process_palette)() = nullptr;
void (*process_active_palette)() = nullptr;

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
    for (int j = 0; j < 64; j++) squared_diff[i * 64 + j] = (i - j) * (i - j);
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
  return fade_level_r == fade_target_r && fade_level_g == fade_target_g && fade_level_b == fade_target_b;
}

void set_fade_target(int r, int g, int b, int speed) {
  fade_target_r = r;
  fade_target_g = g;
  fade_target_b = b;
  fade_speed = speed;
}

// fade_on / fade_off: new targets at speed 8; fading = 1 when short of them.
void fade_to(int level) {
  set_fade_target(level, level, level, 8);
  if (!fade_at_target() && mem) mem[gw::fading] = 1;
}

}  // namespace

void fade_step() {
  // The magnitude of the speed, low 16 bits (done in 64 bits: INT_MIN has one).
  int step = int(std::llabs(int64_t(fade_speed)) & 0xFFFF);
  fade_toward(fade_level_r, fade_target_r, step);
  fade_toward(fade_level_g, fade_target_g, step);
  fade_toward(fade_level_b, fade_target_b, step);
  const int level[3] = {fade_level_r, fade_level_g, fade_level_b};
  for (int i = 0; i < 768; i++) shown_palette[i] = uint8_t(std::clamp(int(game_palette[i]) - level[i % 3], 0, 63));
  if (process_active_palette) process_active_palette();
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
    mem[gw::fading] = 1;
  } else if (palette_resend) {
    fade_step();
    set_dac();
    palette_resend--;
    mem[gw::fading] = 0;
  } else {
    mem[gw::fading] = 0;  // the retrace wait of vsync does nothing here
  }
}

void init_palette() {
  std::memset(game_palette, 0, sizeof game_palette);
  std::memset(shown_palette, 0, sizeof shown_palette);
  fade_level_r = fade_level_g = fade_level_b = 64;
  set_fade_target(0, 0, 0, 8);
  set_dac();
}

void init_default_palette() {
  std::memcpy(game_palette, system_dac.data(), sizeof game_palette);
  palette_changed();
}

// ---------------------------------------------------------------------------
// Nearest colour

void find_color(int r, int g, int b) {
  int64_t best = INT64_MAX;
  int found = 0;
  for (int c = 1; c < 256; c++) {
    if (c == font_colour) continue;
    int64_t dr = r - game_palette[c * 3], dg = g - game_palette[c * 3 + 1], db = b - game_palette[c * 3 + 2];
    int64_t d = dr * dr + dg * dg + db * db;
    if (d < best) best = d, found = c;
  }
  found_colour = uint8_t(found);
}

// ---------------------------------------------------------------------------
// Transparency table: colours sorted into an 8 x 8 x 8 cube by the top three
// bits of each 6-bit component, and each mid-colour searched in its cube cell
// and, where the palette is sparse there, in a few neighbours.

namespace {

struct cube_point {
  uint8_t r, g, b;  // 6-bit components
  int16_t next;     // next colour of the same cell, -1 at the end
};

int16_t cube_cell_heads[512];          // head of each cell's list, -1 when empty
cube_point cube_points[256];
uint8_t dac4[768];            // game_palette x 4 (components limited to 0..63 first)

// The same lists laid out one cell after another, for the search loop.
struct packed_point {
  uint8_t r, g, b, colour;
};
packed_point cell_points[256];
int16_t cell_first[513];  // cell k holds cell_points[cell_first[k] .. cell_first[k + 1])

inline int cell_of(int r, int g, int b) { return 64 * (r >> 3) + 8 * (g >> 3) + (b >> 3); }

struct ghost_search {
  int r, g, b;             // the mid-colour
  int best = -1;           // colour found so far
  int best_d = INT32_MAX;  // its distance
  int seen = 0;            // colours looked at

  void cell(int k) {
    const int *cr = squared_diff + r * 64, *cg = squared_diff + g * 64, *cb = squared_diff + b * 64;
    for (int i = cell_first[k]; i < cell_first[k + 1]; i++) {
      const packed_point &p = cell_points[i];
      int d = cr[p.r] + cg[p.g] + cb[p.b];
      if (d < best_d) best = p.colour, best_d = d;
    }
    seen += cell_first[k + 1] - cell_first[k];
  }
  void cell_at(int cr, int cg, int cb) {
    if (cr >= 0 && cr < 8 && cg >= 0 && cg < 8 && cb >= 0 && cb < 8) cell(cr * 64 + cg * 8 + cb);
  }
};

}  // namespace

void init_colour_cube() {
  for (int i = 0; i < 768; i++) dac4[i] = uint8_t(std::min<int>(game_palette[i], 63) * 4);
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
}

void build_ghost_table() {
  for (int a = 255; a >= 1; a--) {
    const cube_point &ca = cube_points[a];
    for (int b = 0; b < a; b++) {
      const cube_point &cb = cube_points[b];
      ghost_search s{(ca.r + cb.r) >> 1, (ca.g + cb.g) >> 1, (ca.b + cb.b) >> 1};
      int kr = s.r >> 3, kg = s.g >> 3, kb = s.b >> 3;
      s.cell(kr * 64 + kg * 8 + kb);
      if (s.seen <= 1) {
        s.cell_at(kr - 1, kg, kb);
        s.cell_at(kr + 1, kg, kb);
        s.cell_at(kr, kg - 1, kb);
        s.cell_at(kr, kg + 1, kb);
        s.cell_at(kr, kg, kb - 1);
        s.cell_at(kr, kg, kb + 1);
      }
      if (s.seen <= 2) {
        int dr = kr > 0 ? -1 : 1, dg = kg > 0 ? -1 : 1, db = kb > 0 ? -1 : 1;
        s.cell_at(kr + dr, kg + dg, kb);
        s.cell_at(kr + dr, kg, kb + db);
        s.cell_at(kr, kg + dg, kb + db);
      }
      if (s.best < 0) {
        for (int c = 0; c < 256; c += 2) {
          const cube_point &p = cube_points[c];
          int d = squared_diff[s.r * 64 + p.r] + squared_diff[s.g * 64 + p.g] + squared_diff[s.b * 64 + p.b];
          if (d < s.best_d) s.best = c, s.best_d = d;
        }
      }
      ghost[a * 256 + b] = ghost[b * 256 + a] = uint8_t(s.best);
    }
  }
  for (int i = 0; i < 256; i++) ghost[i * 256 + i] = uint8_t(i);
  for (int i = 0; i < 256; i++) ghost[i] = uint8_t(i);
}

// ---------------------------------------------------------------------------
// Palette change

void palette_changed() {
  if (process_palette) process_palette();
  palette_checksum = palette_crc(game_palette);
  std::memcpy(shown_palette, game_palette, sizeof shown_palette);
  if (ghost) {
    init_colour_cube();
    build_ghost_table();
  }
  // The system font follows the palette: its pixels become the colour nearest
  // to white, with a shadow to the right in the colour nearest to black.
  find_color(0, 0, 0);
  uint8_t black = found_colour;
  find_color(63, 63, 63);
  uint8_t white = found_colour;
  if (system_font_pixels) {
    uint8_t *f = system_font_pixels;
    for (int i = 0; i < 12288; i++) {
      if (f[i] != font_colour) continue;
      f[i] = white;
      if (i % 8 != 7 && i + 1 < 12288 && f[i + 1] != font_colour) f[i + 1] = black;
    }
  }
  font_colour = white;
  fade_step();
  if (fade_on_new_palette) {
    fade_on_new_palette = 0;
    fade_on_now();
  }
}

void remap_pixels(uint8_t *pixels, int len, const uint8_t *pal, const uint8_t *table) {
  if (!forced_palette || !pixels || len <= 0) return;
  uint8_t own[256];
  if (!table) {
    if (palette_crc(pal) == palette_checksum) return;
    own[0] = 0;
    for (int c = 1; c < 256; c++) {
      find_color(pal[c * 3], pal[c * 3 + 1], pal[c * 3 + 2]);
      own[c] = found_colour;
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
  int r = fade_level(arg(4, 1)), g = fade_level(arg(4, 2)), b = fade_level(arg(4, 3));
  set_fade_target(r, g, b, arg(4, 4));
  if (!fade_at_target()) mem[gw::fading] = 1;
  builtin_return(4, 0);
}

void builtin_fade_on() {
  fade_on_now();
  builtin_return(0, 0);
}

void builtin_fade_off() {
  fade_off_now();
  builtin_return(0, 0);
}

void builtin_roll_palette() {
  int32_t first_arg = arg(3, 1);
  int first = int(magnitude(first_arg) & 255);
  int64_t count = magnitude(arg(3, 2));
  int64_t shift = arg(3, 3);
  if (first + count > 256) count = 256 - first;
  if (count > 0) {
    uint8_t old[768];
    std::memcpy(old, game_palette, sizeof old);
    for (int64_t k = 0; k < count; k++) {
      int64_t to = ((k + shift) % count + count) % count;
      std::memcpy(game_palette + (first + to) * 3, old + (first + k) * 3, 3);
    }
  }
  if (palette_resend == 0) palette_resend = 1;
  builtin_return(3, first_arg);
}

void builtin_set_color() {
  int32_t colour_arg = arg(4, 1);
  int c = int(magnitude(colour_arg) & 255);
  for (int k = 0; k < 3; k++) game_palette[c * 3 + k] = uint8_t(magnitude(arg(4, 2 + k)) & 63);
  if (palette_resend == 0) palette_resend = 1;
  builtin_return(4, colour_arg);
}

void builtin_find_color() {
  find_color(int(magnitude(arg(3, 1)) & 63), int(magnitude(arg(3, 2)) & 63), int(magnitude(arg(3, 3)) & 63));
  builtin_return(3, found_colour);
}

void builtin_force_pal() {
  forced_palette = 0;
  if (arg(1, 1) == 0) {
    builtin_return(1, 0);
    return;
  }
  builtin_load_pal();  // same single argument, leaves its result in its place
  if (eval_stack[sp] != 0) forced_palette = 1;
}
