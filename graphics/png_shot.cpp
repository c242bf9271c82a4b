// PNG screenshots (Ctrl+Alt+S): the frame as an 8-bit indexed PNG with the
// palette as shown, each pixel scaled as on the display, written to the
// user's pictures folder so a game in a read-only folder can be captured too.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/screenshots.h"

namespace {

// Appends v most significant byte first, as PNG stores lengths and sizes: 320 becomes 00 00 01 40.
void put_be32(std::vector<uint8_t> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Appends one chunk: length, type, data, CRC of type and data.
void put_chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
  put_be32(out, uint32_t(data.size()));
  // The CRC covers the type and the data but not the length, so the type's offset is kept.
  size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, uint32_t(crc32(0, out.data() + type_at, uInt(out.size() - type_at))));
}

bool is_directory(const std::string &path) {
  struct stat st {};
  // An empty path is never a directory, so the "" returned by xdg_pictures_dir when no entry is
  // found is rejected.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_PICTURES_DIR from the user's user-dirs.dirs ("$HOME/..." or absolute).
std::string xdg_pictures_dir(const std::string &home) {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // Only a line that starts with the exact key and ends with a closing quote after it counts;
    // the first such line wins.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // "$HOME/Pictures" with home "/home/u" becomes "/home/u/Pictures"; substr(5) drops the five
    // characters of "$HOME".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return value;
  }
  return "";
}

}  // namespace

std::vector<uint8_t> png_image(const uint8_t *pixels, int w, int h, int scale_x, int scale_y, const uint8_t *palette) {
  // Scales below 1 are taken as 1, so the image is never empty or mirrored by a bad scale.
  scale_x = scale_x < 1 ? 1 : scale_x;
  scale_y = scale_y < 1 ? 1 : scale_y;
  const size_t out_w = size_t(w) * scale_x, out_h = size_t(h) * scale_y;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  put_be32(header, uint32_t(out_w));
  put_be32(header, uint32_t(out_h));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, indexed, deflate, no filter, no interlace
  put_chunk(png, "IHDR", header);
  std::vector<uint8_t> colours(768);
  // Widens 6-bit components to 8 bits: 63 gives 255, 32 gives 8160 / 63 = 129.
  for (int i = 0; i < 768; i++) colours[size_t(i)] = uint8_t(palette[i] * 255 / 63);
  put_chunk(png, "PLTE", colours);
  // Rows: filter byte 0, then the widened row, each repeated scale_y times.
  std::vector<uint8_t> raw;
  raw.reserve((out_w + 1) * out_h);
  for (int y = 0; y < h; y++) {
    size_t row_at = raw.size();
    raw.push_back(0);
    for (int x = 0; x < w; x++) raw.insert(raw.end(), size_t(scale_x), pixels[size_t(y) * w + x]);
    // Repeats the finished row, its filter byte included (out_w + 1 bytes), so each source row
    // becomes scale_y identical PNG rows.
    for (int k = 1; k < scale_y; k++) raw.insert(raw.end(), raw.begin() + long(row_at), raw.begin() + long(row_at + out_w + 1));
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  // On a compression failure the result is empty, which write_picture reports as a failed write.
  if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
  packed.resize(packed_size);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

std::string pictures_folder() {
  // MOX_SHOTS, if set and non-empty, overrides the XDG folder, then ~/Pictures, then the current
  // folder.
  const char *shots = std::getenv("MOX_SHOTS");
  if (shots && *shots) return shots;
  const char *home_env = std::getenv("HOME");
  std::string home = home_env ? home_env : "";
  if (!home.empty()) {
    std::string xdg = xdg_pictures_dir(home);
    if (is_directory(xdg)) return xdg;
    if (is_directory(home + "/Pictures")) return home + "/Pictures";
  }
  return ".";
}

std::string write_picture(const std::vector<uint8_t> &bytes, const char *extension) {
  const std::string folder = pictures_folder();
  std::string path;
  // Takes the first name that stat cannot find, counting up from mox0000.
  for (int n = 0; n < 100000; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "/mox%04d.%s", n, extension);
    path = folder + name;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) break;
  }
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  // An empty byte vector (a failed png_image) is reported like a failed open or a short write.
  if (bytes.empty() || !f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    diagnostic("Cannot write %s\n", path.c_str());
    return "";
  }
  diagnostic("Wrote %s\n", path.c_str());
  return path;
}

std::string png_snapshot(const uint8_t *frame) {
  // Uses the display's scale factors and the palette as shown, so the file looks like the screen.
  return write_picture(png_image(frame, gfx_screen_width, gfx_screen_height, gfx_video_scale, gfx_video_scale_y, gfx_shown_palette), "png");
}
