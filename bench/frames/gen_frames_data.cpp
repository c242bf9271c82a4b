// Data of the whole-frame sprite benchmark (frames.mxs): writes into the
// current directory
//   frames.fpg      graphics 1..8, the 32 x 32 sprites of the shared sprite
//                   set-up, and 9, the 320 x 200 background, with the 3-3-2
//                   palette of the translucent workload;
//   frames_pos.dat  4 x 65536 words for `load`: the W2/W4 sprite centres
//                   (x table, y table) and the W3 centres (x, y), from the
//                   workload's xorshift sequence.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/little_endian.h"
#include "tools/lib/resimage.h"

int main() try {
  constexpr int W = 320, H = 200, N = 65536;
  res::collection c;
  for (int i = 0; i < 256; i++) {
    c.pal[3 * i] = uint8_t((i >> 5) * 9);
    c.pal[3 * i + 1] = uint8_t(((i >> 2) & 7) * 9);
    c.pal[3 * i + 2] = uint8_t((i & 3) * 21);
  }
  for (int k = 0; k < 8; k++) {
    res::image img;
    img.code = k + 1, img.w = 32, img.h = 32;
    img.pixels.resize(32 * 32);
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++) {
        const double dx = x - 15.5, dy = y - 15.5;
        img.pixels[y * 32 + x] = dx * dx + dy * dy >= 15.1 * 15.1 ? 0 : uint8_t(1 + (7 * x + 13 * y + 29 * k) % 255);
      }
    c.images.push_back(img);
  }
  // Graphic 9: the workloads' background, bg(x, y) = (3x + 5y) mod 256.
  res::image back;
  back.code = 9, back.w = W, back.h = H;
  back.pixels.resize(size_t(W) * H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) back.pixels[size_t(y) * W + x] = uint8_t((3 * x + 5 * y) % 256);
  c.images.push_back(back);
  res::write_file("frames.fpg", res::write_fpg(c));

  // Centres: the workload's top-left corners + 16 (graphics without control
  // points have their centre at (16, 16)), then the W3 centres.
  std::vector<int32_t> t(4 * N);
  uint32_t s = 2463534242u;
  auto rng = [&] {
    s ^= s << 13, s ^= s >> 17, s ^= s << 5;
    return s;
  };
  for (int i = 0; i < N; i++) {
    t[i] = 16 + int32_t(rng() % uint32_t(W - 32 + 1));
    t[N + i] = 16 + int32_t(rng() % uint32_t(H - 32 + 1));
  }
  s = 2463534242u;
  for (int i = 0; i < N; i++) {
    t[2 * N + i] = 36 + int32_t(rng() % uint32_t(W - 73 + 1));
    t[3 * N + i] = 36 + int32_t(rng() % uint32_t(H - 73 + 1));
  }
  res::bytes out(t.size() * 4);
  for (size_t i = 0; i < t.size(); i++) write_le32(&out[4 * i], uint32_t(t[i]));
  res::write_file("frames_pos.dat", out);
  return 0;
} catch (const std::exception &e) {
  std::fprintf(stderr, "gen_frames_data: %s\n", e.what());
  return 1;
}
