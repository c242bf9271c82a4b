// Sprites: the rasteriser's entries and copies (sprite.cpp,
// sprite_rotated.cpp), the graphic a process shows, and the guard that
// points the rasteriser at another buffer.
#pragma once

#include <cstdint>

#include "graphics/display.h"

extern int gfx_clipx0, gfx_clipy0, gfx_clipx1, gfx_clipy1;  // clip rectangle of the next drawing (x1, y1 exclusive)
extern int gfx_drawn_x0, gfx_drawn_y0, gfx_drawn_x1, gfx_drawn_y1;  // box of the sprite drawn last, before clipping (inclusive)
extern int32_t gfx_sprite_corners[8];                   // corners A, B, C, D (x, y) left by rotated_box
// Plug-in hook that replaces the drawing of a process's sprite:
// (pixels, x, y, width, height, cx, cy, angle, size, flags).
using putsprite_hook = void (*)(uint8_t *, int, int, int, int, int, int, int, int, int);
extern putsprite_hook gfx_sprite_draw_hook;
// Draw process pid from its locals and keep its box; a process in scroll
// coordinates is seen through scroll plane `scroll_plane`.
void draw_process_sprite(int pid, int scroll_plane);
// Draw graphic (file, graph) centred at (x, y) into buf (an x al), clipped
// to region (0..31) or to the whole buffer; errors 109, 110, 111, 121.
void put_sprite(int file, int graph, int x, int y, int angle, int size, int flags, int region, uint8_t *buf,
                int an, int al);
// A graphic as the rasteriser takes it: pixels, size and centre.
struct sprite_image {
  uint8_t *pixels;
  int w, h, cx, cy;
};
sprite_image image_of(uint8_t *rec);  // the pixels, size and centre of graphic record rec
// Draw centred at (x, y) in the clip rectangle: turned (angle != 0), at its
// own size (size 100) or scaled; sets the drawn box.
void draw_sprite(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags);
void draw_graphic(uint8_t *rec, int x, int y, int angle, int size, int flags);  // draw_sprite of graphic record rec
// The graphic a process shows, or null with the error the game is given
// for it (0 for an unusable direction table).
struct process_graphic_choice {
  uint8_t *rec;
  int error;
  bool by_direction;  // chosen by the direction table: drawn unturned
};
// Without a direction table, the process's (file, graph). With one, the
// entry for *heading in 1/turn of a full turn (normalised in place); bit 0
// of the process's flags follows the entry's mirror sign and, with
// record_choice, the entry's code becomes the process's graph.
process_graphic_choice process_graphic(int pid, int32_t *heading, int32_t turn, bool record_choice);
// Points the rasteriser (gfx_frame_buffer, gfx_screen_width, gfx_screen_height) at
// buffer buf of w x h for the guard's lifetime.
class draw_target {
 public:
  draw_target(uint8_t *buf, int w, int h) {
    gfx_frame_buffer = buf, gfx_screen_width = w, gfx_screen_height = h;
  }
  ~draw_target() { gfx_frame_buffer = old_buffer_, gfx_screen_width = old_width_, gfx_screen_height = old_height_; }
  draw_target(const draw_target &) = delete;
  draw_target &operator=(const draw_target &) = delete;

 private:
  uint8_t *old_buffer_ = gfx_frame_buffer;
  int old_width_ = gfx_screen_width, old_height_ = gfx_screen_height;
};
void sprite_plain(const uint8_t *pixels, int x, int y, int w, int h, int flags);   // wholly inside the clip
void sprite_clipped(const uint8_t *pixels, int x, int y, int w, int h, int flags);  // partly inside
// Scaled by size (100 = its own size), centre (cx, cy) at (x, y), within the clip.
void sprite_scaled(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int size, int flags);
// Turned by angle (thousandths of a degree) and scaled by size, within the clip.
void sprite_rotated(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags);
// Box of a rotated sprite: x, y in = position, w, h in = graphic size; out =
// smallest x, y and largest x, y of the corners; p = the corners.
void rotated_box(int *x, int *y, int *w, int *h, int cx, int cy, int angle, int size, int flags);
void scaled_box(int *x, int *y, int *w, int *h, int cx, int cy, int size, int flags);  // unrotated
void fill_sprite_polygon(const uint8_t *pixels, int w, int h, int flags);  // fill the polygon in p, opaque, uncut spans
