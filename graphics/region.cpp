// The clipping regions and define_region.
#include "graphics/graphics.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

region_t region[32];

void init_regions() {
  for (auto &r : region) r = {0, vga_an, 0, vga_al};
}

// define_region(n, x, y, width, height) -> 1; 0 on error 108; n on error 120
void bif::define_region() {
  int32_t n = arg(5, 1);
  int64_t x = arg(5, 2), y = arg(5, 3), w = arg(5, 4), h = arg(5, 5);
  retorna(5, n);
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > vga_an) w = vga_an - x;
  if (y + h > vga_al) h = vga_al - y;
  if (w < 0 || h < 0) return e(120);
  pila[sp] = 0;
  if (n < 0 || n > 31) return e(108);
  region[n] = {int32_t(x), int32_t(x + w), int32_t(y), int32_t(y + h)};
  pila[sp] = 1;
}
