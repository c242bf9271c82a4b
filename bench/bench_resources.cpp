// Loading resources against reading the same bytes with one plain read:
// a 999-graphic FPG through load_fpg and a 1024 x 1024 PCX through load_map.
// Reports the median CPU and wall time of 7 interleaved runs (each the mean
// of 20 loads) and the heap a loaded resource keeps; checks that FPG
// graphics are used in place inside the file image.
// Then PCX decoding from memory against SDL_image's PCX loader on the same
// files (a 1024 x 1024 photo-like picture, a 320 x 200 game screen), both
// to an 8-bit buffer, with a check that both give the same pixels.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "bench/bench_timing.h"
#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "resources/formats.h"
#include "tests/scratch_image.h"
#include "tools/lib/resimage.h"

namespace {

scratch_image *image;   // built-in calls and the file names
int fpg_name, pcx_name;  // word indices of the names

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double wall_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

volatile uint8_t sink;

// The limit: one open, one read of the whole file, one release.
void plain_read(const char *path) {
  FILE *f = std::fopen(path, "rb");
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  auto *buf = static_cast<uint8_t *>(std::malloc(size_t(n)));
  if (std::fread(buf, 1, size_t(n), f) != size_t(n)) std::abort();
  std::fclose(f);
  sink = buf[n / 2];
  std::free(buf);
}

size_t heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
size_t held_fpg = 0, held_pcx = 0;  // heap bytes a loaded resource keeps

void fpg_load() {
  size_t before = heap_in_use();
  int slot = image->call(builtin_load_fpg, {fpg_name});
  held_fpg = heap_in_use() - before;
  image->call(builtin_unload_fpg, {slot});
}
void pcx_load() {
  size_t before = heap_in_use();
  int code = image->call(builtin_load_map, {pcx_name});
  held_pcx = heap_in_use() - before;
  image->call(builtin_unload_map, {code});
}

struct timing {
  std::vector<double> cpu, wall;
};
// ---- PCX decoding against SDL_image ----

// A 1024 x 1024 photo-like picture: smooth shading with a little noise, so
// most runs are one or two pixels long.
res::image photo_picture() {
  res::image img;
  img.w = img.h = 1024;
  img.pixels.resize(1024 * 1024);
  uint32_t x = 2463534242u;
  for (int y = 0; y < 1024; y++)
    for (int c = 0; c < 1024; c++) {
      int wave = (c * c / 2048 + y * 3 / 4 + (c ^ y) / 64) & 511;
      int shade = wave < 256 ? wave : 511 - wave;  // a triangle wave: no jumps
      int noise = int(xorshift(x) % 4) - 1;
      img.pixels[size_t(y) * 1024 + size_t(c)] = uint8_t(std::clamp(shade + noise, 0, 255));
    }
  return img;
}

// A 320 x 200 game screen: a sky of one colour per line, a floor of 16 x 16
// tiles with borders, and 24 detailed 24 x 24 sprites over them.
res::image game_screen() {
  res::image img;
  img.w = 320, img.h = 200;
  img.pixels.resize(320 * 200);
  uint32_t x = 2463534242u;
  for (int y = 0; y < 200; y++)
    for (int c = 0; c < 320; c++) {
      uint8_t v;
      if (y < 80) v = uint8_t(200 + y / 8);
      else if (c % 16 == 0 || y % 16 == 0) v = 17;
      else v = uint8_t(32 + ((c / 16) * 7 + (y / 16) * 3) % 5 * 8);
      img.pixels[size_t(y) * 320 + size_t(c)] = v;
    }
  for (int k = 0; k < 24; k++) {
    int left = int(xorshift(x) % (320 - 24)), top = int(xorshift(x) % (200 - 24));
    for (int y = 0; y < 24; y++)
      for (int c = 0; c < 24; c++)
        if ((c - 12) * (c - 12) + (y - 12) * (y - 12) < 120)
          img.pixels[size_t(top + y) * 320 + size_t(left + c)] = uint8_t(64 + xorshift(x) % 32);
  }
  return img;
}

// The run-time's decoder from memory: header test, a pixel buffer, the
// pixels and the palette (copied to `keep` when given). decode_pcx turns the
// file's palette to 6 bits in place; later passes see a different palette,
// which costs the same.
void decode_ours(std::vector<uint8_t> &file, std::vector<uint8_t> *keep) {
  if (!is_pcx(file.data(), file.size())) std::abort();
  fmt::pcx_info p = fmt::pcx_parse(file.data());
  auto *dest = static_cast<uint8_t *>(std::malloc(size_t(p.w) * size_t(p.h)));
  decode_pcx(file.data(), file.size(), dest);
  if (keep) keep->assign(dest, dest + size_t(p.w) * size_t(p.h));
  sink = dest[0];
  std::free(dest);
}

// SDL_image from memory: an 8-bit surface with its palette.
void decode_sdl_image(const std::vector<uint8_t> &file, std::vector<uint8_t> *keep) {
  SDL_RWops *rw = SDL_RWFromConstMem(file.data(), int(file.size()));
  SDL_Surface *s = IMG_LoadPCX_RW(rw);
  SDL_RWclose(rw);
  if (!s || s->format->BitsPerPixel != 8) std::abort();
  if (keep) {
    keep->resize(size_t(s->w) * size_t(s->h));
    for (int y = 0; y < s->h; y++)
      std::memcpy(&(*keep)[size_t(y) * size_t(s->w)], static_cast<uint8_t *>(s->pixels) + y * s->pitch, size_t(s->w));
  }
  sink = static_cast<uint8_t *>(s->pixels)[0];
  SDL_FreeSurface(s);
}

// Both decoders on one picture: CPU time per decode, medians of 7
// interleaved runs and the median of the per-run ratios.
void compare_pcx(const char *name, const res::image &img, const res::palette &pal) {
  std::vector<uint8_t> file = res::write_pcx(img, pal), ours, theirs;
  decode_ours(file, &ours);
  decode_sdl_image(file, &theirs);
  const bool same = ours == img.pixels && theirs == img.pixels;
  const int passes = std::max(3, int(40000000 / file.size()));  // about 40 MB of coded data per run
  std::vector<double> t_ours, t_sdl, ratio;
  for (int r = 0; r < 7; r++) {
    double c0 = cpu_seconds();
    for (int i = 0; i < passes; i++) decode_ours(file, nullptr);
    double c1 = cpu_seconds();
    for (int i = 0; i < passes; i++) decode_sdl_image(file, nullptr);
    double c2 = cpu_seconds();
    t_ours.push_back((c1 - c0) / passes * 1e3);
    t_sdl.push_back((c2 - c1) / passes * 1e3);
    ratio.push_back((c1 - c0) / (c2 - c1));
  }
  std::printf("pcx-decode %-12s %5dx%-5d %8zu bytes  mox %8.3f ms  sdl_image %8.3f ms  ratio %.2f (min %.2f max %.2f)  "
              "same pixels: %s\n",
              name, img.w, img.h, file.size(), median(t_ours), median(t_sdl), median(ratio),
              *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()),
              same ? "yes" : "NO");
}

}  // namespace

