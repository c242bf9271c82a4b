// Sprite benchmark: workloads W2 (colour-key sprites), W3 (rotated and
// scaled) and W4 (translucent) through this run-time's rasterisers, beside
// SDL 1.2 and Allegro 4 on the same frames. The variants of a workload run
// in turn, one timed run each per round (so a slow spell of the shared
// machine hits them alike); each prints its median time and (min-max) over
// the rounds and the medians of its per-round ratios to the workload's
// reference and to its peer. Every variant's last frame is kept: the
// FNV-1a checksums of those that must draw the same picture are compared,
// and a mismatch makes the program fail (exit status 1).
//   bench_sprites [W H NSPR FRAMES [WORKLOAD...]]   (default 320 200 2000 300, all of W2 W3 W4)
#include <SDL/SDL.h>
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "resources/resources.h"

namespace {

int W = 320, H = 200, NSPR = 2000, FRAMES = 300;
std::vector<std::string> chosen;  // workloads to run; empty: all
constexpr int rounds = 7;
std::vector<uint8_t> bg, frame;
std::vector<int> pos_x, pos_y, cen_x, cen_y;
uint8_t images[8][32 * 32];

double cpu_now() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void setup() {
  for (int k = 0; k < 8; k++)
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        double dx = x - 15.5, dy = y - 15.5;
        images[k][y * 32 + x] = dx * dx + dy * dy >= 15.1 * 15.1 ? 0 : uint8_t(1 + (7 * x + 13 * y + 29 * k) % 255);
      }
  bg.resize(size_t(W) * H);
  frame.resize(size_t(W) * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) bg[size_t(y) * W + x] = uint8_t((3 * x + 5 * y) % 256);
  uint32_t s = 2463534242u;
  auto rng = [&] {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
  };
  for (int i = 0; i < 65536; i++) {
    pos_x.push_back(int(rng() % uint32_t(W - 32 + 1)));
    pos_y.push_back(int(rng() % uint32_t(H - 32 + 1)));
  }
  s = 2463534242u;
  for (int i = 0; i < 65536; i++) {
    cen_x.push_back(36 + int(rng() % uint32_t(W - 73 + 1)));
    cen_y.push_back(36 + int(rng() % uint32_t(H - 73 + 1)));
  }
}

// Seconds of one run of FRAMES frames (3 untimed warm-up frames first),
// each frame starting with the background copy.
double time_frames(const std::function<void(int f, int k, int e)> &draw) {
  double t = 0;
  for (int f = -3; f < FRAMES; f++) {
    if (f == 0) t = -cpu_now();
    std::memcpy(frame.data(), bg.data(), frame.size());
    const int ff = f < 0 ? f + 3 : f;
    for (int k = 0; k < NSPR; k++) draw(ff, k, (ff * NSPR + k) & 65535);
  }
  return t + cpu_now();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

uint32_t fnv1a(const std::vector<uint8_t> &bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

// Which picture a variant draws: its own (the limits), or the one the
// run-time and the peers must all draw, in `frame` or in Allegro's bitmap.
// Rotated and scaled sprites are sampled by each library its own way (the
// run-time's 1.5 x circle is 43 pixels across, Allegro's 45): that picture
// is compared and the differences printed, but it cannot be required equal.
enum class picture { own, same, same_in_allegro, sampled_in_allegro };

struct variant {
  variant(const char *n, std::function<void(int f, int k, int e)> d, picture p) : name(n), draw(std::move(d)), drawn(p) {}
  const char *name;
  std::function<void(int f, int k, int e)> draw;
  picture drawn;
  std::vector<double> t;
  std::vector<uint8_t> last;  // the last frame drawn
};

// Pixels of `a` whose colour is nowhere in the 3 x 3 square around the
// same place in `b`: few for a picture sampled half a pixel off, most of
// the frame for sprites turned the other way or put elsewhere.
size_t near_differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  size_t n = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; dy++)
        for (int dx = -1; dx <= 1 && !found; dx++) {
          const int u = x + dx, v = y + dy;
          found = u >= 0 && u < W && v >= 0 && v < H && b[size_t(v) * W + u] == a[size_t(y) * W + x];
        }
      n += !found;
    }
  return n;
}

uint8_t *allegro_pixels = nullptr;  // Allegro's bitmap: W x H bytes in one piece
bool pictures_differ = false;

