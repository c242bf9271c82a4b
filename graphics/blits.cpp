// Graphics put into the background and into other graphics, single pixels,
// control points, copies between the screen and graphics, and text made
// into a new graphic.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "graphics/fnt_format.h"
#include "graphics/display.h"
#include "graphics/image_files.h"
#include "graphics/regions.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "resources/resources.h"

namespace {

// Into the background with every parameter.
void put_background(int file, int graph, int x, int y, int angle, int size, int flags, int reg) {
  put_sprite(file, graph, x, y, angle, size, flags, reg, gfx_background_buffer, gfx_screen_width, gfx_screen_height);
}

// Graphic src of the file into the pixels of graphic dest (looked up first).
void put_in_graphic(int file, int dest, int src, int x, int y, int angle, int size, int flags) {
  uint8_t *rec = res_graphic(file, dest);
  if (!rec) return;
  put_sprite(file, src, x, y, angle, size, flags, -1, grf_pixels(rec), grf_width(rec), grf_height(rec));
}

void put_screen_graphic(int file, int graph) {
  uint8_t *rec = res_graphic(file, graph);
  if (!rec) return;
  std::memset(gfx_background_buffer, 0, size_t(gfx_screen_width) * size_t(gfx_screen_height));
  int cx, cy;
  grf_centre(rec, &cx, &cy);
  put_background(file, graph, cx, cy, 0, 100, 0, 0);
}

// A word index the game gave for a result: its word, or null after error 122.
game_word *result_word(int32_t at) {
  if (!valid_data(at)) return game_error(game::error_write_outside_memory), nullptr;
  return vm_mem + at;
}

}  // namespace

// put(file, graph, x, y) -> file
void builtin_put() {
  BUILTIN_ARGUMENTS(put);
  put_background(args[1], args[2], args[3], args[4], 0, 100, 0, 0);
  args.result(args[1]);
}

// xput(file, graph, x, y, angle, size, flags, region) -> file
void builtin_xput() {
  BUILTIN_ARGUMENTS(xput);
  put_background(args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]);
  args.result(args[1]);
}

// map_put(file, dest, src, x, y) -> file
void builtin_map_put() {
  BUILTIN_ARGUMENTS(map_put);
  put_in_graphic(args[1], args[2], args[3], args[4], args[5], 0, 100, 0);
  args.result(args[1]);
}

// map_xput(file, dest, src, x, y, angle, size, flags) -> file
void builtin_map_xput() {
  BUILTIN_ARGUMENTS(map_xput);
  put_in_graphic(args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8]);
  args.result(args[1]);
}

// put_screen(file, graph) -> file
void builtin_put_screen() {
  BUILTIN_ARGUMENTS(put_screen);
  put_screen_graphic(args[1], args[2]);
  args.result(args[1]);
}

// load_screen(name) -> 0: the MAP or PCX file becomes the background
void builtin_load_screen() {
  BUILTIN_ARGUMENTS(load_screen);
  char *name = string_at(args[1]);
  args.result(0);
  const int code = load_map_file(name);
  put_screen_graphic(0, code);
  if (code) free_map(code);
}

// map_block_copy(file, dest, dx, dy, src, sx, sy, w, h) -> file
void builtin_map_block_copy() {
  BUILTIN_ARGUMENTS(map_block_copy);
  const int32_t file = args[1], dest = args[2], dx = args[3], dy = args[4], src = args[5];
  const int32_t sx = args[6], sy = args[7], w = args[8], h = args[9];
  args.result(file);
  const graphic_lookup to_found = look_up_graphic(file, dest), from_found = look_up_graphic(file, src);
  // Both go through each check before the next, so the first check either
  // fails gives the error: the lesser number.
  const int error = std::min(to_found.error ? to_found.error : INT_MAX, from_found.error ? from_found.error : INT_MAX);
  if (error != INT_MAX) return game_error(error);
  uint8_t *to = to_found.rec, *from = from_found.rec;
  const int tw = grf_width(to), th = grf_height(to), fw = grf_width(from), fh = grf_height(from);
  const int64_t x0 = std::max<int64_t>(dx, 0), y0 = std::max<int64_t>(dy, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(dx) + w, tw), y1 = std::min<int64_t>(int64_t(dy) + h, th);
  if (x0 >= x1 || y0 >= y1 || fw <= 0 || fh <= 0) return;
  const int64_t left = int64_t(dx) - sx, top = int64_t(dy) - sy;
  if (left >= x1 || top >= y1 || left + fw <= x0 || top + fh <= y0) return;
  // A block copied within one graphic reads the pixels as they were before
  // the copy, whichever way the two rectangles overlap.
  std::vector<uint8_t> snapshot;
  const uint8_t *pixels = grf_pixels(from);
  if (from == to) {
    snapshot.assign(pixels, pixels + size_t(fw) * size_t(fh));
    pixels = snapshot.data();
  }
  draw_target target(grf_pixels(to), tw, th);
  gfx_clipx0 = int(x0), gfx_clipy0 = int(y0), gfx_clipx1 = int(x1), gfx_clipy1 = int(y1);
  sprite_clipped(pixels, int(left), int(top), fw, fh, 0);
}

