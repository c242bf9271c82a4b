// Scroll and mode-7 planes painted by calling the painters directly, each
// frame moving (scroll) or turning (mode 7) the plane over the whole screen:
//   one-map and two-map scroll planes against the row-copy limit (one
//   memcpy per window row from the map), and the mode-7 floor against a
//   plain per-pixel floor loop written here that computes the same pixels.
// CPU time per frame, median of 7 interleaved runs, and the median of the
// per-run ratios. Each pair is first checked to paint the same frames
// (FNV-1a checksums of a few frames); a mismatch fails the program.
//   bench_planes [FRAMES]   (default 300; 640x480 runs a third of them)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "core/builtin_table.h"
#include "core/core.h"
#include "graphics/graphics.h"
#include "resources/resources.h"
#include "tests/scratch_image.h"

namespace {

constexpr int runs = 7;
constexpr int camera = 3001, record_words = 100;  // the camera process, past the predefined words
int frames = 300;
int W = 320, H = 200;
std::vector<uint8_t> frame;

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A graphic record of w x h in file 0 under `code`, pixel (i, j) = f(i, j).
std::vector<std::vector<uint8_t>> records;
void add_graphic(int code, int w, int h, const std::function<uint8_t(int, int)> &f) {
  std::vector<uint8_t> r(64 + size_t(w) * size_t(h));
  write_le32(r.data() + 52, uint32_t(w));
  write_le32(r.data() + 56, uint32_t(h));
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) r[64 + size_t(j) * w + i] = f(i, j);
  records.push_back(std::move(r));
  res_graphic_slots[0].grf[code] = records.back().data();
}

void call(void (*routine)(), std::initializer_list<int32_t> args) {
  for (int32_t a : args) vm_eval_stack[++vm_sp] = a;
  routine();
  vm_sp = 0;
}

// Seconds of one run of `frames` frames (3 untimed first).
double time_frames(const std::function<void(int)> &paint) {
  for (int f = -3; f < 0; f++) paint(f);
  const double t0 = cpu_now();
  for (int f = 0; f < frames; f++) paint(f);
  return cpu_now() - t0;
}

// The mode-7 floor as a plain loop: every pixel computes its distance, its
// sine and cosine products and its map position from scratch.
void plain_floor(int angle_index, int32_t ex, int32_t ey, int height, int horizon, int focus, const uint8_t *map,
                 int mw, int mh) {
  for (int j = 0; j < H; j++)
    for (int i = 0; i < W; i++) {
      const int k = horizon - j - 1;
      if (k >= 0) continue;
      const int64_t z = int64_t(height) * 16384 / -k;
      const int32_t s = int32_t((z * gfx_mode7_sine[angle_index]) >> 24);
      const int32_t c = int32_t((z * gfx_mode7_cosine[angle_index]) >> 24);
      const int32_t f = focus * W / 320;
      const uint32_t u = uint32_t(ex) + uint32_t(c) * uint32_t(f) - uint32_t(s) * uint32_t(W >> 1) + uint32_t(i) * uint32_t(s);
      const uint32_t v = uint32_t(ey) - uint32_t(s) * uint32_t(f) - uint32_t(c) * uint32_t(W >> 1) + uint32_t(i) * uint32_t(c);
      const int col = int32_t(u) >> 16, row = int32_t(v) >> 16;
      frame[size_t(j) * W + i] = col >= 0 && col < mw && row >= 0 && row < mh ? map[row * mw + col] : 0;
    }
}

uint32_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

// Frames 0, 1, 77 and 299 painted by both over a cleared screen: true when
// all four agree (both checksums printed).
bool same_frames(const std::function<void(int)> &a, const std::function<void(int)> &b, const char *what) {
  uint32_t ha = 2166136261u, hb = 2166136261u;
  for (int f : {0, 1, 77, 299}) {
    std::fill(frame.begin(), frame.end(), 0);
    a(f);
    ha = (ha ^ fnv1a(frame)) * 16777619u;
    std::fill(frame.begin(), frame.end(), 0);
    b(f);
    hb = (hb ^ fnv1a(frame)) * 16777619u;
  }
  std::printf("%dx%d %s: checksums %08x %08x, %s\n", W, H, what, ha, hb, ha == hb ? "same frames" : "FRAMES DIFFER");
  return ha == hb;
}

bool frames_differ = false;

struct variant {
  const char *name;
  std::function<void(int)> paint;
  std::vector<double> t;
};

void report(int w, int h, std::vector<variant> &vs, int ref) {
  std::vector<double> ratio;
  for (variant &v : vs) {
    std::vector<double> sorted = v.t;
    std::sort(sorted.begin(), sorted.end());
    ratio.clear();
    for (size_t r = 0; r < v.t.size(); r++) ratio.push_back(v.t[r] / vs[size_t(ref)].t[r]);
    std::sort(ratio.begin(), ratio.end());
    std::printf("%dx%d %-24s %9.1f us/frame (%.1f-%.1f)  x%.2f of %s\n", w, h, v.name,
                sorted[runs / 2] * 1e6 / frames, sorted.front() * 1e6 / frames, sorted.back() * 1e6 / frames,
                ratio[runs / 2], vs[size_t(ref)].name);
  }
}

