// Display output through SDL: the video surface, the start-up splash, the
// frame dump, screenshots, the full-screen toggle, the palette push, window
// scaling and frame capture.
//
// The frame buffer stays gfx_screen_width x gfx_screen_height; the display shows every game pixel
// as a gfx_video_scale x gfx_video_scale_y block (nearest neighbour) at gfx_video_offset_x,
// gfx_video_offset_y. Full screen is the desktop's own size (no change of video
// mode) with the game at the largest whole scale in the middle and the rest
// black.
#include <SDL/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/screenshots.h"
#include "resources/resources.h"
#include "core/core.h"

int gfx_display_open = 0;
uint8_t gfx_fullscreen_on = 0;
int gfx_splash_ms_left = 0;
unsigned gfx_splash_start_ticks = 0;
int gfx_video_scale = 1;
int gfx_video_scale_y = 1;
int gfx_video_offset_x = 0, gfx_video_offset_y = 0;
long gfx_frames_shown = 0;
void (*gfx_set_video_mode)() = nullptr;

SDL_Surface *gfx_video_surface = nullptr;

// The start-up picture: a 320 x 200 BMP (32 bits per pixel, bit fields),
// made by tools/mksplash.
extern "C" const uint8_t splash_picture[];
extern "C" const uint8_t splash_picture_end[];

