// Display, palette, regions, texts and composition state, with the entry
// points the frame driver calls. The display and composition routines here
// are placeholders that draw and show nothing until those subsystems are
// built; each says so.
#include <cstring>

#include "graphics/graphics.h"
#include "runtime/mox.h"

uint8_t *copia = nullptr;
uint8_t *copia2 = nullptr;
int vga_an = 320;
int vga_al = 200;
int display_open = 0;
uint8_t paleta[768];
uint8_t dac[768];
uint8_t *ghost_block = nullptr;
uint8_t *ghost = nullptr;
int cuad[64 * 64];
int activar_paleta = 0;
region_t region[32];

void crea_cuad() {
  for (int i = 0; i < 64; i++)
    for (int j = 0; j < 64; j++) cuad[i * 64 + j] = (i - j) * (i - j);
}

void init_regions() {
  for (auto &r : region) r = {0, vga_an, 0, vga_al};
}

// Not built yet: no display is opened, nothing is shown.
void detecta_vesa() {}
void svmode() {}
void rvmode() {}
void volcado(uint8_t *) {}
void reset_volcado_parcial() {}

// Not built yet: palette state is cleared, no fade runs.
void init_paleta() {
  std::memset(paleta, 0, sizeof paleta);
  std::memset(dac, 0, sizeof dac);
}
void init_system_dac() {}
int fade_step_pending() { return 0; }
void fade_out_for_exit() {}
void fade_step() {}
void set_dac() {}

// Not built yet: no fonts, texts or drawings exist.
void init_texts() {}
void system_font() {}
void init_sin_tables() {}

// Not built yet: nothing is composed or shown.
void frame_end() {}
