// The screen: the frame and background buffers, video modes, the display
// window or full screen the frames are shown on, and the dirty spans of the
// partial background restore (screen.cpp, video_modes.cpp, video.cpp).
#pragma once

#include <cstdint>

extern uint8_t *gfx_frame_buffer;  // frame buffer, gfx_screen_width x gfx_screen_height palette indices (exported as "buffer")
extern uint8_t *gfx_background_buffer;  // background buffer, same size (exported as "background")
extern int gfx_screen_width;    // screen width in pixels (exported as "wide")
extern int gfx_screen_height;    // screen height in pixels (exported as "height")
extern int gfx_display_open;  // 1 once open_display has opened the display
extern uint8_t gfx_fullscreen_on;  // 1 while the display is full screen
extern int gfx_splash_ms_left;       // ms the start-up splash still shows, 0 = over
extern unsigned gfx_splash_start_ticks;  // tick count when the splash appeared
extern int gfx_video_scale;  // the display shows each game pixel as gfx_video_scale x gfx_video_scale_y pixels
extern int gfx_video_scale_y; // (they differ under MOX_ASPECT)
extern int gfx_video_offset_x, gfx_video_offset_y;  // display position of the game's top-left pixel (bars in full screen)
extern long gfx_frames_shown; // frames dumped so far (the frame numbers of MOX_CAPTURE_FRAMES)

// One row of the dirty-span table: start and length of span 0 and span 1.
struct dirty_span_row {
  int16_t s0, l0, s1, l1;
};
constexpr int scan_rows = 2048;  // rows of the dirty-span table (the tallest screen)
extern dirty_span_row gfx_dirty_spans[scan_rows];  // dirty spans of the background restore

struct SDL_Surface;
extern SDL_Surface *gfx_video_surface;  // the 8-bit video surface, null until the first mode is opened

// Where a game_w x game_h screen goes in an area: whole-number scales
// (5:6 blocks for a 16:10 mode when four_by_three), centred.
struct display_layout {
  int scale_x, scale_y, offset_x, offset_y;
};
display_layout fit_display(int area_w, int area_h, int game_w, int game_h, bool four_by_three);
void list_video_modes();     // fill the video-mode list of the memory image
void alloc_screen_buffers();  // (re)allocate gfx_frame_buffer and gfx_background_buffer for gfx_screen_width x gfx_screen_height, zeroed; fatal_error(1) on failure
void open_display();            // open (or reopen) the display in the current mode
void restore_window();            // return a full-screen display to a window (every exit path)
void present_frame(uint8_t *p); // show a finished frame, count it, capture it if asked, clear the spans
void save_display_bmp(const char *name);  // write what the display shows as a BMP file
void toggle_display_fullscreen();         // full screen <-> window, when a display is open
void copy_to_display(uint8_t *p);  // copy a frame to the display surface and show it
void set_dac();           // push gfx_shown_palette to the display
int toggle_fullscreen(SDL_Surface *surface);  // switch between full screen and window; 1 on success
void snapshot(uint8_t *p);    // write the frame as the next free "SNAP%04d.PCX"
void clear_dirty_spans();      // clear the dirty-span table
void mark_dirty(int x, int y, int an, int al);  // enter a dirty rectangle
void restore(uint8_t *frame, const uint8_t *background);  // copy the dirty spans
int video_capture_frame(long n);  // 1 when frame n is one MOX_CAPTURE_FRAMES asks for
// Plug-in hook that replaces open_display in set_mode; null unless a plug-in has it.
extern void (*gfx_set_video_mode)();
