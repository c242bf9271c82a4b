// Placeholders for the palette routines and the save-file routine that the
// loaders call, defined weak so that the real ones (graphics/, builtins/)
// take their place as soon as they are linked in. Delete this file once both
// are on main.
#include <cstdio>

#include "builtins/builtins.h"
#include "graphics/graphics.h"
#include "resources/resources.h"

#define MOX_WEAK __attribute__((weak))

MOX_WEAK uint32_t palcrc = 0;
MOX_WEAK int dacout_r = 0, dacout_g = 0, dacout_b = 0;
MOX_WEAK uint8_t find_col = 0;
MOX_WEAK int hacer_fade = 0;
MOX_WEAK uint32_t palette_crc(const uint8_t *) { return 0; }
MOX_WEAK void nueva_paleta() {}
MOX_WEAK void find_color(int, int, int) { find_col = 0; }
MOX_WEAK void adaptar(uint8_t *, int, const uint8_t *, const uint8_t *) {}
MOX_WEAK void fade_off_now() {}
MOX_WEAK FILE *open_save_file(char *name) {
  packfile_del(name);
  return std::fopen(name, "wb");
}
