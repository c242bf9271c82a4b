// The graphic store: 64 file slots of FPG collections (used in place) and
// the maps of slot 0, with the built-ins that load, make, unload and save
// them, and the palette adoption step shared by every image loader.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "builtins/builtins.h"
#include "graphics/graphics.h"
#include "resources/formats.h"
#include "resources/resources.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

graphic_slot g[max_fpg_slots];
int max_grf = 2000;
int next_map_code = 1000;
int forced_palette = 0;
int paleta_cargada = 0;
res_image_hook process_fpg = nullptr, process_map = nullptr;

namespace {

constexpr int slot0_codes = 2000, fpg_codes = 1000, first_map = 1000;
constexpr size_t map_block_head = fmt::map_points;  // 1394 bytes before the points

void free_map(int code) {
  std::free(g[0].grf[code] - fmt::map_record);
  g[0].grf[code] = nullptr;
}

// A free map code for `rec`: upwards from next_map_code, wrapping from 1999
// to 1000. 0 when all 1000 are in use.
int new_map_code(uint8_t *rec) {
  for (int i = 0; i < slot0_codes - first_map; i++) {
    int code = first_map + (next_map_code - first_map + i) % (slot0_codes - first_map);
    if (!g[0].grf[code]) {
      g[0].grf[code] = rec;
      return next_map_code = code;
    }
  }
  return 0;
}

// Gives a finished map block its code; on failure (all codes taken) it is
// released and error 100 reported. The code, or 0.
int register_map(uint8_t *block) {
  int code = new_map_code(block + fmt::map_record);
  if (!code) {
    std::free(block);
    e(100);
  }
  return code;
}

void set_map_record(uint8_t *block, int w, int h, int np) {
  fmt::put32(block + fmt::map_record + 52, uint32_t(w));
  fmt::put32(block + fmt::map_record + 56, uint32_t(h));
  fmt::put32(block + fmt::map_record + 60, uint32_t(np));
}

// load_map's body: the map code, or 0 after an error.
int load_map_file(char *name) {
  uint8_t *img;
  size_t len;
  if (!res_fetch(name, 143, &img, &len)) return 0;
  if (fmt::has_signature(img, len, fmt::sig_map)) {
    if (process_map) process_map(img, int(len));
    fmt::map_info m;
    if (!fmt::map_parse(img, len, &m)) {
      std::free(img);
      return e(144), 0;
    }
    fmt::clamp_palette(img + fmt::map_palette);
    if (!paleta_cargada) res_adopt_palette(img + fmt::map_palette);
    paleta_cargada = 1;
    adaptar(img + m.pixels, m.w * m.h, img + fmt::map_palette, nullptr);
    set_map_record(img, m.w, m.h, m.np);
    return register_map(img);
  }
  if (es_PCX(img, len)) {
    fmt::pcx_info p = fmt::pcx_parse(img);
    // Sizes no coded data of this length could fill are refused as well.
    if ((p.w == 0 && p.h == 0) || p.w < 0 || p.h < 0 || uint64_t(p.w) * uint64_t(p.h) > fmt::pcx_max_coded(len)) {
      std::free(img);
      return e(144), 0;
    }
    const size_t n = size_t(p.w) * size_t(p.h);
    auto *block = static_cast<uint8_t *>(std::malloc(map_block_head + n));
    if (!block) {
      std::free(img);
      return e(100), 0;
    }
    std::memset(block, 0, map_block_head);
    descomprime_PCX(img, len, block + map_block_head);
    if (pcxdac) adaptar(block + map_block_head, int(n), pcxdac, nullptr);
    std::free(img);
    pcxdac = nullptr;
    set_map_record(block, p.w, p.h, 0);
    return register_map(block);
  }
  std::free(img);
  return e(144), 0;
}

void save_graphic(bool pcx) {
  char name[260];
  std::snprintf(name, sizeof name, "%s", string_at(arg(3, 3)));
  int file = arg(3, 1), graph = arg(3, 2);
  retorna(3, 0);
  uint8_t *rec = res_graphic(file, graph);
  if (!rec) return;
  FILE *f = open_save_file(name);
  if (!f) return e(123);
  const int w = grf_width(rec), h = grf_height(rec);
  int bad = pcx ? graba_PCX(grf_pixels(rec), w, h, f) : graba_MAP(grf_pixels(rec), w, h, f);
  std::fclose(f);
  if (bad) return e(100);
  pila[sp] = 1;
}

}  // namespace

void init_graphic_store() {
  for (int i = 1; i < max_fpg_slots; i++) {
    std::free(g[i].grf);
    std::free(g[i].fpg);
  }
  std::free(g[0].fpg);
  std::memset(g, 0, sizeof g);
  g[0].grf = static_cast<uint8_t **>(std::calloc(slot0_codes, sizeof(uint8_t *)));
  if (!g[0].grf) exer(1);
  next_map_code = first_map;
  paleta_cargada = 0;
}

