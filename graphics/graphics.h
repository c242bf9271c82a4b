// Graphics: screen buffers and display output, palette and colour tables,
// regions, frame composition, sprites and texts.
//
// Depends on the core and on resources (it draws the graphics of the store
// and the fonts it loads). SDL is used only by the display output files of
// this directory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- screen buffers, video modes and display (screen.cpp, video_modes.cpp, video.cpp) ----
extern uint8_t *frame_buffer;    // frame buffer, screen_width x screen_height palette indices (exported as "buffer")
extern uint8_t *background_buffer;   // background buffer, same size (exported as "background")
extern int screen_width;        // screen width in pixels (exported as "wide")
extern int screen_height;        // screen height in pixels (exported as "height")
extern int display_open;  // 1 once open_display has opened the display
extern uint8_t fullscreen_on;    // 1 while the display is full screen
extern int splash_ms_left;           // ms the start-up splash still shows, 0 = over
extern unsigned splash_start_ticks;  // tick count when the splash appeared
extern int video_scale;   // the display shows each game pixel as video_scale x video_scale_y pixels
extern int video_scale_y; // (they differ under MOX_ASPECT)
extern int video_offset_x, video_offset_y;  // display position of the game's top-left pixel (bars in full screen)
extern long frames_shown; // frames dumped so far (the frame numbers of MOX_CAPTURE_FRAMES)

// One row of the dirty-span table: start and length of span 0 and span 1.
struct dirty_span_row {
  int16_t s0, l0, s1, l1;
};
constexpr int scan_rows = 2048;
extern dirty_span_row dirty_spans[scan_rows];  // dirty spans of the background restore

struct SDL_Surface;
extern SDL_Surface *video_surface;  // the 8-bit video surface, null until the first mode is opened

// Where a game_w x game_h screen goes in an area: whole-number scales
// (5:6 blocks for a 16:10 mode when four_by_three), centred.
struct display_layout {
  int scale_x, scale_y, offset_x, offset_y;
};
display_layout fit_display(int area_w, int area_h, int game_w, int game_h, bool four_by_three);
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

// ---- PNG screenshots (png_shot.cpp) ----
// An 8-bit indexed PNG file of w x h pixels, each as a scale_x x scale_y
// block, with palette (768 6-bit components); empty on failure.
std::vector<uint8_t> png_image(const uint8_t *pixels, int w, int h, int scale_x, int scale_y, const uint8_t *palette);
std::string pictures_folder();  // MOX_SHOTS, else the user's pictures folder (XDG), else "."
// Write bytes as the next free "mox%04d.EXTENSION" there; its path, or "" on failure.
std::string write_picture(const std::vector<uint8_t> &bytes, const char *extension);
// Write the frame as the next free "mox%04d.png" there, scaled as shown; its path, or "" on failure.
std::string png_snapshot(const uint8_t *frame);

// ---- GIF recordings (gif_recording.cpp) ----
extern int gif_recording;  // 1 while the frames shown are kept for a GIF (a mark shows on the display)
// An animated GIF of w x h frames, each with its palette (768 6-bit components).
std::vector<uint8_t> gif_animation(const std::vector<const uint8_t *> &frames, const std::vector<const uint8_t *> &palettes,
                                   int w, int h, int delay_hundredths);
void gif_keep_frame(const uint8_t *frame, int fps);  // keep a shown frame (the last ten seconds) while recording
// Start recording, or stop and write the frames kept as the next free
// "mox%04d.gif" of the pictures folder; the path written, else "".
std::string gif_start_or_write(int fps);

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
uint8_t find_color(int r, int g, int b);  // nearest colour among 1..255 (not font_colour)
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
// Draw process pid from its locals and keep its box; a process in scroll
// coordinates is seen through scroll plane `scroll_plane`.
void draw_process_sprite(int pid, int scroll_plane);
// Draw graphic (file, graph) centred at (x, y) into buf (an x al), clipped
// to region (0..31) or to the whole buffer; errors 109, 110, 111, 121.
void put_sprite(int file, int graph, int x, int y, int angle, int size, int flags, int region, uint8_t *buf,
                int an, int al);