// screen_copy(region, file, graph, x, y, w, h) -> region: the region of the
// screen as last composed, scaled into a rectangle of the graphic
void builtin_screen_copy() {
  BUILTIN_ARGUMENTS(screen_copy);
  const int32_t reg = args[1], file = args[2], graph = args[3];
  int64_t x = args[4], y = args[5], w = args[6], h = args[7];
  args.result(reg);
  if (reg < 0 || reg > 31) return game_error(game::error_invalid_region);
  uint8_t *rec = res_graphic(file, graph);
  if (!rec) return;
  const int gw = grf_width(rec), gh = grf_height(rec);
  x = std::max<int64_t>(x, 0), y = std::max<int64_t>(y, 0);
  if (x + w > gw) w = gw - x;
  if (y + h > gh) h = gh - y;
  const region_t &r = gfx_region[reg];
  const int64_t rw = int64_t(r.x1) - r.x0, rh = int64_t(r.y1) - r.y0;
  if (w <= 0 || h <= 0 || rw <= 0 || rh <= 0) return;
  const int64_t step_x = int64_t(float(rw * 256) / float(w)), step_y = int64_t(float(rh * 256) / float(h));
  uint8_t *out = grf_pixels(rec);
  for (int64_t j = 0; j < h; j++) {
    const int64_t fy = r.y0 + ((j * step_y) >> 8);
    uint8_t *row = out + (y + j) * gw + x;
    for (int64_t i = 0; i < w; i++) {
      const int64_t fx = r.x0 + ((i * step_x) >> 8);
      // A region table a plug-in changed may name pixels off the screen.
      row[i] = fx >= 0 && fx < gfx_screen_width && fy >= 0 && fy < gfx_screen_height ? gfx_frame_buffer[fy * gfx_screen_width + fx] : 0;
    }
  }
}

// put_pixel(x, y, colour) -> x
void builtin_put_pixel() {
  BUILTIN_ARGUMENTS(put_pixel);
  const int32_t x = args[1], y = args[2], colour = args[3];
  args.result(x);
  if (x >= 0 && x < gfx_screen_width && y >= 0 && y < gfx_screen_height)
    gfx_background_buffer[int64_t(y) * gfx_screen_width + x] = uint8_t(colour);
}

// get_pixel(x, y) -> the background's colour there, 0 outside
void builtin_get_pixel() {
  BUILTIN_ARGUMENTS(get_pixel);
  const int32_t x = args[1], y = args[2];
  const bool inside = x >= 0 && x < gfx_screen_width && y >= 0 && y < gfx_screen_height;
  args.result(inside ? gfx_background_buffer[int64_t(y) * gfx_screen_width + x] : 0);
}

// map_put_pixel(file, graph, x, y, colour) -> file
void builtin_map_put_pixel() {
  BUILTIN_ARGUMENTS(map_put_pixel);
  const int32_t file = args[1], graph = args[2], x = args[3], y = args[4], colour = args[5];
  args.result(file);
  uint8_t *rec = res_graphic(file, graph);
  if (rec && x >= 0 && x < grf_width(rec) && y >= 0 && y < grf_height(rec))
    grf_pixels(rec)[int64_t(y) * grf_width(rec) + x] = uint8_t(colour);
}

// map_get_pixel(file, graph, x, y) -> colour, 0 outside
void builtin_map_get_pixel() {
  BUILTIN_ARGUMENTS(map_get_pixel);
  const int32_t file = args[1], graph = args[2], x = args[3], y = args[4];
  args.result(0);
  uint8_t *rec = res_graphic(file, graph);
  if (rec && x >= 0 && x < grf_width(rec) && y >= 0 && y < grf_height(rec))
    vm_eval_stack[vm_sp] = grf_pixels(rec)[int64_t(y) * grf_width(rec) + x];
}

