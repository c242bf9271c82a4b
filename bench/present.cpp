// W5 present: an 8-bit frame buffer shown through SDL 1.2, the run-time's
// present path (copy_to_display, unscaled and scaled) beside a plain SDL row copy
// and flip in the same process, and the transparency-table rebuild for the
// default palette.
//
//   bench_present [frames]      (SDL_VIDEODRIVER chooses dummy or x11)
//
// Every repetition runs every variant once, 7 repetitions; the tables give
// the median wall time per frame with (min-max), and the median of the
// per-repetition ratios to copy-only and to copy+flip.
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "graphics/graphics.h"

namespace {

using clock_type = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void drain() {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
  }
}

struct variant {
  std::string name;
  int scale;                       // surface size factor
  std::function<void(int)> frame;  // one frame, given its number
  std::vector<double> us;          // per repetition, microseconds per frame
};

void bench_size(int w, int h, int frames, const char *driver) {
  gfx_screen_width = w;
  gfx_screen_height = h;
  std::vector<uint8_t> fb(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) fb[size_t(y) * w + x] = uint8_t((3 * x + 5 * y) & 255);
  SDL_Color pal[256], rot[256];
  for (int i = 0; i < 256; i++) pal[i] = {Uint8(i), Uint8(255 - i), Uint8(i * 7), 0};

  SDL_Surface *screen = nullptr;
  auto open = [&](int scale) {
    screen = SDL_SetVideoMode(w * scale, h * scale, 8, SDL_SWSURFACE);
    if (!screen) {
      std::fprintf(stderr, "no %dx%d surface: %s\n", w * scale, h * scale, SDL_GetError());
      std::exit(1);
    }
    SDL_SetColors(screen, pal, 0, 256);
    gfx_video_surface = screen;
  };
  auto plain_copy = [&] {
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    for (int y = 0; y < h; y++)
      std::memcpy(static_cast<uint8_t *>(screen->pixels) + y * screen->pitch, fb.data() + size_t(y) * w, size_t(w));
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  };
  std::vector<variant> vs = {
      {"copy-only", 1, [&](int) { plain_copy(); drain(); }, {}},
      {"flip-only", 1, [&](int) { SDL_Flip(screen); drain(); }, {}},
      {"copy+flip", 1, [&](int) { plain_copy(); SDL_Flip(screen); drain(); }, {}},
      {"setpal+copy+flip", 1,
       [&](int f) {
         for (int i = 0; i < 256; i++) rot[i] = pal[(i + f) & 255];
         SDL_SetColors(screen, rot, 0, 256);
         plain_copy();
         SDL_Flip(screen);
         drain();
       },
       {}},
      {"mox-present", 1, [&](int) { copy_to_display(fb.data()); drain(); }, {}},
      {"mox-present-x2", 2, [&](int) { copy_to_display(fb.data()); drain(); }, {}},
      {"mox-present-x3", 3, [&](int) { copy_to_display(fb.data()); drain(); }, {}},
  };
  for (int rep = 0; rep < 7; rep++)
    for (variant &v : vs) {
      open(v.scale);
      for (int f = 0; f < 10; f++) v.frame(f);  // warm-up
      auto t0 = clock_type::now();
      for (int f = 0; f < frames; f++) {
        fb[size_t(f % h) * w + size_t(f % w)] ^= 1;  // one byte changed per frame
        v.frame(f);
      }
      double us = std::chrono::duration<double, std::micro>(clock_type::now() - t0).count() / frames;
      v.us.push_back(us);
    }
  std::printf("\nW5 present %dx%d, driver %s, %d frames x 7 repetitions (wall time per frame)\n", w, h, driver, frames);
  std::printf("%-18s %12s %20s %10s %10s\n", "variant", "median us", "(min-max)", "x copy", "x c+flip");
  const variant &copy = vs[0], &copy_flip = vs[2];
  for (const variant &v : vs) {
    std::vector<double> r1, r2;
    for (int i = 0; i < 7; i++) r1.push_back(v.us[i] / copy.us[i]), r2.push_back(v.us[i] / copy_flip.us[i]);
    char range[64];
    std::snprintf(range, sizeof range, "(%.1f-%.1f)", *std::min_element(v.us.begin(), v.us.end()),
                  *std::max_element(v.us.begin(), v.us.end()));
    std::printf("%-18s %12.1f %20s %10.2f %10.2f\n", v.name.c_str(), median(v.us), range, median(r1), median(r2));
  }
}

// CPU time of the rebuild (like the other in-process benchmarks: time spent
// descheduled on a shared machine is not counted), wall time beside it.
void bench_ghost() {
  std::vector<uint8_t> block(66048);
  gfx_ghost_tables = block.data();
  gfx_ghost = gfx_ghost_tables + 512;
  build_squared_diff();
  std::memcpy(gfx_game_palette, system_dac.data(), 768);
  constexpr int rebuilds = 50;
  std::vector<double> cpu_ms, wall_ms;
  for (int rep = 0; rep < 7; rep++) {
    const double c0 = cpu_seconds();
    const auto t0 = clock_type::now();
    for (int i = 0; i < rebuilds; i++) {
      init_colour_cube();
      build_ghost_table();
    }
    cpu_ms.push_back((cpu_seconds() - c0) * 1e3 / rebuilds);
    wall_ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count() / rebuilds);
  }
  std::printf("\nTransparency table rebuild (init_colour_cube + build_ghost_table), default palette: median %.3f ms "
              "(%.3f-%.3f) CPU time; wall time %.3f ms\n",
              median(cpu_ms), *std::min_element(cpu_ms.begin(), cpu_ms.end()),
              *std::max_element(cpu_ms.begin(), cpu_ms.end()), median(wall_ms));
}

}  // namespace

int main(int argc, char **argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  char driver[32] = "?";
  SDL_VideoDriverName(driver, sizeof driver);
  bench_size(320, 200, frames, driver);
  bench_size(640, 480, std::max(1, frames / 3), driver);
  bench_ghost();
  SDL_Quit();
  return 0;
}