void run_size(int w, int h) {
  W = w, H = h;
  gfx_screen_width = w, gfx_screen_height = h;
  frame.assign(size_t(w) * h, 0);
  gfx_frame_buffer = frame.data();
  init_regions();
  const int mw = 2048, mh = 1024;
  add_graphic(1, mw, mh, [](int i, int j) { return uint8_t(1 + (i * 7 + j * 3) % 251); });
  // A foreground of platforms and pillars over open sky: blocks of 16 to 64
  // pixels, about a third of them opaque (8 to 16 runs a row).
  add_graphic(2, mw, mh, [](int i, int j) {
    const int bw = 16 + (j / 32) % 4 * 16, cell = i / bw + (j / 24) * 5;
    return uint8_t(cell % 3 == 0 ? 1 + (i + j) % 200 : 0);
  });
  // The worst case: single-pixel runs, more than 32 a row (painted pixel by pixel).
  add_graphic(4, mw, mh, [](int i, int j) { return uint8_t((i + j) % 2 ? 1 + (i * j) % 200 : 0); });
  add_graphic(3, 512, 512, [](int i, int j) { return uint8_t(1 + (i ^ j) % 255); });
  const uint8_t *map1 = grf_pixels(res_graphic_slots[0].grf[1]);
  int32_t *block = vm_mem + gw::scroll;
  int32_t *m7 = vm_mem + gw::m7;

  std::vector<variant> scroll_vs = {
      {"row-copy-limit",
       [&](int f) {
         const int x = (f * 3) & 1023, y = f & 511;
         for (int r = 0; r < H; r++) std::memcpy(&frame[size_t(r) * W], map1 + size_t(y + r) * mw + x, size_t(W));
       },
       {}},
      {"scroll-one-map",
       [&](int f) {
         block[6] = f * 3, block[7] = f;
         paint_scroll_plane(0);
       },
       {}},
      {"scroll-two-maps",
       [&](int f) {
         block[16] = f * 3, block[17] = f, block[18] = f, block[19] = -f;
         paint_scroll_plane(1);
       },
       {}},
      {"scroll-two-maps-1px-runs",
       [&](int f) {
         block[26] = f * 3, block[27] = f, block[28] = f, block[29] = -f;
         paint_scroll_plane(2);
       },
       {}},
  };
  call(builtin_start_scroll, {0, 0, 1, 0, 0, 3});
  call(builtin_start_scroll, {1, 0, 2, 1, 0, 15});
  call(builtin_start_scroll, {2, 0, 4, 1, 0, 15});
  const int m7_height = 32, horizon = H / 4, focus = 256;
  vm_mem[camera + pr::x] = 256, vm_mem[camera + pr::y] = 256;
  std::vector<variant> m7_vs = {
      {"plain-per-pixel-floor",
       [&](int f) {
         const int angle = (f * 1000) % 360000, a = int(int64_t(angle) * 4096 / 360000);
         plain_floor(a, 256 * 65536, 256 * 65536, m7_height, horizon, focus, grf_pixels(res_graphic_slots[0].grf[3]),
                     512, 512);
       },
       {}},
      {"mode7-floor",
       [&](int f) {
         vm_mem[camera + pr::angle] = (f * 1000) % 360000;
         paint_mode7(0);
       },
       {}},
  };
  call(builtin_start_mode7, {0, 0, 3, 0, 0, horizon});
  m7[1] = camera, m7[2] = m7_height, m7[3] = 0, m7[5] = focus;
  frames_differ |= !same_frames(scroll_vs[0].paint, scroll_vs[1].paint, "row copy and scroll-one-map");
  frames_differ |= !same_frames(m7_vs[0].paint, m7_vs[1].paint, "plain floor and mode7-floor");
  for (int r = 0; r < runs; r++) {
    for (variant &v : scroll_vs) v.t.push_back(time_frames(v.paint));
    for (variant &v : m7_vs) v.t.push_back(time_frames(v.paint));
  }
  report(w, h, scroll_vs, 0);
  report(w, h, m7_vs, 0);
  stop_all_planes();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) frames = std::max(1, std::atoi(argv[1]));
  scratch_image scratch(camera + record_words + 1000);
  vm_root_id = vm_main_id = vm_last_id = camera;
  vm_record_len = record_words;
  vm_mem[camera] = camera;
  vm_mem[camera + pr::status] = st_alive;
  init_graphic_store();
  init_sin_tables();
  for (int32_t n = 0; n < 10; n++) {
    vm_mem[gw::scroll + 10 * n + 2] = 200;
    vm_mem[gw::scroll + 10 * n + 4] = vm_mem[gw::scroll + 10 * n + 5] = -1;
  }
  const int all = frames;
  run_size(320, 200);
  frames = std::max(1, all / 3);
  run_size(640, 480);
  if (frames_differ) std::printf("FAILED: a painter and its peer painted different frames\n");
  return frames_differ ? 1 : 0;
}
