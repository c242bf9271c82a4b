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

graphic_slot graphic_slots[max_fpg_slots];
int graphic_code_bound = 2000;
int next_map_code = 1000;
int forced_palette = 0;
int palette_loaded = 0;
res_image_hook process_fpg = nullptr, process_map = nullptr;

namespace {

constexpr int slot0_codes = 2000, fpg_codes = 1000, first_map = 1000;
constexpr size_t map_block_head = fmt::map_points;  // 1394 bytes before the points

void free_map(int code) {
  std::free(graphic_slots[0].grf[code] - fmt::map_record);
  graphic_slots[0].grf[code] = nullptr;
}

// A free map code for `rec`: upwards from next_map_code, wrapping from 1999
// to 1000. 0 when all 1000 are in use.
int new_map_code(uint8_t *rec) {
  for (int i = 0; i < slot0_codes - first_map; i++) {
    int code = first_map + (next_map_code - first_map + i) % (slot0_codes - first_map);
    if (!graphic_slots[0].grf[code]) {
      graphic_slots[0].grf[code] = rec;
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
    game_error(100);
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
      return game_error(144), 0;
    }
    fmt::clamp_palette(img + fmt::map_palette);
    if (!palette_loaded) res_adopt_palette(img + fmt::map_palette);
    palette_loaded = 1;
    remap_pixels(img + m.pixels, m.w * m.h, img + fmt::map_palette, nullptr);
    set_map_record(img, m.w, m.h, m.np);
    return register_map(img);
  }
  if (is_pcx(img, len)) {
    fmt::pcx_info p = fmt::pcx_parse(img);
    // Sizes no coded data of this length could fill are refused as well.
    if ((p.w == 0 && p.h == 0) || p.w < 0 || p.h < 0 || uint64_t(p.w) * uint64_t(p.h) > fmt::pcx_max_coded(len)) {
      std::free(img);
      return game_error(144), 0;
    }
    const size_t n = size_t(p.w) * size_t(p.h);
    auto *block = static_cast<uint8_t *>(std::malloc(map_block_head + n));
    if (!block) {
      std::free(img);
      return game_error(100), 0;
    }
    std::memset(block, 0, map_block_head);
    decode_pcx(img, len, block + map_block_head);
    if (pcx_palette) remap_pixels(block + map_block_head, int(n), pcx_palette, nullptr);
    std::free(img);
    pcx_palette = nullptr;
    set_map_record(block, p.w, p.h, 0);
    return register_map(block);
  }
  std::free(img);
  return game_error(144), 0;
}

void save_graphic(bool pcx) {
  char name[260];
  std::snprintf(name, sizeof name, "%s", string_at(arg(3, 3)));
  int file = arg(3, 1), graph = arg(3, 2);
  builtin_return(3, 0);
  uint8_t *rec = res_graphic(file, graph);
  if (!rec) return;
  FILE *f = open_save_file(name);
  if (!f) return game_error(123);
  const int w = grf_width(rec), h = grf_height(rec);
  int bad = pcx ? save_pcx_image(grf_pixels(rec), w, h, f) : save_map_image(grf_pixels(rec), w, h, f);
  std::fclose(f);
  if (bad) return game_error(100);
  eval_stack[sp] = 1;
}

}  // namespace

void init_graphic_store() {
  for (int i = 1; i < max_fpg_slots; i++) {
    std::free(graphic_slots[i].grf);
    std::free(graphic_slots[i].fpg);
  }
  std::free(graphic_slots[0].fpg);
  std::memset(graphic_slots, 0, sizeof graphic_slots);
  graphic_slots[0].grf = static_cast<uint8_t **>(std::calloc(slot0_codes, sizeof(uint8_t *)));
  if (!graphic_slots[0].grf) fatal_error(1);
  next_map_code = first_map;
  palette_loaded = 0;
}

uint8_t *res_graphic(int file, int graph) {
  if (file < 0 || file >= max_fpg_slots) return game_error(109), nullptr;
  graphic_code_bound = file == 0 ? slot0_codes : fpg_codes;
  if (graph < 1 || graph >= graphic_code_bound) return game_error(110), nullptr;
  if (!graphic_slots[file].grf) return game_error(111), nullptr;
  if (!graphic_slots[file].grf[graph]) return game_error(121), nullptr;
  return graphic_slots[file].grf[graph];
}

void res_adopt_palette(const uint8_t *pal) {
  if (std::memcmp(pal, game_palette, fmt::pal_bytes) == 0) return;
  if (fade_target_r <= 62 || fade_target_g <= 62 || fade_target_b <= 62) {
    fade_on_new_palette = 1;
    fade_off_now();
  }
  std::memcpy(game_palette, pal, fmt::pal_bytes);
  palette_changed();
}