int main() {
  char dir[] = "/tmp/moxbenchXXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
  // 999 graphics of 32 x 32 (1 MiB of pixels) and a 1024 x 1024 PCX of
  // stripes and noise (runs of every length).
  res::collection c;
  for (int i = 0; i < 256; i++) c.pal[3 * size_t(i)] = uint8_t(i % 64);
  for (int code = 1; code <= 999; code++) {
    res::image img;
    img.code = code, img.w = 32, img.h = 32;
    img.points = {{16, 16}};
    img.pixels.resize(1024);
    for (size_t p = 0; p < 1024; p++) img.pixels[p] = uint8_t((p * 7 + size_t(code)) % 251);
    c.images.push_back(std::move(img));
  }
  res::write_file("bench.fpg", res::write_fpg(c));
  res::image big;
  big.w = big.h = 1024;
  big.pixels.resize(1024 * 1024);
  uint32_t x = 2463534242u;
  for (size_t p = 0; p < big.pixels.size(); p++) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    big.pixels[p] = (p / 1024) % 4 == 0 ? uint8_t(x) : uint8_t((p % 1024) / 40);
  }
  res::write_file("bench.pcx", res::write_pcx(big, c.pal));

  scratch_image scratch(1 << 14);
  image = &scratch;
  vm_ignore_errors = 1;
  init_graphic_store();
  fpg_name = scratch.cstr("bench.fpg");
  pcx_name = scratch.cstr("bench.pcx");
  int out = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);  // the loaders' trace lines
  // In place: every record pointer lies inside the file image.
  int slot = scratch.call(builtin_load_fpg, {fpg_name});
  bool in_place = true;
  for (int code = 1; code <= 999; code++) {
    uint8_t *r = res_graphic_slots[slot].grf[code];
    in_place = in_place && r && r >= res_graphic_slots[slot].fpg && r < res_graphic_slots[slot].fpg + res_graphic_slots[slot].fpg_len;
  }
  scratch.call(builtin_unload_fpg, {slot});

  struct variant {
    const char *name;
    std::function<void()> run;
    timing t;
  };
  std::vector<variant> v = {{"plain-read-fpg", [] { plain_read("bench.fpg"); }, {}},
                            {"load_fpg", fpg_load, {}},
                            {"plain-read-pcx", [] { plain_read("bench.pcx"); }, {}},
                            {"load_map-pcx", pcx_load, {}}};
  for (auto &k : v) k.run();  // warm the page cache
  const int reps = 7, inner = 20;
  for (int r = 0; r < reps; r++)
    for (auto &k : v) {
      double c0 = cpu_now(), w0 = wall_now();
      for (int i = 0; i < inner; i++) k.run();
      k.t.cpu.push_back((cpu_now() - c0) / inner * 1e3);
      k.t.wall.push_back((wall_now() - w0) / inner * 1e3);
    }
  std::fflush(stdout);
  dup2(out, 1);
  long fpg_size = 0, pcx_size = 0;
  if (FILE *f = std::fopen("bench.fpg", "rb")) std::fseek(f, 0, SEEK_END), fpg_size = std::ftell(f), std::fclose(f);
  if (FILE *f = std::fopen("bench.pcx", "rb")) std::fseek(f, 0, SEEK_END), pcx_size = std::ftell(f), std::fclose(f);
  std::printf("files: bench.fpg %ld bytes (999 graphics of 32x32), bench.pcx %ld bytes (1024x1024)\n", fpg_size,
              pcx_size);
  std::printf("FPG graphics used in place: %s\n", in_place ? "yes" : "NO");
  std::printf("heap kept by a loaded resource: FPG %zu bytes (the file image; slot 0 keeps its permanent table), PCX map %zu bytes "
              "(1394 + pixels; while loading, the file image as well)\n", held_fpg, held_pcx);
  std::printf("%-16s %10s %10s %9s\n", "variant", "cpu_ms", "wall_ms", "x_plain");
  for (size_t i = 0; i < v.size(); i++) {
    double ref = median(v[i & ~size_t(1)].t.cpu);
    std::printf("%-16s %10.3f %10.3f %9.2f\n", v[i].name, median(v[i].t.cpu), median(v[i].t.wall),
                median(v[i].t.cpu) / ref);
  }
  std::remove("bench.fpg");
  std::remove("bench.pcx");
  compare_pcx("photo", photo_picture(), c.pal);
  compare_pcx("game-screen", game_screen(), c.pal);
  chdir("/tmp");
  rmdir(dir);
  return 0;
}