uint8_t *res_graphic(int file, int graph) {
  if (file < 0 || file >= max_fpg_slots) return e(109), nullptr;
  max_grf = file == 0 ? slot0_codes : fpg_codes;
  if (graph < 1 || graph >= max_grf) return e(110), nullptr;
  if (!g[file].grf) return e(111), nullptr;
  if (!g[file].grf[graph]) return e(121), nullptr;
  return g[file].grf[graph];
}

void res_adopt_palette(const uint8_t *pal) {
  if (std::memcmp(pal, paleta, fmt::pal_bytes) == 0) return;
  if (dacout_r <= 62 || dacout_g <= 62 || dacout_b <= 62) {
    hacer_fade = 1;
    fade_off_now();
  }
  std::memcpy(paleta, pal, fmt::pal_bytes);
  nueva_paleta();
}

void bif::load_fpg() {
  char *name = string_at(arg(1, 1));
  retorna(1, 0);
  int slot = 0;
  while (slot < max_fpg_slots && g[slot].fpg) slot++;
  if (slot == max_fpg_slots) return e(104);
  uint8_t **table = slot ? static_cast<uint8_t **>(std::calloc(fpg_codes, sizeof(uint8_t *))) : g[0].grf;
  if (!table) return e(100);
  auto drop_table = [&] {
    if (slot) std::free(table);
  };
  uint8_t *img;
  size_t len;
  if (!res_fetch(name, 105, &img, &len, true)) return drop_table();
  if (!fmt::has_signature(img, len, fmt::sig_fpg) || len < fmt::fpg_records) {
    std::free(img);
    drop_table();
    return e(106);
  }
  if (process_fpg) process_fpg(img, int(len));
  uint8_t *pal = img + fmt::fpg_palette;
  fmt::clamp_palette(pal);
  if (!paleta_cargada) {
    res_adopt_palette(pal);
    paleta_cargada = 1;
  }
  uint8_t remap[256];
  bool remapping = palette_crc(pal) != palcrc;
  if (remapping) {
    remap[0] = 0;
    for (int c = 1; c < 256; c++) {
      find_color(pal[3 * c], pal[3 * c + 1], pal[3 * c + 2]);
      remap[c] = find_col;
    }
  }
  if (slot == 0) std::memset(table, 0, fpg_codes * sizeof(uint8_t *));
  g[slot].fpg = img;
  g[slot].fpg_len = len;
  g[slot].grf = table;
  std::printf("num: %d ptr: %x\n", slot, unsigned(uintptr_t(img)));
  size_t end = fmt::fpg_walk(img, len, [&](int code, uint8_t *rec) {
    table[code] = rec;
    if (remapping) adaptar(grf_pixels(rec), grf_width(rec) * grf_height(rec), nullptr, remap);
  });
  std::printf("fpg search ended, %x: ptr: %x\n", unsigned(uintptr_t(img + len)), unsigned(uintptr_t(img + end)));
  pila[sp] = slot;
}

void bif::unload_fpg() {
  int slot = arg(1, 1);
  retorna(1, 0);
  if (slot < 0 || slot >= max_fpg_slots) return e(109);
  if (!g[slot].fpg) {
    e(109);
  } else {
    std::free(g[slot].fpg);
    g[slot].fpg = nullptr;
    g[slot].fpg_len = 0;
  }
  if (!g[slot].grf) return;
  if (slot == 0) {
    std::memset(g[0].grf, 0, fpg_codes * sizeof(uint8_t *));
  } else {
    std::free(g[slot].grf);
    g[slot].grf = nullptr;
  }
}

void bif::load_map() {
  char *name = string_at(arg(1, 1));
  pila[sp] = 0;
  int code = load_map_file(name);
  pila[sp] = code;
}

void bif::unload_map() {
  int code = arg(1, 1);
  if (code >= first_map && code < slot0_codes && g[0].grf[code]) free_map(code);
}

void bif::new_map() {
  int w = arg(5, 1), h = arg(5, 2), cx = arg(5, 3), cy = arg(5, 4), colour = arg(5, 5);
  retorna(5, 0);
  if (w < 1 || w > fmt::max_side || h < 1 || h > fmt::max_side) return e(153);
  if (colour < 0 || colour > 255) return e(154);
  if (cx < 0 || cy < 0 || cx >= w || cy >= h) return e(155);
  const size_t n = size_t(w) * size_t(h);
  auto *block = static_cast<uint8_t *>(std::malloc(map_block_head + 4 + n));
  if (!block) return e(100);
  std::memset(block, 0, map_block_head);
  set_map_record(block, w, h, 1);
  fmt::put16(block + map_block_head, unsigned(cx));
  fmt::put16(block + map_block_head + 2, unsigned(cy));
  std::memset(block + map_block_head + 4, colour, n);
  pila[sp] = register_map(block);
}

void bif::load_screen() {
  char *name = string_at(arg(1, 1));
  pila[sp] = 0;
  int code = load_map_file(name);
  pila[++sp] = 0;
  pila[++sp] = code;
  bif::put_screen();
  sp--;  // put_screen's result
  if (code) free_map(code);
  pila[sp] = 0;
}

void bif::save_map() { save_graphic(false); }
void bif::save_pcx() { save_graphic(true); }