void builtin_load_fpg() {
  char *name = string_at(arg(1, 1));
  builtin_return(1, 0);
  int slot = 0;
  while (slot < max_fpg_slots && graphic_slots[slot].fpg) slot++;
  if (slot == max_fpg_slots) return game_error(104);
  uint8_t **table = slot ? static_cast<uint8_t **>(std::calloc(fpg_codes, sizeof(uint8_t *))) : graphic_slots[0].grf;
  if (!table) return game_error(100);
  auto drop_table = [&] {
    if (slot) std::free(table);
  };
  uint8_t *img;
  size_t len;
  if (!res_fetch(name, 105, &img, &len, true)) return drop_table();
  if (!fmt::has_signature(img, len, fmt::sig_fpg) || len < fmt::fpg_records) {
    std::free(img);
    drop_table();
    return game_error(106);
  }
  if (process_fpg) process_fpg(img, int(len));
  uint8_t *pal = img + fmt::fpg_palette;
  fmt::clamp_palette(pal);
  if (!palette_loaded) {
    res_adopt_palette(pal);
    palette_loaded = 1;
  }
  uint8_t remap[256];
  bool remapping = palette_crc(pal) != palette_checksum;
  if (remapping) {
    remap[0] = 0;
    for (int c = 1; c < 256; c++) {
      find_color(pal[3 * c], pal[3 * c + 1], pal[3 * c + 2]);
      remap[c] = found_colour;
    }
  }
  if (slot == 0) std::memset(table, 0, fpg_codes * sizeof(uint8_t *));
  graphic_slots[slot].fpg = img;
  graphic_slots[slot].fpg_len = len;
  graphic_slots[slot].grf = table;
  std::printf("num: %d ptr: %x\n", slot, unsigned(uintptr_t(img)));
  size_t end = fmt::fpg_walk(img, len, [&](int code, uint8_t *rec) {
    table[code] = rec;
    if (remapping) remap_pixels(grf_pixels(rec), grf_width(rec) * grf_height(rec), nullptr, remap);
  });
  std::printf("fpg search ended, %x: ptr: %x\n", unsigned(uintptr_t(img + len)), unsigned(uintptr_t(img + end)));
  eval_stack[sp] = slot;
}

void builtin_unload_fpg() {
  int slot = arg(1, 1);
  builtin_return(1, 0);
  if (slot < 0 || slot >= max_fpg_slots) return game_error(109);
  if (!graphic_slots[slot].fpg) {
    game_error(109);
  } else {
    std::free(graphic_slots[slot].fpg);
    graphic_slots[slot].fpg = nullptr;
    graphic_slots[slot].fpg_len = 0;
  }
  if (!graphic_slots[slot].grf) return;
  if (slot == 0) {
    std::memset(graphic_slots[0].grf, 0, fpg_codes * sizeof(uint8_t *));
  } else {
    std::free(graphic_slots[slot].grf);
    graphic_slots[slot].grf = nullptr;
  }
}

void builtin_load_map() {
  char *name = string_at(arg(1, 1));
  eval_stack[sp] = 0;
  int code = load_map_file(name);
  eval_stack[sp] = code;
}

void builtin_unload_map() {
  int code = arg(1, 1);
  if (code >= first_map && code < slot0_codes && graphic_slots[0].grf[code]) free_map(code);
}

void builtin_new_map() {
  int w = arg(5, 1), h = arg(5, 2), cx = arg(5, 3), cy = arg(5, 4), colour = arg(5, 5);
  builtin_return(5, 0);
  if (w < 1 || w > fmt::max_side || h < 1 || h > fmt::max_side) return game_error(153);
  if (colour < 0 || colour > 255) return game_error(154);
  if (cx < 0 || cy < 0 || cx >= w || cy >= h) return game_error(155);
  const size_t n = size_t(w) * size_t(h);
  auto *block = static_cast<uint8_t *>(std::malloc(map_block_head + 4 + n));
  if (!block) return game_error(100);
  std::memset(block, 0, map_block_head);
  set_map_record(block, w, h, 1);
  fmt::put16(block + map_block_head, unsigned(cx));
  fmt::put16(block + map_block_head + 2, unsigned(cy));
  std::memset(block + map_block_head + 4, colour, n);
  eval_stack[sp] = register_map(block);
}

void builtin_save_map() { save_graphic(false); }
void builtin_save_pcx() { save_graphic(true); }
