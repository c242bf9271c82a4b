// Primitives and collision beside their lower limits, called directly (no
// game image):
//  - collision: 1000 processes with 16 x 16 graphics scattered sparsely over
//    a 2560 x 1600 field, each calling collision against the 1000 others
//    once a frame (and again while it answers), against a bounding-box-only
//    test over the same records written here;
//  - filled boxes covering a 320 x 200 screen and 3000 different filled
//    ellipses in it, opaque, against a memset of the same rows (each
//    ellipse's own spans), and the same with opacity 7 for information; the
//    variants interleaved, each fill's screen checked against its limit's.
// Times are process CPU time, medians of 7 runs; ratios are run-time time
// over the limit's.
//   bench_primitives [FRAMES]   (default 20)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "core/builtin_table.h"
#include "core/core.h"
#include "graphics/graphics.h"
#include "resources/resources.h"
#include "tests/scratch_image.h"

namespace {

constexpr int runs = 7;
int frames = 20;

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Median CPU seconds of `runs` calls of f.
double median(const std::function<void()> &f) {
  std::vector<double> t;
  for (int r = 0; r < runs; r++) {
    const double t0 = cpu_now();
    f();
    t.push_back(cpu_now() - t0);
  }
  std::sort(t.begin(), t.end());
  return t[runs / 2];
}

// Every fill counts: the compiler may not drop one as overwritten by the next.
inline void written() { asm volatile("" ::: "memory"); }

void report(const char *name, double s, double limit, double per, const char *unit) {
  std::printf("%-44s %10.1f ns/%s  x%.2f of the limit\n", name, s * 1e9 / per, unit, s / limit);
}

// ---------------------------------------------------------------------------
// Collision

constexpr int n_procs = 1000, rec_len = 64, side = 16, field_w = 2560, field_h = 1600;
constexpr int first_rec = 1001;
long checksum = 0;

void place_processes() {
  vm_root_id = first_rec - rec_len;
  vm_main_id = first_rec;
  vm_record_len = rec_len;
  vm_last_id = first_rec + (n_procs - 1) * rec_len;
  uint32_t s = 2463534242u;
  auto rng = [&] {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
  };
  for (int p = vm_root_id; p <= vm_last_id; p += rec_len) {
    int32_t *r = vm_mem + p;
    r[0] = p;
    r[pr::status] = st_alive;
    r[pr::process_type] = p == vm_root_id ? 0 : 1;
    r[pr::graph] = 1, r[pr::size] = 100;
    r[pr::x] = int32_t(rng() % field_w), r[pr::y] = int32_t(rng() % field_h);
  }
}

// collision(1) by every process, repeated while it answers.
void collision_frame() {
  for (int p = vm_main_id; p <= vm_last_id; p += rec_len) vm_mem[p + pr::scan_cursor] = 0;
  for (int p = vm_main_id; p <= vm_last_id; p += rec_len) {
    vm_id = p;
    for (;;) {
      vm_eval_stack[++vm_sp] = 1;
      builtin_collision();
      const int32_t hit = vm_eval_stack[vm_sp--];
      if (!hit) break;
      checksum += hit;
    }
  }
}

// The lower limit: the same records, boxes only.
void boxes_frame() {
  const int cx = side / 2, cy = side / 2;
  for (int p = vm_main_id; p <= vm_last_id; p += rec_len) {
    const int32_t *me = vm_mem + p;
    const int x0 = me[pr::x] - cx, y0 = me[pr::y] - cy;
    for (int a = vm_main_id; a <= vm_last_id; a += rec_len) {
      const int32_t *r = vm_mem + a;
      if (a == p || r[pr::process_type] != 1 || (r[pr::status] != st_alive && r[pr::status] != st_frozen)) continue;
      const int bx = r[pr::x] - cx, by = r[pr::y] - cy;
      if (bx <= x0 + side - 1 && bx + side - 1 >= x0 && by <= y0 + side - 1 && by + side - 1 >= y0) checksum += a;
    }
  }
}

void bench_collision() {
  scratch_image image(0x20000);
  init_graphic_store();
  std::vector<uint8_t> rec(64 + side * side);
  write_le32(rec.data() + 52, side), write_le32(rec.data() + 56, side);
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      const int dx = 2 * i - side + 1, dy = 2 * j - side + 1;
      rec[64 + j * side + i] = dx * dx + dy * dy < side * side ? 7 : 0;
    }
  res_graphic_slots[0].grf[1] = rec.data();
  place_processes();
  const double t_col = median([] {
    for (int f = 0; f < frames; f++) collision_frame();
  });
  const double t_box = median([] {
    for (int f = 0; f < frames; f++) boxes_frame();
  });
  const double calls = double(frames) * n_procs * n_procs;
  std::printf("collision: %d processes on %d x %d, %d frames (checksum %ld)\n", n_procs, field_w, field_h, frames,
              checksum);
  report("collision (per candidate)", t_col, t_box, calls, "candidate");
  report("bounding boxes only (the limit)", t_box, t_box, calls, "candidate");
  res_graphic_slots[0].grf[1] = nullptr;
}

// ---------------------------------------------------------------------------
// Filled boxes and ellipses

