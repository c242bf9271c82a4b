// The clipping regions and define_region.
#include "core/builtin_arguments.h"
#include "graphics/display.h"
#include "graphics/regions.h"
#include "core/builtin_table.h"
#include "core/core.h"

region_t region[32];

void init_regions() {
  for (auto &r : region) r = {0, screen_width, 0, screen_height};
}

// define_region(n, x, y, width, height) -> 1; 0 on error 108; n on error 120
void builtin_define_region() {
  BUILTIN_ARGUMENTS(define_region);
  int32_t n = args[1];
  int64_t x = args[2], y = args[3], w = args[4], h = args[5];
  args.result(n);
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > screen_width) w = screen_width - x;
  if (y + h > screen_height) h = screen_height - y;
  if (w < 0 || h < 0) return game_error(game::error_region_off_screen);
  eval_stack[sp] = 0;
  if (n < 0 || n > 31) return game_error(game::error_invalid_region);
  region[n] = {int32_t(x), int32_t(x + w), int32_t(y), int32_t(y + h)};
  eval_stack[sp] = 1;
}
