// Graphics: screen buffers and display output, palette and colour tables,
// regions, frame composition, sprites and texts.
//
// Depends on the core and on resources (it draws the graphics of the store
// and the fonts it loads). SDL is used only by the display output files of
// this directory.
#pragma once

#include <array>
#include <cstdint>

// ---- screen buffers, video modes and display (screen.cpp, video_modes.cpp, video.cpp) ----
extern uint8_t *frame_buffer;    // frame buffer, screen_width x screen_height palette indices (exported as "buffer")
extern uint8_t *background_buffer;   // background buffer, same size (exported as "background")
extern int screen_width;        // screen width in pixels (exported as "wide")
extern int screen_height;        // screen height in pixels (exported as "height")
extern int display_open;  // 1 once open_display has opened the display
extern uint8_t fullscreen_on;    // 1 while the display is full screen
extern int splash_ms_left;           // ms the start-up splash still shows, 0 = over
extern unsigned splash_start_ticks;  // tick count when the splash appeared
extern int video_scale;   // the window shows each game pixel as scale x scale pixels
extern long frames_shown; // frames dumped so far (the frame numbers of MOX_CAPTURE_FRAMES)

// One row of the dirty-span table: start and length of span 0 and span 1.
struct dirty_span_row {
  int16_t s0, l0, s1, l1;
};
constexpr int scan_rows = 2048;
extern dirty_span_row dirty_spans[scan_rows];  // dirty spans of the background restore

struct SDL_Surface;
extern SDL_Surface *video_surface;  // the 8-bit video surface, null until the first mode is opened

void list_video_modes();     // fill the video-mode list of the memory image
void alloc_screen_buffers();  // (re)allocate frame_buffer and background_buffer for screen_width x screen_height, zeroed; fatal_error(1) on failure
void open_display();            // open (or reopen) the display in the current mode
void restore_window();            // return a full-screen display to a window (every exit path)
void present_frame(uint8_t *p); // show a finished frame, count it, capture it if asked, clear the spans
void save_display_bmp(const char *name);  // write what the display shows as a BMP file
void toggle_display_fullscreen();         // full screen <-> window, when a display is open
void copy_to_display(uint8_t *p);  // copy a frame to the display surface and show it
void set_dac();           // push shown_palette to the display
int toggle_fullscreen(SDL_Surface *surface);  // switch between full screen and window; 1 on success
void snapshot(uint8_t *p);    // write the frame as the next free "SNAP%04d.PCX"
void clear_dirty_spans();      // clear the dirty-span table
void mark_dirty(int x, int y, int an, int al);  // enter a dirty rectangle
void restore(uint8_t *frame, const uint8_t *background);  // copy the dirty spans
int video_capture_frame(long n);  // 1 when frame n is one MOX_CAPTURE_FRAMES asks for
// Plug-in hook that replaces open_display in set_mode; null unless a plug-in has it.
extern void (*set_video_mode)();
// Stops every scroll and mode-7 plane (set_mode step 6).
void stop_all_planes();

// ---- palette and colour tables (palette.cpp) ----
extern uint8_t game_palette[768];     // palette as loaded, 6-bit components (exported as "palette")
extern uint8_t shown_palette[768];        // palette as shown (exported as "active_palette")
extern const std::array<uint8_t, 768> system_dac;  // the default palette: 16 ramps of 16 colours
extern uint32_t palette_checksum;         // checksum of game_palette
extern int fade_level_r, fade_level_g, fade_level_b;  // current fade level (0 normal, 64 black, -64 white)
extern int fade_target_r, fade_target_g, fade_target_b;              // fade target level
extern int fade_speed;        // fade step per frame
extern uint8_t *ghost_tables;    // 66048 bytes of transparency tables
extern uint8_t *ghost;          // ghost_tables + 512: the 256 x 256 mixing table (exported by address)
extern int squared_diff[64 * 64];       // (i - j)^2 for components i, j
extern int palette_resend;      // frames in which the palette is to be sent again
extern uint8_t found_colour;        // answer of the last nearest-colour search
extern uint8_t font_colour;         // colour of the system font's pixels, never a find_color answer
extern int fade_on_new_palette;          // 1: the next palette_changed starts a fade in
extern uint8_t *system_font_pixels;  // the 12288 pixel bytes of font slot 0, null until installed
// Plug-in hooks of palette changes; null unless a plug-in has them.
extern void (*process_palette)();
extern void (*process_active_palette)();

