// The whole-frame peers of frames.mxs: the same sprites drawn as a program
// with SDL 1.2 or Allegro 4 draws them, a sprite list over a kept
// background. Each frame moves every sprite (the positions of the shared
// sprite set-up, as the game's processes take them), puts the background
// back where the sprites of the last frame were, draws the list in order,
// copies the changed rectangles (or the whole frame, when that is less to
// copy) of the back buffer to the display surface
// of SDL's dummy video driver and updates them there.
//   bench_frames_peer W2|W3|W4 VARIANT NSPR FRAMES
//     draws the game's frames 1 .. FRAMES + 1 (the first untimed) and prints
//     "cpu_s=<CPU seconds of the FRAMES timed frames> checksum=<FNV-1a of
//     the last frame>"; VARIANT: sdl-colorkey, sdl-colorkey-rle,
//     allegro-draw_sprite, allegro-draw_rle_sprite (W2),
//     allegro-rotate_scaled_sprite (W3), allegro-draw_trans_sprite (W4)
//   bench_frames_peer checksum FILE.pcx
//     prints the checksum of a frame the run-time captured
// Run it from the directory with frames_pos.dat.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "graphics/graphics.h"
#include "graphics/palette.h"

namespace {

constexpr int W = 320, H = 200, N = 65536;

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

uint32_t fnv1a(const uint8_t *p, int w, int h, int pitch) {
  uint32_t s = 2166136261u;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) s = (s ^ p[y * pitch + x]) * 16777619u;
  return s;
}

int checksum_of(const char *file) {
  SDL_Surface *s = IMG_Load(file);
  if (!s || s->format->BitsPerPixel != 8) {
    std::fprintf(stderr, "bench_frames_peer: cannot read %s as an 8-bit picture\n", file);
    return 1;
  }
  std::printf("checksum=%08x\n", fnv1a(static_cast<uint8_t *>(s->pixels), s->w, s->h, s->pitch));
  return 0;
}

// The game's position tables (frames_pos.dat): W2/W4 centres x, y, then the
// W3 centres x, y.
std::vector<int32_t> read_positions() {
  std::vector<int32_t> t(4 * N);
  FILE *f = std::fopen("frames_pos.dat", "rb");
  std::vector<uint8_t> bytes(t.size() * 4);
  if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "bench_frames_peer: no frames_pos.dat here\n");
    std::exit(1);
  }
  std::fclose(f);
  for (size_t i = 0; i < t.size(); i++) t[i] = int32_t(read_le32(&bytes[4 * i]));
  return t;
}

