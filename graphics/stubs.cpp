// Entry points of the graphics subsystem whose owners have not built them
// yet: fonts and texts, mode 7, scroll planes and the frame composition.
// Each is a placeholder that says so.
#include <cstring>

#include "graphics/graphics.h"
#include "runtime/mox.h"

// Not built yet: no fonts, texts or drawings exist.
void init_texts() {}
void system_font() {}
void init_sin_tables() {}

// Not built yet: there are no scroll or mode-7 planes to stop.
void stop_all_planes() {}

// Not built yet: nothing is painted. The frame shows the background, with
// the palette step, through the display.
void frame_end() {
  if (saltar_volcado) return;
  std::memcpy(copia, copia2, size_t(vga_an) * size_t(vga_al));
  pal_frame_step();
  volcado(copia);
}
