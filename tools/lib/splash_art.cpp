// The start-up picture: a night sky over a receding chequered floor, with the
// three letters of the run-time's name standing on it. Flat colours and
// coarse shading, so that it survives the conversion to an 8-bit palette.
#include "tools/lib/splash_art.h"

#include <algorithm>
#include <cmath>

#include "core/little_endian.h"

namespace {

constexpr int W = 320, H = 200;

struct colour {
  double r, g, b;
};

colour mix(colour a, colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Distance from p to the segment a-b.
double seg_dist(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

// Distance from (x, y) to the strokes of the letters M, O, X.
double letters_dist(double x, double y) {
  const double top = 52, bottom = 112;
  double d = 1e9;
  // M
  d = std::min(d, seg_dist(x, y, 70, bottom, 70, top));
  d = std::min(d, seg_dist(x, y, 70, top, 95, 88));
  d = std::min(d, seg_dist(x, y, 95, 88, 120, top));
  d = std::min(d, seg_dist(x, y, 120, top, 120, bottom));
  // O: an ellipse ring
  double ex = (x - 160) / 24.0, ey = (y - (top + bottom) / 2) / 30.0;
  double r = std::sqrt(ex * ex + ey * ey);
  d = std::min(d, std::abs(r - 1.0) * 26.0);
  // X
  d = std::min(d, seg_dist(x, y, 200, top, 250, bottom));
  d = std::min(d, seg_dist(x, y, 250, top, 200, bottom));
  return d;
}

colour pixel(int x, int y) {
  const double horizon = 120;
  colour c;
  if (y < horizon) {
    // Sky: deep blue to violet, a few fixed stars, a setting sun.
    c = mix({8, 8, 40}, {90, 30, 110}, y / horizon);
    unsigned h = unsigned(x) * 2654435761u ^ unsigned(y) * 40503u;
    h ^= h >> 13;
    if (h % 97 == 0 && y < 90) c = {220, 220, 255};
    double sx = x - 160, sy = y - 118;
    if (sx * sx + sy * sy < 44 * 44 && (int(y) % 6 < 4 || y < 96)) c = mix({255, 200, 40}, {255, 60, 80}, (y - 74) / 44.0);
  } else {
    // Floor: a chequer seen in perspective, fading into the distance.
    double depth = 40.0 / (y - horizon + 2.0);
    double u = (x - 160) * depth / 8.0, v = depth * 20.0;
    bool dark = (int(std::floor(u)) + int(std::floor(v))) & 1;
    c = dark ? colour{20, 10, 60} : colour{0, 160, 170};
    c = mix(c, {90, 30, 110}, std::clamp(depth / 20.0, 0.0, 0.9));
  }
  // The letters: a dark outline, a white face lit from the top.
  double d = letters_dist(x, y);
  if (d < 9.0) c = {10, 10, 20};
  if (d < 6.5) c = y < 82 ? colour{255, 255, 255} : colour{250, 220, 120};
  // Their shadow on the floor.
  if (y >= 122 && y < 130 && x > 62 && x < 258 && d >= 9.0) c = mix(c, {0, 0, 0}, 0.5);
  return c;
}

}  // namespace

std::vector<uint8_t> splash_bmp() {
  constexpr uint32_t header = 14 + 124, image = W * H * 4;
  std::vector<uint8_t> v;
  v.reserve(header + image);
  // File header.
  v.push_back('B');
  v.push_back('M');
  append_le32(v, header + image);
  append_le32(v, 0);
  append_le32(v, header);
  // Info header (124 bytes): bit fields, sRGB.
  append_le32(v, 124);
  append_le32(v, W);
  append_le32(v, H);  // rows bottom-up
  append_le16(v, 1);
  append_le16(v, 32);
  append_le32(v, 3);  // bit fields
  append_le32(v, image);
  append_le32(v, 2835);
  append_le32(v, 2835);
  append_le32(v, 0);
  append_le32(v, 0);
  append_le32(v, 0x00FF0000);  // red
  append_le32(v, 0x0000FF00);  // green
  append_le32(v, 0x000000FF);  // blue
  append_le32(v, 0xFF000000);  // alpha
  append_le32(v, 0x73524742);  // 'sRGB'
  for (int i = 0; i < 9 + 3; i++) append_le32(v, 0);  // end points, gamma
  append_le32(v, 4);  // rendering intent: pictures
  append_le32(v, 0);
  append_le32(v, 0);
  append_le32(v, 0);
  for (int y = H - 1; y >= 0; y--)
    for (int x = 0; x < W; x++) {
      colour c = pixel(x, y);
      auto q = [](double u) { return uint32_t(std::clamp(std::lround(u), 0L, 255L)); };
      append_le32(v, 0xFF000000u | q(c.r) << 16 | q(c.g) << 8 | q(c.b));
    }
  return v;
}
