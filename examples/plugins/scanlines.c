/* scanlines.so - a CRT-style filter on every finished frame.
 *
 * Put it in the game's working directory: it loads at start-up (it publishes
 * "Autoload") and, through the "post_process_buffer" hook, darkens every
 * second row of the frame buffer just before the frame is shown, by mixing
 * each pixel there with the palette's darkest colour through the
 * transparency table. The game needs no change.
 *
 * Build:  cc -shared -fPIC -O2 -I include -o scanlines.so examples/plugins/scanlines.c
 */
#include "mox_plugin.h"

static uint8_t **buffer;     /* "buffer": the frame buffer pointer */
static uint8_t **ghost;      /* "ghost": the 256 x 256 mixing table */
static uint8_t *palette;     /* "palette": 768 bytes, 0..63 */
static int *wide, *height;   /* "wide", "height" */

static int darkest_colour(void) {
  int best = 0, best_sum = 3 * 64;
  for (int c = 0; c < 256; c++) {
    int sum = palette[3 * c] + palette[3 * c + 1] + palette[3 * c + 2];
    if (sum < best_sum) {
      best_sum = sum;
      best = c;
    }
  }
  return best;
}

static void darken_odd_rows(void) {
  if (!*buffer || !*ghost) return;
  const uint8_t *mix = *ghost + darkest_colour(); /* mix[source * 256]: source over the dark colour */
  for (int y = 1; y < *height; y += 2) {
    uint8_t *row = *buffer + (long)y * *wide;
    for (int x = 0; x < *wide; x++) row[x] = mix[row[x] * 256];
  }
}

void moxmain(mox_import_fn import_fn, mox_export_fn export_fn) {
  buffer = (uint8_t **)import_fn("buffer");
  ghost = (uint8_t **)import_fn("ghost");
  palette = (uint8_t *)import_fn("palette");
  wide = (int *)import_fn("wide");
  height = (int *)import_fn("height");
  if (!buffer || !ghost || !palette || !wide || !height) return; /* imports refused: stay idle */
  export_fn("post_process_buffer", (void *)darken_odd_rows);
  export_fn(MOX_AUTOLOAD, (void *)1);
}

void moxlibrary(mox_register_fn register_fn) { (void)register_fn; }
