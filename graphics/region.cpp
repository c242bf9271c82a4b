// The clipping regions and define_region.
#include "core/builtin_arguments.h"
#include "graphics/display.h"
#include "graphics/regions.h"
#include "core/builtin_table.h"
#include "core/core.h"

region_t gfx_region[32];

void init_regions() {
  // Fields are x0, x1, y0, y1, so each region covers columns 0..width-1 and rows 0..height-1.
  for (auto &r : gfx_region) r = {0, gfx_screen_width, 0, gfx_screen_height};
}

// define_region(n, x, y, width, height) -> 1; 0 on error 108; n on error 120
void builtin_define_region() {
  BUILTIN_ARGUMENTS(define_region);
  int32_t n = args[1];
  int64_t x = args[2], y = args[3], w = args[4], h = args[5];
  // The result is n until the rectangle passes, so an off-screen rectangle returns n; it becomes 0
  // before the region check.
  args.result(n);
  // Clips to the screen: x = -10, w = 50 gives x = 0, w = 40.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > gfx_screen_width) w = gfx_screen_width - x;
  if (y + h > gfx_screen_height) h = gfx_screen_height - y;
  // Only a rectangle entirely off the screen fails; a width or height of 0 is stored as an empty
  // region.
  if (w < 0 || h < 0) return game_error(game::error_region_off_screen);
  vm_eval_stack[vm_sp] = 0;
  if (n < 0 || n > 31) return game_error(game::error_invalid_region);
  gfx_region[n] = {int32_t(x), int32_t(x + w), int32_t(y), int32_t(y + h)};
  vm_eval_stack[vm_sp] = 1;
}
