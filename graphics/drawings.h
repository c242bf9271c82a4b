// Primitive drawings: the persistent drawing slots and the pen the
// primitives paint with (drawings.cpp).
#pragma once

#include <cstdint>

// One persistent drawing; kind 0 = slot free. Its identifier is 2 x slot + 1.
struct drawing_slot {
  int32_t kind;     // 1 line, 2 box outline, 3 filled box, 4 ellipse outline, 5 filled ellipse
  int32_t colour;   // 0..255
  int32_t opacity;  // 0..15 (15 opaque)
  int32_t region;   // 0..31
  int32_t x0, y0, x1, y1;
};
constexpr int max_drawings = 256;  // drawing slots
extern drawing_slot gfx_drawings[max_drawings];  // the drawing slots
void clear_drawings();         // free every drawing slot
int drawings_in_use();         // 1 when any drawing slot is in use
void paint_drawings();         // paint the drawings, each clipped to its region
void enter_drawing_rectangles();  // the boxes the drawings covered this frame become dirty rectangles
// The pen: primitives paint the frame buffer within the clip rectangle with
// the colour and opacity (0..15, 15 opaque) set last.
void set_pen(int colour, int opacity);
void pen_pixel(int64_t x, int64_t y);  // one pixel
void pen_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);    // Bresenham, both ends included
void pen_box(int64_t x, int64_t y, int64_t w, int64_t h);         // outline
void pen_filled_box(int64_t x, int64_t y, int64_t w, int64_t h);  // filled
void pen_ellipse(bool fill, int64_t x0, int64_t y0, int64_t x1, int64_t y1);  // inside the box; nothing above 1024 rows
