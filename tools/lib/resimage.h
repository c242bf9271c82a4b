// Graphics and palettes in memory for the resource tools and tests: reading
// and writing MAP, FPG, PCX and PNG files, and making packfiles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace res {

using palette = std::array<uint8_t, 768>;  // 6-bit red, green, blue

struct point {
  int16_t x, y;
};

struct image {
  int code = 1;              // graphic code inside an FPG
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;  // w x h palette indices
  std::vector<point> points;    // control points; point 0 is the centre
  std::string description;      // up to 31 characters in an FPG
};

// A file's worth of graphics: one for MAP, PCX and PNG, any number for FPG.
struct collection {
  palette pal{};
  std::vector<image> images;
};

using bytes = std::vector<uint8_t>;

bytes read_file(const std::string &path);             // throws std::runtime_error
void write_file(const std::string &path, const bytes &data);

// Each reader throws std::runtime_error with a readable reason on bad input.
collection read_map(const bytes &data);
collection read_fpg(const bytes &data);
collection read_pcx(const bytes &data);
collection read_png(const bytes &data);
// By the file's contents (MAP, FPG, PCX or PNG signature).
collection read_any(const bytes &data);

bytes write_map(const image &img, const palette &pal);
bytes write_fpg(const collection &c);
bytes write_pcx(const image &img, const palette &pal);
bytes write_png(const image &img, const palette &pal);  // indexed, colour 0 transparent

// Nearest colour of pal (1..255) for 6-bit r, g, b.
int nearest(const palette &pal, int r, int g, int b);
// Remap img from palette `from` to palette `to` (colour 0 stays 0).
void remap(image &img, const palette &from, const palette &to);

// ---- packfiles ----
struct pack_member {
  std::string name;  // file name; stored as its upper-case base name
  bytes data;
};
// Identity of a game image file, or of a run-time with a game appended.
// Throws when the bytes hold no game image.
uint32_t game_image_identity(const bytes &data);
// A packfile for up to three game identities.
bytes make_packfile(const std::vector<uint32_t> &ids, const std::vector<pack_member> &members);

}  // namespace res