// A graphic as the rasteriser takes it: pixels, size and centre.
struct sprite_image {
  uint8_t *pixels;
  int w, h, cx, cy;
};
sprite_image image_of(uint8_t *rec);  // the pixels, size and centre of graphic record rec
// Draw centred at (x, y) in the clip rectangle: turned (angle != 0), at its
// own size (size 100) or scaled; sets the drawn box.
void draw_sprite(const uint8_t *pixels, int x, int y, int w, int h, int cx, int cy, int angle, int size, int flags);
void draw_graphic(uint8_t *rec, int x, int y, int angle, int size, int flags);  // draw_sprite of graphic record rec
// The graphic a process shows, or null with the error the game is given
// for it (0 for an unusable direction table).
struct process_graphic_choice {
  uint8_t *rec;
  int error;
  bool by_direction;  // chosen by the direction table: drawn unturned
};
// Without a direction table, the process's (file, graph). With one, the
// entry for *heading in 1/turn of a full turn (normalised in place); bit 0
// of the process's flags follows the entry's mirror sign and, with
// record_choice, the entry's code becomes the process's graph.
process_graphic_choice process_graphic(int pid, int32_t *heading, int32_t turn, bool record_choice);
// Points the rasteriser (frame_buffer, screen_width, screen_height) at
// buffer buf of w x h for the guard's lifetime.
class draw_target {
 public:
  draw_target(uint8_t *buf, int w, int h) {
    frame_buffer = buf, screen_width = w, screen_height = h;
  }
  ~draw_target() { frame_buffer = old_buffer_, screen_width = old_width_, screen_height = old_height_; }
  draw_target(const draw_target &) = delete;
  draw_target &operator=(const draw_target &) = delete;

 private:
  uint8_t *old_buffer_ = frame_buffer;
  int old_width_ = screen_width, old_height_ = screen_height;
};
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
void paint_scroll_plane(int n);      // paint scroll plane n and the processes it shows
// Clear every process's plane_drawn mark and list, in record order, the
// processes plane n of kind coord (1 scroll, 2 mode 7) shows: alive or
// frozen, in that kind's coordinates, the plane in their mask.
const std::vector<int> &plane_processes(int coord, int n);
// Whether a process with this plane mask shows on plane n (mask 0: on every plane).
inline bool plane_shows(int32_t plane_mask, int n) { return plane_mask == 0 || (plane_mask >> n & 1); }
void paint_mode7(int n);         // paint mode-7 plane n

// ---- primitive drawings (drawings.cpp) ----
// One persistent drawing; kind 0 = slot free. Its identifier is 2 x slot + 1.
struct drawing_slot {
  int32_t kind;     // 1 line, 2 box outline, 3 filled box, 4 ellipse outline, 5 filled ellipse
  int32_t colour;   // 0..255
  int32_t opacity;  // 0..15 (15 opaque)
  int32_t region;   // 0..31
  int32_t x0, y0, x1, y1;
};
constexpr int max_drawings = 256;
extern drawing_slot drawings[max_drawings];  // the drawing slots
void clear_drawings();         // free every drawing slot
int drawings_in_use();         // 1 when any drawing slot is in use
void paint_drawings();         // paint the drawings, each clipped to its region
void enter_drawing_rectangles();  // the boxes the drawings covered this frame become dirty rectangles
// The pen: primitives paint the frame buffer within the clip rectangle with
// the colour and opacity (0..15, 15 opaque) set last.
void set_pen(int colour, int opacity);
void pen_pixel(int64_t x, int64_t y);
void pen_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1);    // Bresenham, both ends included
void pen_box(int64_t x, int64_t y, int64_t w, int64_t h);         // outline
void pen_filled_box(int64_t x, int64_t y, int64_t w, int64_t h);  // filled
void pen_ellipse(bool fill, int64_t x0, int64_t y0, int64_t x1, int64_t y1);  // inside the box; nothing above 1024 rows

// ---- collision (collision.cpp) ----
struct sprite_box {
  int64_t x0, y0, x1, y1;  // inclusive
};
// Box of graphic rec as the rasteriser draws it for process pid at its x, y
// (resolution applied) with this angle (its size and mirror bits taken from
// the process): rotated corners, scaled box, or the plain rectangle.
sprite_box box_of_sprite(const uint8_t *rec, int pid, int angle);
// The graphic record process pid shows and the angle it is turned by (0
// when a direction table chose it); null when there is none, the error
// then given to the game with `report`.
uint8_t *graphic_as_drawn(int pid, bool report, int32_t *angle);
void stop_mode7_plane(int n);    // stop mode-7 plane n (0..9) without removing any process
// Mark killed every process in scroll or mode-7 coordinates that no active
// plane of its kind shows.
void kill_invisible();
extern int32_t mode7_sine[4097];    // sine by 1/4096 of a turn, 1.0 = 2^24 (filled by init_sin_tables)
extern int32_t mode7_cosine[4097];  // cosine, likewise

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
int64_t text_width(int slot, const uint8_t *s);  // width of s in loaded font `slot`
// s in loaded font `slot` from (x, y) into the frame buffer, colour 0 transparent, clipped.
void draw_text(int slot, const uint8_t *s, int64_t x, int64_t y);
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