uint32_t palette_crc(const uint8_t *pal);  // the palette checksum of 768 bytes
void build_squared_diff();               // build squared_diff
void init_palette();             // start-up: clear game_palette and shown_palette, level 64 toward 0 at speed 8, push (init step 12)
void init_default_palette();         // copy system_dac into game_palette and make it current (init step 18)
void palette_changed();            // derive everything from a replaced game_palette
void fade_step();              // advance the fade one step and rebuild shown_palette
int fade_step_pending();        // 1 while the shown level has not reached the target
void fade_out_for_exit();       // set the closing fade (speed 4 toward 64)
void fade_to_black_now();       // fade to black at speed 8, pushing each step, without frames
void pal_frame_step();          // the palette step of a composed frame (fade, set_palette, fading)
void find_color(int r, int g, int b);  // nearest colour among 1..255 (not font_colour) into found_colour
void init_colour_cube();              // sort the palette into the colour cube
void build_ghost_table();             // rebuild the transparency table from the cube
// Remap len pixel bytes to the current palette while a forced palette is
// active: through table when given, else through a table built from pal.
void remap_pixels(uint8_t *pixels, int len, const uint8_t *pal, const uint8_t *table);
void fade_on_now();             // targets 0, speed 8, fading = 1 when short of them (fade_on)
void fade_off_now();            // targets 64, speed 8 (fade_off)

// ---- image files (image_files.cpp) ----
extern int forced_palette;       // 1 while a forced palette is active (force_pal)
extern int palette_loaded;       // 1 once a file has given the palette
// Make the 768 6-bit bytes `pal` the screen palette when they differ from
// game_palette, fading out first when the screen is not black.
void adopt_palette(const uint8_t *pal);
int load_map_file(char *name);   // load_map's body: the map code, or 0 after an error

// ---- regions (region.cpp) ----
struct region_t {
  int32_t x0, x1, y0, y1;  // columns x0..x1-1, rows y0..y1-1
};
extern region_t region[32];  // clipping regions (exported as "region")
void init_regions();         // every region = the whole screen

// ---- sprites (sprite.cpp, sprite_rotated.cpp) ----
extern int clipx0, clipy0, clipx1, clipy1;  // clip rectangle of the next drawing (x1, y1 exclusive)
extern int drawn_x0, drawn_y0, drawn_x1, drawn_y1;              // box of the sprite drawn last, before clipping (inclusive)
extern int32_t sprite_corners[8];                       // corners A, B, C, D (x, y) left by rotated_box
// Plug-in hook that replaces the drawing of a process's sprite:
// (pixels, x, y, width, height, cx, cy, angle, size, flags).
using putsprite_hook = void (*)(uint8_t *, int, int, int, int, int, int, int, int, int);
extern putsprite_hook sprite_draw_hook;
void draw_process_sprite();         // draw process scheduled_id from its locals and store its box
void store_drawn_box();          // store the clipped drawn box in process scheduled_id
// Draw graphic (file, graph) centred at (x, y) into buf (an x al), clipped
// to region (0..31) or to the whole buffer; errors 109, 110, 111, 121.
void put_sprite(int file, int graph, int x, int y, int angle, int size, int flags, int region, uint8_t *buf,
                int an, int al);
void sprite_plain(const uint8_t *pixels, int x, int y, int w, int h, int flags);   // wholly inside the clip
void sprite_clipped(const uint8_t *pixels, int x, int y, int w, int h, int flags);  // partly inside
void sprite_scaled(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int size, int flags);
void sprite_rotated(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags);
// Box of a rotated sprite: x, y in = position, w, h in = graphic size; out =
// smallest x, y and largest x, y of the corners; p = the corners.
void rotated_box(int *x, int *y, int *w, int *h, int cx, int cy, int angle, int size, int flags);
void scaled_box(int *x, int *y, int *w, int *h, int cx, int cy, int size, int flags);  // unrotated
void fill_sprite_polygon(const uint8_t *pixels, int w, int h, int flags);  // fill the polygon in p, opaque, uncut spans
// Centre of graphic record rec (control point 0, else the middle).
void sprite_centre(const uint8_t *rec, int *cx, int *cy);