// The variants of one workload, interleaved; variant 0 is the reference,
// variant 1 the run-time, and the run-time is held against the fastest of
// `peers` in this run.
void workload(const char *w, std::vector<variant> vs, std::vector<size_t> peers) {
  if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), w) == chosen.end()) return;
  for (int r = 0; r < rounds; r++)
    for (variant &v : vs) {
      v.t.push_back(time_frames(v.draw));
      const uint8_t *p = v.drawn == picture::same_in_allegro || v.drawn == picture::sampled_in_allegro ? allegro_pixels
                                                                                                 : frame.data();
      v.last.assign(p, p + frame.size());
    }
  size_t peer = peers[0];
  for (size_t p : peers)
    if (median(vs[p].t) < median(vs[peer].t)) peer = p;
  auto ratio = [&](const variant &a, const variant &b) {
    std::vector<double> q;
    for (int r = 0; r < rounds; r++) q.push_back(a.t[size_t(r)] / b.t[size_t(r)]);
    return median(q);
  };
  std::printf("%-3s %-34s %10s %21s %8s %8s  %s\n", w, "variant", "ns/sprite", "(min-max)", "x ref", "x peer",
              "checksum");
  for (const variant &v : vs) {
    const double per = 1e9 / (double(FRAMES) * NSPR);
    std::printf("%-3s %-34s %10.1f %21s %8.2f %8.2f  %08x\n", w, v.name, median(v.t) * per,
                ("(" + std::to_string(int(*std::min_element(v.t.begin(), v.t.end()) * per + 0.5)) + "-" +
                 std::to_string(int(*std::max_element(v.t.begin(), v.t.end()) * per + 0.5)) + ")")
                    .c_str(),
                ratio(v, vs[0]), ratio(v, vs[peer]), fnv1a(v.last));
  }
  std::printf("%-3s peer: %s (the fastest of %zu in this run)\n", w, vs[peer].name, peers.size());
  // The run-time's picture (variant 1) against every peer's.
  for (const variant &v : vs) {
    if (&v == &vs[1] || v.drawn == picture::own) continue;
    size_t differ = 0;
    for (size_t i = 0; i < v.last.size(); i++) differ += v.last[i] != vs[1].last[i];
    if (v.drawn == picture::sampled_in_allegro) {
      const size_t off = std::max(near_differences(vs[1].last, v.last), near_differences(v.last, vs[1].last));
      std::printf("%-3s picture against %s (sampled otherwise, not required equal): %zu of %zu pixels differ, %zu "
                  "without a match within one pixel\n", w, v.name, differ, v.last.size(), off);
      continue;
    }
    std::printf("%-3s same picture as %s: %s", w, v.name, differ ? "NO" : "yes");
    if (differ) std::printf(" (%zu of %zu pixels differ)", differ, v.last.size());
    std::printf("\n");
    pictures_differ |= differ != 0;
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 5) W = atoi(argv[1]), H = atoi(argv[2]), NSPR = atoi(argv[3]), FRAMES = atoi(argv[4]);
  for (int i = 5; i < argc; i++) chosen.push_back(argv[i]);
  setup();
  std::printf("W = %d, H = %d, %d sprites a frame, %d frames; CPU time, medians of %d interleaved rounds\n\n", W, H,
              NSPR, FRAMES, rounds);
  // the run-time's graphics: file 0, codes 1..8, drawn straight into `frame`
  res_graphic_slots[0].grf = static_cast<uint8_t **>(calloc(2000, sizeof(uint8_t *)));
  std::vector<std::vector<uint8_t>> recs(8, std::vector<uint8_t>(64 + 1024, 0));
  for (int k = 0; k < 8; k++) {
    uint8_t *r = recs[k].data();
    r[52] = 32, r[56] = 32;
    std::memcpy(r + 64, images[k], 1024);
    res_graphic_slots[0].grf[k + 1] = r;
  }
  // 3-3-2 palette and a 50 % mixing table, as Allegro builds it
  install_allegro(SYSTEM_NONE, &errno, atexit);
  set_color_depth(8);
  PALETTE pal;
  for (int i = 0; i < 256; i++) pal[i].r = (i >> 5) * 9, pal[i].g = ((i >> 2) & 7) * 9, pal[i].b = (i & 3) * 21;
  static RGB_MAP rgb;
  create_rgb_table(&rgb, pal, nullptr);
  rgb_map = &rgb;
  static COLOR_MAP trans;
  create_trans_table(&trans, pal, 128, 128, 128, nullptr);
  color_map = &trans;
  std::vector<uint8_t> table(65536);
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) table[a * 256 + b] = trans.data[a][b];
  gfx_ghost = table.data();

  SDL_Surface *dst = SDL_CreateRGBSurfaceFrom(frame.data(), W, H, 8, W, 0, 0, 0, 0);
  SDL_Surface *spr[8], *rle[8];
  for (int k = 0; k < 8; k++) {
    spr[k] = SDL_CreateRGBSurfaceFrom(images[k], 32, 32, 8, 32, 0, 0, 0, 0);
    SDL_SetColorKey(spr[k], SDL_SRCCOLORKEY, 0);
    rle[k] = SDL_CreateRGBSurface(SDL_SWSURFACE, 32, 32, 8, 0, 0, 0, 0);
    SDL_BlitSurface(spr[k], nullptr, rle[k], nullptr);
    SDL_SetColorKey(rle[k], SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
  }
  BITMAP *abmp = create_bitmap_ex(8, W, H), *aspr[8];
  allegro_pixels = abmp->line[0];
  RLE_SPRITE *arle[8];
  for (int k = 0; k < 8; k++) {
    aspr[k] = create_bitmap_ex(8, 32, 32);
    for (int y = 0; y < 32; y++) std::memcpy(aspr[k]->line[y], images[k] + 32 * y, 32);
    arle[k] = get_rle_sprite(aspr[k]);
  }
  // Allegro draws into its own bitmap: the frame's background copy goes
  // there too (the copy into `frame` happens all the same, as for the others).
  auto allegro = [&](std::function<void(int, int, int)> draw) {
    return [draw, abmp](int f, int k, int e) {
      if (k == 0) std::memcpy(abmp->line[0], bg.data(), bg.size());
      draw(f, k, e);
    };
  };
  auto rows32 = [](int, int k, int e) {
    for (int j = 0; j < 32; j++) std::memcpy(&frame[size_t(pos_y[e] + j) * W + pos_x[e]], images[k & 7] + 32 * j, 32);
  };

  workload("W2",
           {{"memcpy-rows (reference)", rows32, picture::own},
            {"mox put_sprite", [](int, int k, int e) {
               put_sprite(0, (k & 7) + 1, pos_x[e] + 16, pos_y[e] + 16, 0, 100, 0, -1, frame.data(), W, H);
             }, picture::same},
            {"sdl-colorkey", [&](int, int k, int e) {
               SDL_Rect r{int16_t(pos_x[e]), int16_t(pos_y[e]), 32, 32};
               SDL_BlitSurface(spr[k & 7], nullptr, dst, &r);
             }, picture::same},
            {"sdl-colorkey-rle", [&](int, int k, int e) {
               SDL_Rect r{int16_t(pos_x[e]), int16_t(pos_y[e]), 32, 32};
               SDL_BlitSurface(rle[k & 7], nullptr, dst, &r);
             }, picture::same},
            {"allegro-draw_sprite", allegro([&](int, int k, int e) { draw_sprite(abmp, aspr[k & 7], pos_x[e], pos_y[e]); }), picture::same_in_allegro},
            {"allegro-draw_rle_sprite",
             allegro([&](int, int k, int e) { draw_rle_sprite(abmp, arle[k & 7], pos_x[e], pos_y[e]); }), picture::same_in_allegro}},
           {2, 3, 4, 5});

  auto angle_of = [](int f, int k) { return (k * 40503 + f * 1000) & 0xFFFFFF; };
  workload("W3",
           {{"memcpy-rows-48x48 (reference)", [](int, int, int e) {
               for (int j = 0; j < 48; j++)
                 std::memcpy(&frame[size_t(cen_y[e] - 24 + j) * W + cen_x[e] - 24], bg.data(), 48);
             }, picture::own},
            {"mox put_sprite (angle, size 150)", [&](int f, int k, int e) {
               // Allegro turns clockwise on the screen, the run-time anticlockwise.
               const int a = int((int64_t(0x1000000) - angle_of(f, k)) * 360000 / (256 * 65536)) % 360000;
               put_sprite(0, (k & 7) + 1, cen_x[e], cen_y[e], a ? a : 1, 150, 0, -1, frame.data(), W, H);
             }, picture::same},
            {"allegro-rotate_scaled_sprite", allegro([&](int f, int k, int e) {
               rotate_scaled_sprite(abmp, aspr[k & 7], cen_x[e] - 24, cen_y[e] - 24, angle_of(f, k), ftofix(1.5));
             }), picture::sampled_in_allegro}},
           {2});

  workload("W4",
           {{"memcpy-rows (reference)", rows32, picture::own},
            {"mox put_sprite (ghost)", [](int, int k, int e) {
               put_sprite(0, (k & 7) + 1, pos_x[e] + 16, pos_y[e] + 16, 0, 100, 4, -1, frame.data(), W, H);
             }, picture::same},
            {"allegro-draw_trans_sprite",
             allegro([&](int, int k, int e) { draw_trans_sprite(abmp, aspr[k & 7], pos_x[e], pos_y[e]); }), picture::same_in_allegro}},
           {2});
  if (pictures_differ) std::printf("FAILED: the run-time and a peer drew different pictures\n");
  return pictures_differ ? 1 : 0;
}
