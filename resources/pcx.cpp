// PCX images (8 bits, one plane, run-length coded) and palette files: the
// PCX decoder and writer, the MAP writer, and where a file keeps its palette.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "resources/formats.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

uint8_t *res_pcx_palette = nullptr;

namespace {

// Where a palette file, FPG, font, MAP or PCX keeps its palette inside the
// first `len` bytes `head` of a file of `file_len` bytes: the offset of the
// 6-bit palette in head, -2 for "the last 768 bytes, in 8 bits", -1 when
// the file is none of these.
}  // namespace

long palette_place(const uint8_t *head, size_t len, size_t file_len) {
  using namespace fmt;
  if (has_signature(head, len, sig_pal) || has_signature(head, len, sig_fpg) || has_signature(head, len, sig_fnt))
    return len >= fpg_palette + pal_bytes ? long(fpg_palette) : -1;
  if (has_signature(head, len, sig_map)) return len >= map_palette + pal_bytes ? long(map_palette) : -1;
  if (pcx_accepts(head, len) && file_len >= pcx_header + pal_bytes) return -2;
  return -1;
}

bool is_pcx(const uint8_t *image, size_t len) { return fmt::pcx_accepts(image, len); }

void decode_pcx(uint8_t *image, size_t len, uint8_t *dest) {
  size_t end = fmt::pcx_decode(image, len, fmt::pcx_parse(image), dest);
  res_pcx_palette = nullptr;
  if (len - end < size_t(fmt::pal_bytes)) return;  // no palette after the pixels
  res_pcx_palette = image + end;
  for (int i = 0; i < fmt::pal_bytes; i++) res_pcx_palette[i] /= 4;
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
  for (int i = 0; i < fmt::pal_bytes; i++) *o++ = uint8_t(pal[i] * 4);
  std::fwrite(buf.get(), 1, size_t(o - buf.get()), f);
  return 0;
}

int save_map_image(const uint8_t *pixels, int w, int h, FILE *f, const uint8_t *pal) {
  uint8_t head[fmt::map_points];
  fmt::map_write_head(head, w, h, pal, 0);
  std::fwrite(head, 1, sizeof head, f);
  std::fwrite(pixels, 1, size_t(w) * size_t(h), f);
  return 0;
}