struct sprite {
  int image, x, y;  // top-left corner
  fixed angle;      // W3: Allegro's angle, 256 to the turn, clockwise
};

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "checksum") return checksum_of(argv[2]);
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_frames_peer W2|W3|W4 VARIANT NSPR FRAMES | checksum FILE.pcx\n");
    return 2;
  }
  const std::string w = argv[1], variant = argv[2];
  const int nspr = std::atoi(argv[3]), frames = std::atoi(argv[4]);
  const std::vector<int32_t> pos = read_positions();

  // The images, the background and the 3-3-2 palette of frames.fpg.
  uint8_t images[8][32 * 32];
  for (int k = 0; k < 8; k++)
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        const double dx = x - 15.5, dy = y - 15.5;
        images[k][y * 32 + x] = dx * dx + dy * dy >= 15.1 * 15.1 ? 0 : uint8_t(1 + (7 * x + 13 * y + 29 * k) % 255);
      }
  setenv("SDL_VIDEODRIVER", "dummy", 1);  // always headless, as the game is run
  SDL_Init(SDL_INIT_VIDEO);
  SDL_Surface *display = SDL_SetVideoMode(W, H, 8, SDL_SWSURFACE);
  if (!display) {
    std::fprintf(stderr, "bench_frames_peer: no video mode: %s\n", SDL_GetError());
    return 1;
  }
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(8);
  BITMAP *back = create_bitmap_ex(8, W, H), *bg = create_bitmap_ex(8, W, H), *aspr[8];
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) bg->line[y][x] = uint8_t((3 * x + 5 * y) % 256);
  blit(bg, back, 0, 0, 0, 0, W, H);
  // SDL's surfaces share Allegro's pixels: one back buffer and one
  // background for both libraries.
  SDL_Surface *sback = SDL_CreateRGBSurfaceFrom(back->line[0], W, H, 8, int(back->line[1] - back->line[0]), 0, 0, 0, 0);
  SDL_Surface *sbg = SDL_CreateRGBSurfaceFrom(bg->line[0], W, H, 8, int(bg->line[1] - bg->line[0]), 0, 0, 0, 0);
  SDL_Surface *spr[8];
  RLE_SPRITE *arle[8];
  // One palette on every surface: SDL's blits copy the bytes unchanged.
  SDL_Color colours[256];
  for (int i = 0; i < 256; i++)
    colours[i] = SDL_Color{uint8_t((i >> 5) * 36), uint8_t(((i >> 2) & 7) * 36), uint8_t((i & 3) * 84), 0};
  auto same_palette = [&](SDL_Surface *s) { SDL_SetPalette(s, SDL_LOGPAL | SDL_PHYSPAL, colours, 0, 256); };
  same_palette(display), same_palette(sback), same_palette(sbg);
  for (int k = 0; k < 8; k++) {
    aspr[k] = create_bitmap_ex(8, 32, 32);
    for (int y = 0; y < 32; y++) std::memcpy(aspr[k]->line[y], images[k] + 32 * y, 32);
    arle[k] = get_rle_sprite(aspr[k]);
    spr[k] = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
    for (int y = 0; y < 32; y++) std::memcpy(static_cast<uint8_t *>(spr[k]->pixels) + y * spr[k]->pitch, images[k] + 32 * y, 32);
    same_palette(spr[k]);
    SDL_SetColorKey(spr[k], variant == "sdl-colorkey-rle" ? SDL_SRCCOLORKEY | SDL_RLEACCEL : SDL_SRCCOLORKEY, 0);
  }
  if (w == "W4") {
    // The run-time's 50 % table for this palette, used by Allegro's own
    // translucent drawing, so both draw the same colours.
    for (int i = 0; i < 256; i++) {
      gfx_game_palette[3 * i] = uint8_t((i >> 5) * 9);
      gfx_game_palette[3 * i + 1] = uint8_t(((i >> 2) & 7) * 9);
      gfx_game_palette[3 * i + 2] = uint8_t((i & 3) * 21);
    }
    static std::vector<uint8_t> tables(66048);
    gfx_ghost_tables = tables.data();
    gfx_ghost = gfx_ghost_tables + 512;
    build_squared_diff();
    init_colour_cube();
    build_ghost_table();
    static COLOR_MAP map;
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++) map.data[a][b] = gfx_ghost[a * 256 + b];
    color_map = &map;
  }

  // Frame n of the game (from 1) shows entry (n - 1) * NSPR + k of the
  // tables; W3's sprite k is turned k * 0.869 + n * 0.021 degrees
  // anticlockwise, its centre at the W3 entry.
  const int half = w == "W3" ? 36 : 16, box = 2 * half;
  std::vector<sprite> list(static_cast<size_t>(nspr));
  std::vector<SDL_Rect> last, now, changed;
  auto move = [&](int n) {
    for (int k = 0; k < nspr; k++) {
      const int e = ((n - 1) * nspr + k) & (N - 1);
      const int tab = w == "W3" ? 2 : 0;
      sprite &s = list[size_t(k)];
      s.image = k & 7;
      s.x = pos[size_t(tab * N + e)] - 16;
      s.y = pos[size_t((tab + 1) * N + e)] - 16;
      const int64_t a = (int64_t(k) * 869 + int64_t(n) * 21) % 360000;
      s.angle = fixed((360000 - a) * (int64_t(1) << 24) / 360000);
    }
  };
  auto draw = [&](const sprite &s) {
    if (variant == "allegro-draw_sprite") {
      draw_sprite(back, aspr[s.image], s.x, s.y);
    } else if (variant == "allegro-draw_rle_sprite") {
      draw_rle_sprite(back, arle[s.image], s.x, s.y);
    } else if (variant == "allegro-draw_trans_sprite") {
      draw_trans_sprite(back, aspr[s.image], s.x, s.y);
    } else if (variant == "allegro-rotate_scaled_sprite") {
      rotate_scaled_sprite(back, aspr[s.image], s.x - 8, s.y - 8, s.angle, ftofix(1.5));
    } else {
      SDL_Rect r{int16_t(s.x), int16_t(s.y), 32, 32};
      SDL_BlitSurface(spr[s.image], nullptr, sback, &r);
    }
  };
  const bool known = variant == "sdl-colorkey" || variant == "sdl-colorkey-rle" || variant.rfind("allegro-", 0) == 0;
  if (!known) {
    std::fprintf(stderr, "bench_frames_peer: no variant %s\n", variant.c_str());
    return 2;
  }
  double t0 = 0;
  for (int n = 1; n <= frames + 1; n++) {
    if (n == 2) t0 = cpu_now();
    move(n);
    // The background back where the last sprites were, or wholly when
    // that is less to copy (2000 sprites cover the screen many times).
    if (int64_t(last.size()) * box * box < int64_t(W) * H) {
      for (SDL_Rect r : last) SDL_BlitSurface(sbg, &r, sback, &r);
    } else {
      SDL_BlitSurface(sbg, nullptr, sback, nullptr);
    }
    now.clear();
    for (const sprite &s : list) {
      draw(s);
      const int x0 = s.x + 16 - half, y0 = s.y + 16 - half;
      now.push_back(SDL_Rect{int16_t(x0), int16_t(y0), uint16_t(box), uint16_t(box)});
    }
    changed = last;
    changed.insert(changed.end(), now.begin(), now.end());
    if (n == 1 || int64_t(changed.size()) * box * box >= int64_t(W) * H) changed.assign(1, SDL_Rect{0, 0, W, H});
    for (SDL_Rect r : changed) SDL_BlitSurface(sback, &r, display, &r);
    SDL_UpdateRects(display, int(changed.size()), changed.data());
    last.swap(now);
  }
  const double t = cpu_now() - t0;
  SDL_LockSurface(display);
  std::printf("cpu_s=%.6f checksum=%08x\n", t, fnv1a(static_cast<uint8_t *>(display->pixels), W, H, display->pitch));
  SDL_UnlockSurface(display);
  return 0;
}