// ---- scroll planes (scroll.cpp) and mode-7 planes (mode7.cpp), drawings ----
// The run-time record of a plane as the composer, the sprite code and the
// collision tests read it: whether it is on, its window on the screen and
// where its maps are.
struct plane_rt {
  int on;       // 0 inactive; scroll: 1 one map, 2 two maps; mode 7: 1
  int painted;  // taken by this frame's composition
  int win_x, win_y, win_width, win_height;  // window on the screen
  int pos0_x, pos0_y;  // scroll: map position of the window's top-left corner (foreground map)
  int pos1_x, pos1_y;  // scroll: the same for the background map of a two-map plane
};
extern plane_rt scroll_planes[10];  // scroll planes
extern plane_rt mode7_planes[10];      // mode-7 planes
extern int current_scroll;              // current scroll plane
void paint_scroll_one_map();         // paint scroll plane current_scroll (one map)
void paint_scroll_two_maps();       // paint scroll plane current_scroll (two maps)
void paint_mode7(int n);         // paint mode-7 plane n
void stop_mode7_plane(int n);    // stop mode-7 plane n (0..9) without removing any process
// Mark killed every process in scroll or mode-7 coordinates that no active
// plane of its kind shows.
void kill_invisible();
extern int32_t mode7_sine[4097];    // sine by 1/4096 of a turn, 1.0 = 2^24 (filled by init_sin_tables)
extern int32_t mode7_cosine[4097];  // cosine, likewise
int drawings_in_use();        // 1 when any drawing slot is in use
void paint_drawings();        // paint the drawings

// ---- fonts and texts (text.cpp, font_06x08.cpp) ----
extern const uint8_t system_font_bits[1536];  // the system font, 1 bit per pixel, 6 x 8 per character
struct font_info {
  int32_t avg_width;      // average width
  int32_t blank_width;    // blank width
  int32_t reserved;
  int32_t line_height;       // text height
  uint32_t crc_own;   // checksum of the font's own palette
  uint32_t crc_pix;   // checksum of the palette the pixels are mapped to
  int32_t len;        // file length
  char name[80];      // file name, "" when too long
};
constexpr int max_fonts = 32;
constexpr int max_text_slots = 257;   // slot 0 unused, 1..255 the game's, 256 the demo_notice notice
extern uint8_t *fonts[max_fonts];  // FNT images by slot; slot 0 the system font
extern font_info font_infos[max_fonts];
struct text_slot {
  int32_t kind;     // 0 string, 1 integer variable
  uint8_t *font;    // font image, null = slot free
  int32_t x, y;
  int32_t word;     // word index of the string or the variable
  int32_t code;     // alignment 0..8
  int32_t px, py, pw, ph;  // box painted last (pw 0: not painted this frame)
};
extern text_slot text_slots[max_text_slots];
extern uint8_t *painting_font;               // character table of the font being painted
// Plug-in hook called with (image, length) after a font file is read.
extern void (*process_fnt)(uint8_t *image, int len);
void init_texts();        // clear font slots, texts, drawings, video-mode list
void system_font();       // install the built-in 6x8 font in slot 0
void paint_text_slots(int first);  // paint text slots first..255, or slot 256 alone
void checkpal_font(int slot);  // bring a loaded font's pixels in line with the palette
void text_out(const char *s, int x, int y);  // system-font text at (x, y), clipped to the screen
void init_sin_tables();   // fill mode7_sine and mode7_cosine

// ---- frame composition (compose.cpp) ----
// Plug-in hooks of the frame; null unless a plug-in has them.
extern void (*background_to_buffer)(), (*pre_process_buffer)(), (*post_process_buffer)();
extern void (*post_process_scroll)(), (*post_process_m7)();
// Restore the background (restore_mode 0: the dirty spans, else the whole
// screen), paint everything in depth order, then the palette step.
void compose_frame(int restore_mode);
// Brings the mouse block up to date just before the pointer is drawn; set by
// the engine to the input's mouse reader.
extern void (*refresh_pointer)();
void enter_dirty_rectangles();  // the boxes drawn this frame become next frame's dirty spans
