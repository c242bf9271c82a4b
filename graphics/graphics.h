// Graphics: screen buffers and display output, palette and colour tables,
// regions, frame composition, sprites and texts.
//
// SDL is used only by the display output files of this directory.
#pragma once

#include <cstdint>

// ---- screen buffers and display (video) ----
extern uint8_t *copia;    // frame buffer, vga_an x vga_al palette indices
extern uint8_t *copia2;   // background buffer, same size
extern int vga_an;        // screen width in pixels
extern int vga_al;        // screen height in pixels
extern int display_open;  // 1 once svmode has opened the display

void detecta_vesa();      // build the video-mode list
void svmode();            // open the display in the current mode
void rvmode();            // return the display to a window (every exit path)
void volcado(uint8_t *p); // show the frame buffer
void reset_volcado_parcial();  // reset the dirty-span table

// ---- palette and colour tables ----
extern uint8_t paleta[768];     // palette as loaded (6-bit components)
extern uint8_t dac[768];        // palette as shown
extern uint8_t *ghost_block;    // 66048 bytes of transparency tables
extern uint8_t *ghost;          // ghost_block + 512: the 256 x 256 mixing table
extern int cuad[64 * 64];       // (i - j)^2 for components i, j
extern int activar_paleta;      // frames in which the palette is to be sent again
void crea_cuad();               // build cuad
void init_paleta();             // start-up palette state and the opening fade (init step 12)
void init_system_dac();         // copy system_dac into paleta and make it current (init step 18)
int fade_step_pending();        // 1 while the shown level has not reached the target
void fade_out_for_exit();       // set the closing fade (speed 4 toward 64)
void fade_step();               // one step of the palette change
void set_dac();                 // send dac to the display
// Used by the resource loaders (palette adoption and remapping):
extern uint32_t palcrc;         // checksum of paleta
extern int dacout_r, dacout_g, dacout_b;              // fade target level
extern uint8_t find_col;        // answer of the last nearest-colour search
extern int hacer_fade;          // 1: the next nueva_paleta starts a fade in
uint32_t palette_crc(const uint8_t *pal);  // the palette checksum of 768 bytes
void nueva_paleta();            // derive everything from a replaced paleta
void find_color(int r, int g, int b);  // nearest colour among 1..255 (not last_c1) into find_col
// Remap len pixel bytes to the current palette while a forced palette is
// active: through table when given, else through a table built from pal.
void adaptar(uint8_t *pixels, int len, const uint8_t *pal, const uint8_t *table);
void fade_off_now();            // targets 64, speed 8 (fade_off)

// ---- regions ----
struct region_t {
  int32_t x0, x1, y0, y1;  // columns x0..x1-1, rows y0..y1-1
};
extern region_t region[32];  // clipping regions (exported as "region")
void init_regions();         // every region = the whole screen

// ---- fonts, texts, drawings ----
void init_texts();        // clear font slots, texts, drawings, video-mode list
void system_font();       // install the built-in 6x8 font in slot 0
void init_sin_tables();   // sine and cosine tables of mode 7

// ---- frame composition ----
void frame_end();         // restore, paint in depth order, palette step, dump
