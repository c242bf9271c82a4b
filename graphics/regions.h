// The clipping regions of the screen (region.cpp).
#pragma once

#include <cstdint>

// A clipping region.
struct region_t {
  int32_t x0, x1, y0, y1;  // columns x0..x1-1, rows y0..y1-1
};
extern region_t gfx_region[32];  // clipping regions (exported as "region")
void init_regions();         // every region = the whole screen
