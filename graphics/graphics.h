// Graphics: screen buffers and display output, palette and colour tables,
// regions, frame composition, sprites and texts.
//
// SDL is used only by the display output files of this directory.
#pragma once

#include <array>
#include <cstdint>

// ---- screen buffers, video modes and display (screen.cpp, det_vesa.cpp, video.cpp) ----
extern uint8_t *copia;    // frame buffer, vga_an x vga_al palette indices (exported as "buffer")
extern uint8_t *copia2;   // background buffer, same size (exported as "background")
extern int vga_an;        // screen width in pixels (exported as "wide")
extern int vga_al;        // screen height in pixels (exported as "height")
extern int display_open;  // 1 once svmode has opened the display
extern uint8_t fsmode;    // 1 while the display is full screen
extern int recording;     // 1 while frames are being recorded (Ctrl+Alt+0 / Ctrl+Alt+9)
extern int framecount;    // frames dumped since recording first started
extern int video_scale;   // the window shows each game pixel as scale x scale pixels
extern long frames_shown; // frames dumped so far (the frame numbers of MOX_CAPTURE_FRAMES)

// One row of the dirty-span table: start and length of span 0 and span 1.
struct scan_row {
  int16_t s0, l0, s1, l1;
};
constexpr int scan_rows = 2048;
extern scan_row scan[scan_rows];  // dirty spans of the background restore

struct SDL_Surface;
extern SDL_Surface *vga;  // the 8-bit video surface, null until the first mode is opened

void detectar_vesa();     // fill the video-mode list of the memory image
void alloc_screen_buffers();  // (re)allocate copia and copia2 for vga_an x vga_al, zeroed; exer(1) on failure
void svmode();            // open (or reopen) the display in the current mode
void rvmode();            // return a full-screen display to a window (every exit path)
void volcado(uint8_t *p); // show a finished frame (hot keys, then the copy), clear the spans
void volcadosdl(uint8_t *p);  // copy a frame to the display surface and show it
void set_dac();           // push dac to the display
int SDL_ToggleFS(SDL_Surface *surface);  // switch between full screen and window; 1 on success
void snapshot(uint8_t *p);    // write the frame as the next free "SNAP%04d.PCX"
void init_volcado();      // clear the dirty-span table
void volcado_parcial(int x, int y, int an, int al);  // enter a dirty rectangle
void restore(uint8_t *frame, const uint8_t *background);  // copy the dirty spans
int video_capture_frame(long n);  // 1 when frame n is one MOX_CAPTURE_FRAMES asks for
// Plug-in hook that replaces svmode in set_mode; null unless a plug-in has it.
extern void (*set_video_mode)();
// Stops every scroll and mode-7 plane (set_mode step 6).
void stop_all_planes();

// ---- palette and colour tables (palette.cpp) ----
extern uint8_t paleta[768];     // palette as loaded, 6-bit components (exported as "palette")
extern uint8_t dac[768];        // palette as shown (exported as "active_palette")
extern const std::array<uint8_t, 768> system_dac;  // the default palette: 16 ramps of 16 colours
extern uint32_t palcrc;         // checksum of paleta
extern int now_dacout_r, now_dacout_g, now_dacout_b;  // current fade level (0 normal, 64 black, -64 white)
extern int dacout_r, dacout_g, dacout_b;              // fade target level
extern int dacout_speed;        // fade step per frame
extern uint8_t *ghost_block;    // 66048 bytes of transparency tables
extern uint8_t *ghost;          // ghost_block + 512: the 256 x 256 mixing table (exported by address)
extern int cuad[64 * 64];       // (i - j)^2 for components i, j
extern int activar_paleta;      // frames in which the palette is to be sent again
extern uint8_t find_col;        // answer of the last nearest-colour search
extern uint8_t last_c1;         // colour of the system font's pixels, never a find_color answer
extern int hacer_fade;          // 1: the next nueva_paleta starts a fade in
extern uint8_t *system_font_pixels;  // the 12288 pixel bytes of font slot 0, null until installed
// Plug-in hooks of palette changes; null unless a plug-in has them.
extern void (*process_palette)();
extern void (*process_active_palette)();

uint32_t palette_crc(const uint8_t *pal);  // the palette checksum of 768 bytes
void crea_cuad();               // build cuad
void init_paleta();             // start-up: clear paleta and dac, level 64 toward 0 at speed 8, push (init step 12)
void init_system_dac();         // copy system_dac into paleta and make it current (init step 18)
void nueva_paleta();            // derive everything from a replaced paleta
void set_paleta();              // advance the fade one step and rebuild dac
int fade_step_pending();        // 1 while the shown level has not reached the target
void fade_out_for_exit();       // set the closing fade (speed 4 toward 64)
void fade_to_black_now();       // fade to black at speed 8, pushing each step, without frames
void pal_frame_step();          // the palette step of a composed frame (fade, set_palette, fading)
void find_color(int r, int g, int b);  // nearest colour among 1..255 (not last_c1) into find_col
void init_ghost();              // sort the palette into the colour cube
void crear_ghost();             // rebuild the transparency table from the cube
// Remap len pixel bytes to the current palette while a forced palette is
// active: through table when given, else through a table built from pal.
void adaptar(uint8_t *pixels, int len, const uint8_t *pal, const uint8_t *table);
void fade_on_now();             // targets 0, speed 8, fading = 1 when short of them (fade_on)
void fade_off_now();            // targets 64, speed 8 (fade_off)

