// Display output through SDL: the video surface, the start-up splash, the
// frame dump with its hot keys (screenshot, frame recording, full-screen
// toggle), the palette push, window scaling and frame capture.
//
// The frame buffer stays vga_an x vga_al; the window shows every game pixel
// as video_scale x video_scale pixels (nearest neighbour).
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

#include "graphics/graphics.h"
#include "input/input.h"
#include "resources/resources.h"
#include "runtime/mox.h"

int display_open = 0;
uint8_t fsmode = 0;
int recording = 0;
int framecount = 0;
int video_scale = 1;
long frames_shown = 0;
void (*set_video_mode)() = nullptr;

SDL_Surface *vga = nullptr;

// The start-up picture: a 320 x 200 BMP (32 bits per pixel, bit fields),
// made by tools/mksplash.
extern "C" const uint8_t madewithsplash[];
extern "C" const uint8_t madewithsplash_end[];

namespace {

// ---------------------------------------------------------------------------
// Window scale

int desktop_w = 0, desktop_h = 0;  // the desktop size before our first window, 0 unknown

bool dummy_driver() {
  char name[32] = "";
  return SDL_VideoDriverName(name, sizeof name) && std::strcmp(name, "dummy") == 0;
}

// The factor for the current mode: MOX_SCALE when it is a number from 1 to
// 16, else the largest factor whose window fits comfortably on the desktop.
int choose_scale() {
  if (dummy_driver()) return 1;
  if (const char *env = std::getenv("MOX_SCALE")) {
    char *end = nullptr;
    long s = std::strtol(env, &end, 10);
    if (end != env && *end == 0 && s >= 1 && s <= 16) return int(s);
  }
  if (desktop_w <= 0 || desktop_h <= 0) return 1;
  int s = std::min(desktop_w * 9 / 10 / vga_an, desktop_h * 17 / 20 / vga_al);
  return std::clamp(s, 1, 16);
}

SDL_Surface *open_surface(int w, int h, Uint32 flags) {
  return SDL_SetVideoMode(w, h, 8, flags);
}

// The scale the current surface holds: the largest whole factor of the
// screen that fits it (a plug-in may have opened the surface itself).
int surface_scale() {
  if (!vga || vga->w < vga_an || vga->h < vga_al) return 1;
  return std::max(1, std::min(vga->w / vga_an, vga->h / vga_al));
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

// Copies w x h pixels to a surface's pixels, each as an s x s block.
void blit_scaled(uint8_t *dst, int dst_pitch, const uint8_t *src, int src_pitch, int w, int h, int s) {
  for (int y = 0; y < h; y++) {
    const uint8_t *in = src + size_t(y) * src_pitch;
    uint8_t *out = dst + size_t(y) * s * dst_pitch;
    switch (s) {
      case 1: std::memcpy(out, in, size_t(w)); continue;
      case 2: widen_row<2>(out, in, w); break;
      case 3: widen_row<3>(out, in, w); break;
      case 4: widen_row<4>(out, in, w); break;
      default: widen_row_any(out, in, w, s); break;
    }
    for (int k = 1; k < s; k++) std::memcpy(out + k * dst_pitch, out, size_t(w) * s);
  }
}

// ---------------------------------------------------------------------------
// Splash

// Shows the start-up picture, scaled with the window, in the colours of the
// surface's palette (each pixel mapped to the nearest one).
void madewith() {
  SDL_RWops *rw = SDL_RWFromConstMem(madewithsplash, int(madewithsplash_end - madewithsplash));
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
      pic[size_t(y) * bmp->w + x] = Uint8(SDL_MapRGB(vga->format, r, g, b));
    }
  if (SDL_MUSTLOCK(bmp)) SDL_UnlockSurface(bmp);
  int s = surface_scale();
  int w = std::min(bmp->w, vga->w / s), h = std::min(bmp->h, vga->h / s);
  if (SDL_MUSTLOCK(vga)) SDL_LockSurface(vga);
  blit_scaled(static_cast<uint8_t *>(vga->pixels), vga->pitch, pic.data(), bmp->w, w, h, s);
  if (SDL_MUSTLOCK(vga)) SDL_UnlockSurface(vga);
  SDL_FreeSurface(bmp);
  SDL_Flip(vga);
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
  if (!f || graba_PCX(buffer, vga_an, vga_al, f.get(), dac) != 0) std::printf("Cannot write %s\n", path.c_str());
}

// Pumps events until the key is released (or the user asks to quit).
void wait_key_release(int scan) {
  while (kbdFLAGS[scan] && !alt_x) {
    tecla();
    SDL_Delay(5);
  }
}

}  // namespace

int video_capture_frame(long n) { return capture().frames.count(n) ? 1 : 0; }

// ---------------------------------------------------------------------------
// Surface