// get_point(file, graph, n, word for x, word for y) -> 0
void builtin_get_point() {
  BUILTIN_ARGUMENTS(get_point);
  const int32_t file = args[1], graph = args[2], n = args[3], px = args[4], py = args[5];
  args.result(0);
  uint8_t *rec = res_graphic(file, graph);
  int x, y;
  if (!rec || !grf_point(rec, n, &x, &y)) return;
  game_word *wx = result_word(px), *wy = wx ? result_word(py) : nullptr;
  if (wx && wy) *wx = int16_t(x), *wy = int16_t(y);
}

// get_real_point(n, word for x, word for y) -> n: control point n of the
// caller's graphic where the caller's sprite shows it
void builtin_get_real_point() {
  BUILTIN_ARGUMENTS(get_real_point);
  const int32_t n = args[1], px = args[2], py = args[3];
  args.result(n);
  const game_word *r = vm_mem + vm_id;
  uint8_t *rec = res_graphic(r[pr::file], r[pr::graph]);
  if (!rec) return;
  int ux, uy;
  if (!grf_point(rec, n, &ux, &uy)) return game_error(game::error_invalid_control_point);
  int cx, cy;
  grf_centre(rec, &cx, &cy);
  const int64_t dx = int64_t(int16_t(ux)) - cx, dy = int64_t(int16_t(uy)) - cy;
  const int32_t res = r[pr::resolution], angle = r[pr::angle], size = r[pr::size], flags = r[pr::flags];
  int64_t X = r[pr::x], Y = r[pr::y];
  if (res > 0) X /= res, Y /= res;
  if (angle != 0 && (dx != 0 || dy != 0)) {
    float phi = dx == 0 ? (dy <= 0 ? 1.5708f : -1.5708f) : float(std::atan2(double(-dy), double(dx)));
    const float theta = phi + float(angle) / 57295.77951f;
    const float dist = std::sqrt(float(dx * dx + dy * dy)) * float(size) / 100.0f;
    const float ox = std::cos(theta) * dist, oy = std::sin(theta) * dist;
    X = trunc_to_int32(flags & game::flag_mirror_x ? double(X) - ox : double(X) + ox);
    Y = trunc_to_int32(flags & game::flag_mirror_y ? double(Y) + oy : double(Y) - oy);
  } else if (angle == 0) {
    int64_t ox = flags & game::flag_mirror_x ? cx - int64_t(int16_t(ux)) : dx, oy = flags & game::flag_mirror_y ? -dy : dy;
    if (size != 100) ox = ox * size / 100, oy = oy * size / 100;
    X += ox, Y += oy;
  }
  if (res > 0) X *= res, Y *= res;
  game_word *wx = result_word(px), *wy = wx ? result_word(py) : nullptr;
  if (wx && wy) *wx = clamp_to_int32(X), *wy = clamp_to_int32(Y);
}

// write_in_map(font, string, alignment) -> the code of a new map showing the text
void builtin_write_in_map() {
  BUILTIN_ARGUMENTS(write_in_map);
  const int32_t font = args[1], text = args[2], code = args[3];
  args.result(0);
  if (font < 0 || font >= max_fonts || !gfx_fonts[font]) return game_error(game::error_invalid_font);
  if (uint32_t(code) > 8) return game_error(game::error_invalid_alignment);
  checkpal_font(font);
  const auto *s = reinterpret_cast<const uint8_t *>(string_at(text));
  const int64_t w = text_width(font, s), h = gfx_font_infos[font].line_height;
  // A text wider or taller than any map can be is refused like a failed allocation.
  if (w < 0 || h < 0 || w > fmt::max_side || h > fmt::max_side) return game_error(game::error_out_of_memory);
  auto *block = static_cast<uint8_t *>(std::calloc(map_block_head + 4 + size_t(w) * size_t(h), 1));
  if (!block) return game_error(game::error_out_of_memory);
  set_map_record(block, int(w), int(h), 1);
  const int64_t px[3] = {0, w / 2, w - 1}, py[3] = {0, h / 2, h - 1};
  write_le16(block + map_block_head, unsigned(px[code % 3]));
  write_le16(block + map_block_head + 2, unsigned(py[code / 3]));
  {
    draw_target target(block + map_block_head + 4, int(w), int(h));
    draw_text(font, s, 0, 0);
  }
  vm_eval_stack[vm_sp] = register_map(block);
}

