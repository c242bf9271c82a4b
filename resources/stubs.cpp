// Graphic store and packfile state. The store itself is not built yet.
#include "resources/resources.h"
#include "runtime/mox.h"

char packfile[256] = "";
packdir_entry *packdir = nullptr;
int npackfiles = 0;
int forced_palette = 0;

void init_graphic_store() {}  // not built yet

// Not built yet: no packfile is looked for.
uint32_t game_identity(const int32_t *) { return 0; }
void busca_packfile() {}

// Not built yet: the PCX writer of the resources subsystem. This stand-in
// writes the same file (header, run-length pixels, palette) so that the
// screenshot and the frame capture work until the real one replaces it.
#include <cstring>
#include <vector>

#include "graphics/graphics.h"

int graba_PCX(const uint8_t *pixels, int w, int h, FILE *f, const uint8_t *pal) {
  uint8_t hd[128] = {10, 5, 1, 8};
  auto le16 = [&](int at, int v) { hd[at] = uint8_t(v), hd[at + 1] = uint8_t(v >> 8); };
  le16(8, w - 1), le16(10, h - 1), le16(12, w), le16(14, h);
  hd[65] = 1;
  le16(66, w), le16(70, w), le16(72, h);
  std::vector<uint8_t> out(hd, hd + 128);
  for (int y = 0; y < h; y++) {
    const uint8_t *row = pixels + size_t(y) * size_t(w);
    for (int x = 0; x < w;) {
      int n = 1;
      while (x + n < w && n < 63 && row[x + n] == row[x]) n++;
      if (n > 1 || row[x] >= 64) out.push_back(uint8_t(192 + n));
      out.push_back(row[x]);
      x += n;
    }
  }
  out.push_back(12);
  if (!pal) pal = paleta;
  for (int i = 0; i < 768; i++) out.push_back(uint8_t(pal[i] * 4));
  std::fwrite(out.data(), 1, out.size(), f);
  return 0;
}
