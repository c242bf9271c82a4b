// Image files the game loads: the palette a file brings and the MAP or PCX
// file loaded as a map (image_files.cpp).
#pragma once

#include <cstdint>

extern int gfx_forced_palette;   // 1 while a forced palette is active (force_pal)
extern int gfx_palette_loaded;   // 1 once a file has given the palette
// Make the 768 6-bit bytes `pal` the screen palette when they differ from
// gfx_game_palette, fading out first when the screen is not black.
void adopt_palette(const uint8_t *pal);
int load_map_file(char *name);   // load_map's body: the map code, or 0 after an error