namespace {

// ---------------------------------------------------------------------------
// Window scale

int desktop_w = 0, desktop_h = 0;  // the desktop size before our first window, 0 unknown

bool setting_on(const char *name) {
  const char *v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

bool dummy_driver() {
  char name[32] = "";
  return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}

// The layout of a window for the current mode: MOX_SCALE when it is a
// number from 1 to 16, else the largest factor whose window fits comfortably
// on the desktop; MOX_ASPECT's 4:3 blocks when the mode is 16:10.
display_layout window_layout() {
  if (dummy_driver()) return {1, 1, 0, 0};
  if (const char *env = std::getenv("MOX_SCALE"); env && !setting_on("MOX_ASPECT")) {
    char *end = nullptr;
    long s = std::strtol(env, &end, 10);
    if (end != env && *end == 0 && s >= 1 && s <= 16) return {int(s), int(s), 0, 0};
  }
  if (desktop_w <= 0 || desktop_h <= 0) return {1, 1, 0, 0};
  display_layout l = fit_display(desktop_w * 9 / 10, desktop_h * 17 / 20, gfx_screen_width, gfx_screen_height,
                                 setting_on("MOX_ASPECT"));
  l.offset_x = l.offset_y = 0;
  return l;
}

// The layout in full screen: the desktop's size, the game in the middle.
display_layout fullscreen_layout() {
  if (desktop_w < gfx_screen_width || desktop_h < gfx_screen_height) return {1, 1, 0, 0};
  return fit_display(desktop_w, desktop_h, gfx_screen_width, gfx_screen_height, setting_on("MOX_ASPECT"));
}

void use_layout(const display_layout &l) {
  gfx_video_scale = l.scale_x;
  gfx_video_scale_y = l.scale_y;
  gfx_video_offset_x = l.offset_x;
  gfx_video_offset_y = l.offset_y;
}

// The palette index nearest black, for the bars around a full-screen game.
uint8_t darkest_colour = 0;
bool bars_to_paint = false;

SDL_Surface *open_surface(int w, int h, Uint32 flags) {
#ifdef __EMSCRIPTEN__
  flags |= SDL_HWPALETTE;  // else the browser's SDL makes the surface 32 bits deep
#endif
  return SDL_SetVideoMode(w, h, 8, flags);
}

SDL_Surface *open_window() {
  display_layout l = window_layout();
  use_layout(l);
  return open_surface(gfx_screen_width * l.scale_x, gfx_screen_height * l.scale_y, 0);
}

// Full screen at the desktop's size, so the video mode stays; when the
// desktop size is unknown, at the window's size.
SDL_Surface *open_fullscreen() {
  display_layout l = fullscreen_layout();
  int w = desktop_w, h = desktop_h;
  if (w < gfx_screen_width || h < gfx_screen_height) {
    l = window_layout();
    w = gfx_screen_width * l.scale_x, h = gfx_screen_height * l.scale_y;
  }
  use_layout(l);
  bars_to_paint = true;
  return open_surface(w, h, SDL_FULLSCREEN);
}

// The layout the current surface holds: the one chosen when it fits the
// surface, else the largest whole factor of the screen that fits it (a
// plug-in may have opened the surface itself).
display_layout surface_layout() {
  if (!gfx_video_surface) return {1, 1, 0, 0};
  if (gfx_video_offset_x >= 0 && gfx_video_offset_y >= 0 && gfx_video_scale >= 1 && gfx_video_scale_y >= 1 &&
      gfx_video_offset_x + gfx_screen_width * gfx_video_scale <= gfx_video_surface->w &&
      gfx_video_offset_y + gfx_screen_height * gfx_video_scale_y <= gfx_video_surface->h)
    return {gfx_video_scale, gfx_video_scale_y, gfx_video_offset_x, gfx_video_offset_y};
  if (gfx_video_surface->w < gfx_screen_width || gfx_video_surface->h < gfx_screen_height) return {1, 1, 0, 0};
  int s = std::max(1, std::min(gfx_video_surface->w / gfx_screen_width, gfx_video_surface->h / gfx_screen_height));
  return {s, s, 0, 0};
}

// Widens one row: every source pixel becomes S copies.
template <int S>
void widen_row(uint8_t *dst, const uint8_t *src, int w) {
  for (int x = 0; x < w; x++)
    for (int k = 0; k < S; k++) dst[x * S + k] = src[x];
}

void widen_row_any(uint8_t *dst, const uint8_t *src, int w, int s) {
  for (int x = 0; x < w; x++) std::memset(dst + x * s, src[x], size_t(s));
}

// Copies w x h pixels to a surface's pixels, each as an s x sy block.
void blit_scaled(uint8_t *dst, int dst_pitch, const uint8_t *src, int src_pitch, int w, int h, int s, int sy) {
  for (int y = 0; y < h; y++) {
    const uint8_t *in = src + size_t(y) * src_pitch;
    uint8_t *out = dst + size_t(y) * sy * dst_pitch;
    switch (s) {
      case 1: std::memcpy(out, in, size_t(w)); continue;
      case 2: widen_row<2>(out, in, w); break;
      case 3: widen_row<3>(out, in, w); break;
      case 4: widen_row<4>(out, in, w); break;
      default: widen_row_any(out, in, w, s); break;
    }
    for (int k = 1; k < sy; k++) std::memcpy(out + k * dst_pitch, out, size_t(w) * s);
  }
}

// Copies the frame (or the w x h part of it that fits) to the surface in
// the layout l; the surface is locked when it must be.
void blit_to_surface(const uint8_t *p, int src_pitch, int w, int h, const display_layout &l) {
  w = std::min(w, (gfx_video_surface->w - l.offset_x) / l.scale_x);
  h = std::min(h, (gfx_video_surface->h - l.offset_y) / l.scale_y);
  uint8_t *pixels = static_cast<uint8_t *>(gfx_video_surface->pixels);
  if (bars_to_paint) {
    for (int y = 0; y < gfx_video_surface->h; y++)
      std::memset(pixels + size_t(y) * gfx_video_surface->pitch, darkest_colour, size_t(gfx_video_surface->w));
    bars_to_paint = false;
  }
  uint8_t *at = pixels + size_t(l.offset_y) * gfx_video_surface->pitch + l.offset_x;
  blit_scaled(at, gfx_video_surface->pitch, p, src_pitch, w, h, l.scale_x, l.scale_y);
}

// The mark of a GIF recording: a red square in the top-right corner of the
// game on the display (the frame buffer and the recording stay clean).
void paint_recording_mark() {
  const display_layout l = surface_layout();
  const uint8_t red = find_color(63, 0, 0);
  const int size = 5 * l.scale_x, right = std::min(gfx_video_surface->w, l.offset_x + gfx_screen_width * l.scale_x) - 2 * l.scale_x;
  const int top = l.offset_y + 2 * l.scale_y;
  for (int y = top; y < std::min(gfx_video_surface->h, top + size); y++)
    for (int x = std::max(0, right - size); x < right; x++)
      static_cast<uint8_t *>(gfx_video_surface->pixels)[size_t(y) * gfx_video_surface->pitch + x] = red;
}

// ---------------------------------------------------------------------------
// Splash

// Shows the start-up picture, scaled with the window, in the colours of the
// surface's palette (each pixel mapped to the nearest one).
void show_splash() {
  SDL_RWops *rw = SDL_RWFromConstMem(splash_picture, int(splash_picture_end - splash_picture));
  SDL_Surface *bmp = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (!bmp) return;
  std::vector<uint8_t> pic(size_t(bmp->w) * size_t(bmp->h));
  if (SDL_MUSTLOCK(bmp)) SDL_LockSurface(bmp);
  const int bpp = bmp->format->BytesPerPixel;
  for (int y = 0; y < bmp->h; y++)
    for (int x = 0; x < bmp->w; x++) {
      const uint8_t *at = static_cast<const uint8_t *>(bmp->pixels) + y * bmp->pitch + x * bpp;
      Uint32 v = 0;
      std::memcpy(&v, at, size_t(std::min(bpp, 4)));
      Uint8 r, g, b;
      SDL_GetRGB(v, bmp->format, &r, &g, &b);
      pic[size_t(y) * bmp->w + x] = Uint8(SDL_MapRGB(gfx_video_surface->format, r, g, b));
    }
  if (SDL_MUSTLOCK(bmp)) SDL_UnlockSurface(bmp);
  if (SDL_MUSTLOCK(gfx_video_surface)) SDL_LockSurface(gfx_video_surface);
  blit_to_surface(pic.data(), bmp->w, bmp->w, bmp->h, surface_layout());
  if (SDL_MUSTLOCK(gfx_video_surface)) SDL_UnlockSurface(gfx_video_surface);
  SDL_FreeSurface(bmp);
  SDL_Flip(gfx_video_surface);
}

// ---------------------------------------------------------------------------
// Frame capture (MOX_CAPTURE=DIR, MOX_CAPTURE_FRAMES=1,10,50)

struct capture_settings {
  bool read = false;
  std::string dir;
  std::set<long> frames;
};

capture_settings &capture() {
  static capture_settings c;
  if (!c.read) {
    c.read = true;
    const char *dir = std::getenv("MOX_CAPTURE");
    const char *list = std::getenv("MOX_CAPTURE_FRAMES");
    if (dir && *dir && list) {
      c.dir = dir;
      for (const char *p = list; *p;) {
        char *end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p) {
          p++;
          continue;
        }
        if (n > 0) c.frames.insert(n);
        p = end;
      }
    }
  }
  return c;
}

// Writes an 8-bit indexed PCX picture of the buffer with the palette as shown.
void write_capture(const uint8_t *buffer, long n) {
  char name[64];
  std::snprintf(name, sizeof name, "/frame%05ld.pcx", n);
  std::string path = capture().dir + name;
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f || save_pcx_image(buffer, gfx_screen_width, gfx_screen_height, f.get(), gfx_shown_palette) != 0) diagnostic("Cannot write %s\n", path.c_str());
}

}  // namespace

