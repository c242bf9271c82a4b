// PCX images (8 bits, one plane, run-length coded) and palette files: the
// PCX decoder and writer, the MAP writer, and load_pal.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/graphics.h"
#include "resources/formats.h"
#include "resources/resources.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

uint8_t *pcx_palette = nullptr;

namespace {

constexpr size_t pal_head = 1352;  // load_pal reads this much of a file

struct file_closer {
  void operator()(FILE *f) const { std::fclose(f); }
};

// Where a palette file, FPG, font, MAP or PCX keeps its palette inside the
// first `len` bytes `head` of a file of `file_len` bytes: the offset of the
// 6-bit palette in head, -2 for "the last 768 bytes, in 8 bits", -1 when
// the file is none of these.
long palette_place(const uint8_t *head, size_t len, size_t file_len) {
  using namespace fmt;
  if (has_signature(head, len, sig_pal) || has_signature(head, len, sig_fpg) || has_signature(head, len, sig_fnt))
    return len >= fpg_palette + pal_bytes ? long(fpg_palette) : -1;
  if (has_signature(head, len, sig_map)) return len >= map_palette + pal_bytes ? long(map_palette) : -1;
  if (pcx_accepts(head, len) && file_len >= pcx_header + pal_bytes) return -2;
  return -1;
}

}  // namespace

bool is_pcx(const uint8_t *image, size_t len) { return fmt::pcx_accepts(image, len); }

void decode_pcx(uint8_t *image, size_t len, uint8_t *dest) {
  size_t end = fmt::pcx_decode(image, len, fmt::pcx_parse(image), dest);
  pcx_palette = nullptr;
  if (len - end < size_t(fmt::pal_bytes)) return;  // no palette after the pixels
  pcx_palette = image + end;
  for (int i = 0; i < fmt::pal_bytes; i++) pcx_palette[i] /= 4;
  if (!palette_loaded) {
    res_adopt_palette(pcx_palette);
    palette_loaded = 1;
  }
}

int save_pcx_image(const uint8_t *pixels, int w, int h, FILE *f, const uint8_t *pal) {
  const size_t n = size_t(w) * size_t(h);
  std::unique_ptr<uint8_t, decltype(&std::free)> buf(
      static_cast<uint8_t *>(std::malloc(fmt::pcx_header + 2 * n + 1 + fmt::pal_bytes)), &std::free);
  if (!buf) return 1;
  uint8_t *o = buf.get();
  fmt::pcx_write_header(o, w, h);
  o += fmt::pcx_header;
  o += fmt::pcx_encode(pixels, w, h, o);
  *o++ = 12;
  if (!pal) pal = game_palette;
  for (int i = 0; i < fmt::pal_bytes; i++) *o++ = uint8_t(pal[i] * 4);
  std::fwrite(buf.get(), 1, size_t(o - buf.get()), f);
  return 0;
}

int save_map_image(const uint8_t *pixels, int w, int h, FILE *f) {
  uint8_t head[fmt::map_points];
  fmt::map_write_head(head, w, h, game_palette, 0);
  std::fwrite(head, 1, sizeof head, f);
  std::fwrite(pixels, 1, size_t(w) * size_t(h), f);
  return 0;
}

void builtin_load_pal() {
  char *name = string_at(arg(1, 1));
  builtin_return(1, 0);
  if (forced_palette) return game_error(183);
  std::vector<uint8_t> head;  // the file's first bytes (a packfile member whole)
  size_t file_len = 0;
  std::unique_ptr<FILE, file_closer> f;
  int r = packfile_entries ? read_packfile(name) : -1;
  if (r == -2) return game_error(100);
  if (r == 0) return game_error(200);
  if (r > 0) {
    head.assign(packfile_member, packfile_member + r);
    std::free(packfile_member);
    packfile_member = nullptr;
    file_len = size_t(r);
  } else {
    f.reset(mox_open_file(name));
    if (!f) return game_error(102);
    head.resize(pal_head);
    head.resize(std::fread(head.data(), 1, pal_head, f.get()));
    file_len = std::fseek(f.get(), 0, SEEK_END) == 0 ? size_t(std::max(0L, std::ftell(f.get()))) : 0;
  }
  long at = palette_place(head.data(), head.size(), file_len);
  if (at == -1) return game_error(103);
  uint8_t pal[fmt::pal_bytes];
  if (at >= 0) {
    std::memcpy(pal, head.data() + at, sizeof pal);
    fmt::clamp_palette(pal);
  } else {
    if (f) {
      if (std::fseek(f.get(), -long(sizeof pal), SEEK_END) != 0 || std::fread(pal, 1, sizeof pal, f.get()) != sizeof pal)
        return game_error(103);
    } else {
      std::memcpy(pal, head.data() + file_len - sizeof pal, sizeof pal);
    }
    for (uint8_t &c : pal) c /= 4;
  }
  res_adopt_palette(pal);
  palette_loaded = 1;
  eval_stack[sp] = 1;
}
