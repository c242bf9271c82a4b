// The clipping regions.
#include "graphics/graphics.h"

region_t region[32];

void init_regions() {
  for (auto &r : region) r = {0, vga_an, 0, vga_al};
}