// Variants timed in turn, one run each per round (a slow spell of the
// shared machine hits them alike); each run starts from a cleared screen
// and leaves the checksum of the screen it drew.
struct fill_variant {
  fill_variant(const char *n, std::function<void()> w) : name(n), work(std::move(w)) {}
  const char *name;
  std::function<void()> work;
  std::vector<double> t;
  uint32_t checksum = 0;
  double median() const {
    std::vector<double> v = t;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

uint32_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

void interleave(std::vector<fill_variant> &vs, std::vector<uint8_t> &screen) {
  for (int r = 0; r < runs; r++)
    for (fill_variant &v : vs) {
      std::fill(screen.begin(), screen.end(), 0);
      const double t0 = cpu_now();
      v.work();
      v.t.push_back(cpu_now() - t0);
      v.checksum = fnv1a(screen);
    }
}

bool fills_differ = false;

// The fill and its limit must leave the same screen.
void check_same(const fill_variant &a, const fill_variant &b) {
  std::printf("%s and %s: checksums %08x %08x, %s\n", a.name, b.name, a.checksum, b.checksum,
              a.checksum == b.checksum ? "same screen" : "SCREENS DIFFER");
  fills_differ |= a.checksum != b.checksum;
}

void bench_fills() {
  constexpr int W = 320, H = 200, reps = 3000;
  std::vector<uint8_t> screen(W * H), mix(65536);
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) mix[a * 256 + b] = uint8_t((a + b) / 2);
  gfx_frame_buffer = screen.data(), gfx_screen_width = W, gfx_screen_height = H;
  gfx_ghost = mix.data();
  gfx_clipx0 = 0, gfx_clipy0 = 0, gfx_clipx1 = W, gfx_clipy1 = H;
  // `reps` different ellipses inside the screen, from 4 x 4 to the whole
  // screen, each with its own spans (offset, length), for their memsets.
  struct oval {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> spans;
  };
  std::vector<oval> ovals;
  uint32_t s = 2463534242u;
  auto rng = [&] {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
  };
  set_pen(1, 15);
  for (int k = 0; k < reps; k++) {
    oval o;
    const int w = 4 + int(rng() % (W - 3)), h = 4 + int(rng() % (H - 3));
    o.x0 = int(rng() % uint32_t(W - w + 1)), o.y0 = int(rng() % uint32_t(H - h + 1));
    o.x1 = o.x0 + w - 1, o.y1 = o.y0 + h - 1;
    std::fill(screen.begin(), screen.end(), 0);
    pen_ellipse(true, o.x0, o.y0, o.x1, o.y1);
    for (int y = 0; y < H; y++) {
      const uint8_t *row = screen.data() + y * W;
      const int a = int(std::find(row, row + W, 1) - row);
      if (a == W) continue;
      const int b = W - int(std::find(std::make_reverse_iterator(row + W), std::make_reverse_iterator(row), 1) -
                            std::make_reverse_iterator(row + W));
      o.spans.push_back({y * W + a, b - a});
    }
    ovals.push_back(std::move(o));
  }
  // The C library's memset, called as the pen calls it (a constant row
  // length would let the compiler put an inline store loop in its place).
  void *(*volatile fill)(void *, int, size_t) = std::memset;
  auto memset_rows = [&] {
    for (int k = 0; k < reps; k++) {
      for (int y = 0; y < H; y++) fill(screen.data() + y * W, k & 255, W);
      written();
    }
  };
  auto memset_spans = [&] {
    for (int k = 0; k < reps; k++) {
      for (const auto &[at, n] : ovals[size_t(k)].spans) fill(screen.data() + at, k & 255, size_t(n));
      written();
    }
  };
  auto boxes = [&](int opacity) {
    return [opacity] {
      for (int k = 0; k < reps; k++) {
        set_pen(k & 255, opacity);
        pen_filled_box(0, 0, W, H);
        written();
      }
    };
  };
  auto ellipses = [&](int opacity) {
    return [opacity, &ovals] {
      for (int k = 0; k < reps; k++) {
        const oval &o = ovals[size_t(k)];
        set_pen(k & 255, opacity);
        pen_ellipse(true, o.x0, o.y0, o.x1, o.y1);
        written();
      }
    };
  };
  std::vector<fill_variant> vs = {{"memset of the rows", memset_rows},
                                  {"filled box", boxes(15)},
                                  {"memset of the spans", memset_spans},
                                  {"filled ellipses", ellipses(15)},
                                  {"filled box, opacity 7", boxes(7)},
                                  {"filled ellipses, opacity 7", ellipses(7)}};
  interleave(vs, screen);
  const double t_rows = vs[0].median(), t_box = vs[1].median(), t_spans = vs[2].median(), t_ell = vs[3].median();
  std::printf("fills: %d x %d screen, %d each; ellipses: %d different ones, 4 x 4 to %d x %d\n", W, H, reps, reps, W,
              H);
  check_same(vs[0], vs[1]);
  check_same(vs[2], vs[3]);
  report("filled box, opaque", t_box, t_rows, reps, "fill");
  report("memset of the rows (the limit)", t_rows, t_rows, reps, "fill");
  report("filled ellipse, opaque", t_ell, t_spans, reps, "fill");
  report("memset of the ellipse's spans (the limit)", t_spans, t_spans, reps, "fill");
  report("filled box, opacity 7 (against memset)", vs[4].median(), t_rows, reps, "fill");
  report("filled ellipse, opacity 7 (against memset)", vs[5].median(), t_spans, reps, "fill");
  gfx_frame_buffer = nullptr, gfx_ghost = nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1) frames = std::max(1, std::atoi(argv[1]));
  bench_collision();
  bench_fills();
  if (fills_differ) std::printf("FAILED: a fill and its limit left different screens\n");
  return fills_differ ? 1 : 0;
}