int video_capture_frame(long n) { return capture().frames.count(n) ? 1 : 0; }

// ---------------------------------------------------------------------------
// Surface

void open_display() {
  if (!gfx_video_surface && !gfx_display_open) {
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (info) desktop_w = info->current_w, desktop_h = info->current_h;
    const char *no_splash = std::getenv("MOX_NO_SPLASH");
    if (no_splash && std::strcmp(no_splash, "1") == 0) {
      gfx_splash_ms_left = 0;
    } else {
      gfx_splash_ms_left = 5000;
      gfx_splash_start_ticks = SDL_GetTicks();
    }
  }
  diagnostic("setting new video mode %d %d %lx\n", gfx_screen_width, gfx_screen_height, (unsigned long)(uintptr_t)gfx_video_surface);
  SDL_ShowCursor(0);
  // SDL frees the previous screen surface itself when the mode changes.
  if (!gfx_display_open && setting_on("MOX_FULLSCREEN")) gfx_fullscreen_on = 1;
  gfx_video_surface = nullptr;
  if (gfx_fullscreen_on == 1) gfx_video_surface = open_fullscreen();
  if (!gfx_video_surface) gfx_video_surface = open_window();
  if (!gfx_video_surface) {
    int w = gfx_screen_width * gfx_video_scale, h = gfx_screen_height * gfx_video_scale_y;
    diagnostic("Cannot open a %d x %d display: %s\n", w, h, SDL_GetError());
    return;
  }
  gfx_display_open = 1;
  add_shutdown_step(restore_window);
  use_layout(surface_layout());
  diagnostic("Set mode: %d,%d\n", gfx_video_surface->w, gfx_video_surface->h);
  const char *title = std::getenv("MOX_TITLE");
  SDL_WM_SetCaption(title && *title ? title : "MOX2015", "");
  if (gfx_splash_ms_left > 0) show_splash();
}

void restore_window() {
  if (gfx_video_surface && (gfx_video_surface->flags & SDL_FULLSCREEN)) toggle_fullscreen(gfx_video_surface);
}

int toggle_fullscreen(SDL_Surface *surface) {
  if (surface->flags & SDL_FULLSCREEN) {
    gfx_video_surface = open_window();
    if (!gfx_video_surface) return 0;
    gfx_fullscreen_on = 0;
    set_dac();
    return 1;
  }
  gfx_video_surface = open_fullscreen();
  if (gfx_video_surface) {
    gfx_fullscreen_on = 1;
    set_dac();
    return 1;
  }
  gfx_video_surface = open_window();
  set_dac();
  gfx_fullscreen_on = 0;
  return 0;
}