// ---- regions (region.cpp) ----
struct region_t {
  int32_t x0, x1, y0, y1;  // columns x0..x1-1, rows y0..y1-1
};
extern region_t region[32];  // clipping regions (exported as "region")
void init_regions();         // every region = the whole screen

// ---- sprites (sprite.cpp, sprite_extent.cpp) ----
extern int clipx0, clipy0, clipx1, clipy1;  // clip rectangle of the next drawing (x1, y1 exclusive)
extern int x0s, y0s, x1s, y1s;              // box of the sprite drawn last, before clipping (inclusive)
extern int32_t p[8];                        // corners A, B, C, D (x, y) left by sp_size
// Plug-in hook that replaces the drawing of a process's sprite:
// (pixels, x, y, width, height, cx, cy, angle, size, flags).
using putsprite_hook = void (*)(uint8_t *, int, int, int, int, int, int, int, int, int);
extern putsprite_hook putsprite;
void pinta_sprite();         // draw process ide from its locals and store its box
void save_region();          // store the clipped drawn box in process ide
// Draw graphic (file, graph) centred at (x, y) into buf (an x al), clipped
// to region (0..31) or to the whole buffer; errors 109, 110, 111, 121.
void put_sprite(int file, int graph, int x, int y, int angle, int size, int flags, int region, uint8_t *buf,
                int an, int al);
void sp_normal(const uint8_t *pixels, int x, int y, int w, int h, int flags);   // wholly inside the clip
void sp_cortado(const uint8_t *pixels, int x, int y, int w, int h, int flags);  // partly inside
void sp_escalado(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int size, int flags);
void sp_rotado(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags);
// Box of a rotated sprite: x, y in = position, w, h in = graphic size; out =
// smallest x, y and largest x, y of the corners; p = the corners.
void sp_size(int *x, int *y, int *w, int *h, int cx, int cy, int angle, int size, int flags);
void sp_size_scaled(int *x, int *y, int *w, int *h, int cx, int cy, int size, int flags);  // unrotated
void sp_rotado_p(const uint8_t *pixels, int w, int h, int flags);  // fill the polygon in p, opaque, uncut spans
// Centre of graphic record rec (control point 0, else the middle).
void sp_centre(const uint8_t *rec, int *cx, int *cy);

// ---- scroll and mode-7 planes, drawings ----
// Not built yet: the composer's call points. The run-time record of a plane
// as the composer reads it; the painters below do nothing until the planes
// exist (graphics/stubs.cpp).
struct plane_rt {
  int on;       // 0 inactive; scroll: 1 one map, 2 two maps
  int painted;  // taken by this frame's composition
  int win_x, win_y, win_width, win_height;  // window on the screen
  int pos0_x, pos0_y;  // map position of the window's top-left corner
};
extern plane_rt iscroll[10];  // scroll planes
extern plane_rt im7[10];      // mode-7 planes
extern int snum;              // current scroll plane
void scroll_simple();         // paint scroll plane snum (one map)
void scroll_parallax();       // paint scroll plane snum (two maps)
void pinta_m7(int n);         // paint mode-7 plane n
int drawings_in_use();        // 1 when any drawing slot is in use
void pinta_drawings();        // paint the drawings

// ---- fonts and texts (text.cpp, font_06x08.cpp) ----
extern const uint8_t _06x08[1536];  // the system font, 1 bit per pixel, 6 x 8 per character
struct font_info {
  int32_t ancho;      // average width
  int32_t espacio;    // blank width
  int32_t reserved;
  int32_t alto;       // text height
  uint32_t crc_own;   // checksum of the font's own palette
  uint32_t crc_pix;   // checksum of the palette the pixels are mapped to
  int32_t len;        // file length
  char name[80];      // file name, "" when too long
};
constexpr int max_fonts = 32;
constexpr int max_textos = 257;   // slot 0 unused, 1..255 the game's, 256 the demo notice
extern uint8_t *fonts[max_fonts];  // FNT images by slot; slot 0 the system font
extern font_info f_i[max_fonts];
struct text_slot {
  int32_t kind;     // 0 string, 1 integer variable
  uint8_t *font;    // font image, null = slot free
  int32_t x, y;
  int32_t word;     // word index of the string or the variable
  int32_t code;     // alignment 0..8
  int32_t px, py, pw, ph;  // box painted last (pw 0: not painted this frame)
};
extern text_slot texto[max_textos];
extern uint8_t *fnt;               // character table of the font being painted
// Plug-in hook called with (image, length) after a font file is read.
extern void (*process_fnt)(uint8_t *image, int len);
void init_texts();        // clear font slots, texts, drawings, video-mode list
void system_font();       // install the built-in 6x8 font in slot 0
void pinta_textos(int first);  // paint text slots first..255, or slot 256 alone
void checkpal_font(int slot);  // bring a loaded font's pixels in line with the palette
void text_out(const char *s, int x, int y);  // system-font text at (x, y), clipped to the screen
void init_sin_tables();   // sine and cosine tables of mode 7

// ---- frame composition (compose.cpp) ----
extern int dll_loaded;    // the hooks were looked up (first frame_end)
// Plug-in hooks of the frame; null unless a plug-in has them.
extern void (*background_to_buffer)(), (*pre_process_buffer)(), (*post_process_buffer)();
extern void (*post_process_scroll)(), (*post_process_m7)(), (*process_sound)();
void frame_end();         // restore, paint in depth order, palette step, dump