void svmode() {
  if (!vga && !display_open) {
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (info) desktop_w = info->current_w, desktop_h = info->current_h;
    const char *no_splash = std::getenv("MOX_NO_SPLASH");
    if (no_splash && std::strcmp(no_splash, "1") == 0) {
      splashtime = 0;
    } else {
      splashtime = 5000;
      oldticks = SDL_GetTicks();
    }
  }
  std::printf("setting new video mode %d %d %lx\n", vga_an, vga_al, (unsigned long)(uintptr_t)vga);
  SDL_ShowCursor(0);
  // SDL frees the previous screen surface itself when the mode changes.
  video_scale = choose_scale();
  int w = vga_an * video_scale, h = vga_al * video_scale;
  vga = nullptr;
  if (fsmode == 1) vga = open_surface(w, h, SDL_FULLSCREEN);
  if (!vga) vga = open_surface(w, h, 0);
  if (!vga) {
    std::printf("Cannot open a %d x %d display: %s\n", w, h, SDL_GetError());
    return;
  }
  display_open = 1;
  video_scale = surface_scale();
  std::printf("Set mode: %d,%d\n", vga->w, vga->h);
  SDL_WM_SetCaption("MOX2015", "");
  mouse_center();
  if (splashtime > 0) madewith();
}

void rvmode() {
  if (vga && (vga->flags & SDL_FULLSCREEN)) SDL_ToggleFS(vga);
}

int SDL_ToggleFS(SDL_Surface *surface) {
  int w = vga_an * video_scale, h = vga_al * video_scale;
  if (surface->flags & SDL_FULLSCREEN) {
    vga = open_surface(w, h, 0);
    if (!vga) return 0;
    fsmode = 0;
    set_dac();
    return 1;
  }
  vga = open_surface(surface->w, surface->h, SDL_FULLSCREEN | SDL_DOUBLEBUF | SDL_HWSURFACE);
  if (vga) {
    fsmode = 1;
    set_dac();
    return 1;
  }
  vga = open_surface(w, h, 0);
  set_dac();
  fsmode = 0;
  return 0;
}

void set_dac() {
  if (splashtime > 0 || !vga) return;
  SDL_Color colors[256];
  for (int i = 0; i < 256; i++)
    colors[i] = {Uint8(dac[i * 3] * 4), Uint8(dac[i * 3 + 1] * 4), Uint8(dac[i * 3 + 2] * 4), 0};
  if (SDL_SetPalette(vga, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256) == 0) std::printf("Failed to set palette :(\n");
}

// ---------------------------------------------------------------------------
// Frame dump

void volcadosdl(uint8_t *p) {
  if (!vga) {
    std::printf("setting up screen for first time %d %d\n", vga_an, vga_al);
    svmode();
    set_dac();
    if (!vga) return;
  }
  int s = surface_scale();
  int w = std::min(vga_an, vga->w / s), h = std::min(vga_al, vga->h / s);
  if (SDL_MUSTLOCK(vga) && SDL_LockSurface(vga) != 0) return;  // no pixels to write this frame
  bool locked = SDL_MUSTLOCK(vga);
  blit_scaled(static_cast<uint8_t *>(vga->pixels), vga->pitch, p, vga_an, w, h, s);
  if (locked) SDL_UnlockSurface(vga);
  // A software surface is shown by one update of the whole screen; a
  // double-buffered one by the flip.
  if (vga->flags & SDL_DOUBLEBUF)
    SDL_Flip(vga);
  else
    SDL_UpdateRect(vga, 0, 0, 0, 0);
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
  graba_PCX(p, vga_an, vga_al, f.get(), nullptr);
}

void volcado(uint8_t *p) {
  int s = mem[gw::shift_state];
  bool ctrl_alt = (s & 12) == 12;
  bool record_step = true;
  if (ctrl_alt) {
    if (kbdFLAGS[11]) recording = 1;
    if (kbdFLAGS[10]) recording = 0, record_step = false;
  }
  if (record_step && recording == 1) {
    framecount++;
    // Below 12 frames per second every frame is saved.
    int period = std::max(1, mem[gw::fps] / 12);
    if (framecount % period == 0 && framecount > 5 && framecount <= 29999 && vga) {
      char name[32];
      std::snprintf(name, sizeof name, "out%05d.bmp", framecount);
      SDL_SaveBMP(vga, name);
    }
    if (framecount > 30000) alt_x = 1;
  }
  if (ctrl_alt && kbdFLAGS[25]) {
    snapshot(p);
    wait_key_release(25);
    s = mem[gw::shift_state];
  }
  if ((s & 8) && kbdFLAGS[28]) {
    if (vga) SDL_ToggleFS(vga);
    wait_key_release(28);
  }
  volcadosdl(p);
  frames_shown++;
  if (video_capture_frame(frames_shown)) write_capture(p, frames_shown);
  init_volcado();
}