display_layout fit_display(int area_w, int area_h, int game_w, int game_h, bool four_by_three) {
  if (game_w <= 0 || game_h <= 0) return {1, 1, 0, 0};
  // A 16:10 mode at 4:3: each pixel 5 wide and 6 high.
  int unit_x = 1, unit_y = 1;
  if (four_by_three && int64_t(game_w) * 10 == int64_t(game_h) * 16 && game_w * 5 <= area_w &&
      game_h * 6 <= area_h)
    unit_x = 5, unit_y = 6;
  int k = std::max(1, std::min(area_w / (game_w * unit_x), area_h / (game_h * unit_y)));
  k = std::min(k, 16);
  display_layout l{unit_x * k, unit_y * k, 0, 0};
  l.offset_x = std::max(0, (area_w - game_w * l.scale_x) / 2);
  l.offset_y = std::max(0, (area_h - game_h * l.scale_y) / 2);
  return l;
}

namespace {

// The display surface's palette holds these 256 colours.
bool palette_holds(const SDL_Color *colors) {
  const SDL_Palette *p = gfx_video_surface->format ? gfx_video_surface->format->palette : nullptr;
  if (!p || p->ncolors < 256) return false;
  for (int i = 0; i < 256; i++)
    if (p->colors[i].r != colors[i].r || p->colors[i].g != colors[i].g || p->colors[i].b != colors[i].b) return false;
  return true;
}

}  // namespace

void set_dac() {
  if (gfx_splash_ms_left > 0 || !gfx_video_surface) return;
  SDL_Color colors[256];
  int darkest = 0, darkest_sum = 1 << 30;
  for (int i = 0; i < 256; i++) {
    colors[i] = {Uint8(gfx_shown_palette[i * 3] * 4), Uint8(gfx_shown_palette[i * 3 + 1] * 4), Uint8(gfx_shown_palette[i * 3 + 2] * 4), 0};
    int sum = gfx_shown_palette[i * 3] + gfx_shown_palette[i * 3 + 1] + gfx_shown_palette[i * 3 + 2];
    if (sum < darkest_sum) darkest = i, darkest_sum = sum;
  }
  // The bars around a smaller game show the darkest colour.
  if (darkest != darkest_colour && (gfx_video_offset_x > 0 || gfx_video_offset_y > 0)) bars_to_paint = true;
  darkest_colour = uint8_t(darkest);
  // sdl12-compat answers 0 even when the palette took the colours: only a
  // palette that does not hold them is a failure.
  if (SDL_SetPalette(gfx_video_surface, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256) == 0 && !palette_holds(colors))
    diagnostic("Failed to set palette :(\n");
}

// ---------------------------------------------------------------------------
// Frame dump

void copy_to_display(uint8_t *p) {
  if (!gfx_video_surface) {
    diagnostic("setting up screen for first time %d %d\n", gfx_screen_width, gfx_screen_height);
    open_display();
    set_dac();
    if (!gfx_video_surface) return;
  }
  if (SDL_MUSTLOCK(gfx_video_surface) && SDL_LockSurface(gfx_video_surface) != 0) return;  // no pixels to write this frame
  bool locked = SDL_MUSTLOCK(gfx_video_surface);
  blit_to_surface(p, gfx_screen_width, gfx_screen_width, gfx_screen_height, surface_layout());
  if (gfx_gif_recording) paint_recording_mark();
  if (locked) SDL_UnlockSurface(gfx_video_surface);
  // A software surface is shown by one update of the whole screen; a
  // double-buffered one by the flip.
  if (gfx_video_surface->flags & SDL_DOUBLEBUF)
    SDL_Flip(gfx_video_surface);
  else
    SDL_UpdateRect(gfx_video_surface, 0, 0, 0, 0);
}

void snapshot(uint8_t *p) {
  char name[32];
  for (int n = 0; n < 100000; n++) {
    std::snprintf(name, sizeof name, "SNAP%04d.PCX", n);
    FILE *probe = std::fopen(name, "rb");
    if (!probe) break;
    std::fclose(probe);
  }
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(name, "wb"), std::fclose);
  if (!f) return;
  save_pcx_image(p, gfx_screen_width, gfx_screen_height, f.get(), gfx_game_palette);
}

void present_frame(uint8_t *p) {
  copy_to_display(p);
  gfx_frames_shown++;
  if (video_capture_frame(gfx_frames_shown)) write_capture(p, gfx_frames_shown);
  gif_keep_frame(p, vm_mem[gw::fps]);
  clear_dirty_spans();
}

void save_display_bmp(const char *name) {
  if (gfx_video_surface) SDL_SaveBMP(gfx_video_surface, name);
}

void toggle_display_fullscreen() {
  if (gfx_video_surface) toggle_fullscreen(gfx_video_surface);
}
