// The built-ins that load and save image files, and unload an FPG file: a
// file's palette becomes the screen palette when none was adopted yet, and
// the pixels of a file whose palette differs are mapped to the screen
// palette.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/core.h"
#include "graphics/image_files.h"
#include "graphics/palette.h"
#include "resources/formats.h"
#include "resources/resources.h"

int gfx_forced_palette = 0;
int gfx_palette_loaded = 0;

namespace {

// The first 1352 bytes of a palette file on disk are read so that palette_place can find the
// palette in them; a packfile member is handed over whole instead.
constexpr size_t pal_head = 1352;  // load_pal reads this much of a file

// Deleter for the unique_ptr in load_pal, so every early return there closes the file.
struct file_closer {
  void operator()(FILE *f) const { std::fclose(f); }
};


// save_map and save_pcx (file, graph, file name): they take the same arguments.
void save_graphic(builtin_arguments<builtin_argument_count_save_map> args, bool pcx) {
  // The file name is copied into a 260-byte buffer, so snprintf cuts a longer name short.
  char name[260];
  std::snprintf(name, sizeof name, "%s", string_at(args[3]));
  int file = args[1], graph = args[2];
  args.result(0);
  uint8_t *rec = res_graphic(file, graph);
  // A file and graph that name no graphic returns 0 without raising an error.
  if (!rec) return;
  // Written aside and moved over the old file only when whole: a full disk
  // leaves the old file as it was and reports the file as not writable.
  save_file f(name);
  if (!f.stream()) return game_error(game::error_cannot_create_file);
  const int w = grf_width(rec), h = grf_height(rec);
  // A nonzero result from either writer is reported as out of memory; the result stays 0 unless
  // every step succeeds.
  int bad = pcx ? save_pcx_image(grf_pixels(rec), w, h, f.stream(), gfx_game_palette)
                : save_map_image(grf_pixels(rec), w, h, f.stream(), gfx_game_palette);
  if (bad) return game_error(game::error_out_of_memory);
  if (!f.commit()) return game_error(game::error_cannot_create_file);
  vm_eval_stack[vm_sp] = 1;
}

}  // namespace

int load_map_file(char *name) {
  uint8_t *img;
  size_t len;
  if (!res_fetch(name, game::error_map_not_found, &img, &len)) return 0;
  if (fmt::has_signature(img, len, fmt::sig_map)) {
    // The hook sees the raw file before map_parse checks it.
    if (res_process_map) res_process_map(img, int(len));
    fmt::map_info m;
    if (!fmt::map_parse(img, len, &m)) {
      std::free(img);
      return game_error(game::error_not_a_map), 0;
    }
    // Only the first file to bring a palette adopts it; the pixels are still mapped from the
    // file's own palette to the screen palette, so a map whose palette differs keeps its colours
    // as closely as the screen palette allows.
    fmt::clamp_palette(img + fmt::map_palette);
    if (!gfx_palette_loaded) adopt_palette(img + fmt::map_palette);
    gfx_palette_loaded = 1;
    remap_pixels(img + m.pixels, m.w * m.h, img + fmt::map_palette, nullptr);
    set_map_record(img, m.w, m.h, m.np);
    return register_map(img);
  }
  if (is_pcx(img, len)) {
    fmt::pcx_info p = fmt::pcx_parse(img);
    // Sizes no coded data of this length could fill are refused as well.
    if ((p.w == 0 && p.h == 0) || p.w < 0 || p.h < 0 || uint64_t(p.w) * uint64_t(p.h) > fmt::pcx_max_coded(len)) {
      std::free(img);
      return game_error(game::error_not_a_map), 0;
    }
    const size_t n = size_t(p.w) * size_t(p.h);
    // The block is the map header, zeroed here and filled by set_map_record, followed by w x h
    // decoded pixels.
    auto *block = static_cast<uint8_t *>(std::malloc(map_block_head + n));
    if (!block) {
      std::free(img);
      return game_error(game::error_out_of_memory), 0;
    }
    std::memset(block, 0, map_block_head);
    decode_pcx(img, len, block + map_block_head);
    if (res_pcx_palette && !gfx_palette_loaded) {
      adopt_palette(res_pcx_palette);
      gfx_palette_loaded = 1;
    }
    // When res_pcx_palette is null the pixels are kept exactly as decoded.
    if (res_pcx_palette) remap_pixels(block + map_block_head, int(n), res_pcx_palette, nullptr);
    std::free(img);
    // Cleared so that a later load cannot pick up this file's palette.
    res_pcx_palette = nullptr;
    set_map_record(block, p.w, p.h, 0);
    return register_map(block);
  }
  std::free(img);
  return game_error(game::error_not_a_map), 0;
}

void adopt_palette(const uint8_t *pal) {
  // An identical palette returns before any fade or palette_changed call.
  if (std::memcmp(pal, gfx_game_palette, fmt::pal_bytes) == 0) return;
  if (gfx_fade_target_r <= 62 || gfx_fade_target_g <= 62 || gfx_fade_target_b <= 62) {
    gfx_fade_on_new_palette = 1;
    fade_off_now();
  }
  std::memcpy(gfx_game_palette, pal, fmt::pal_bytes);
  palette_changed();
}

void builtin_load_fpg() {
  BUILTIN_ARGUMENTS(load_fpg);
  char *name = string_at(args[1]);
  args.result(0);
  int slot = 0;
  while (slot < max_fpg_slots && res_graphic_slots[slot].fpg) slot++;
  if (slot == max_fpg_slots) return game_error(game::error_too_many_graphic_files);
  // Slot 0 reuses its existing table, while other slots get a zeroed table of fpg_codes pointers
  // that drop_table frees if the load fails.
  uint8_t **table = slot ? static_cast<uint8_t **>(std::calloc(fpg_codes, sizeof(uint8_t *))) : res_graphic_slots[0].grf;
  if (!table) return game_error(game::error_out_of_memory);
  auto drop_table = [&] {
    if (slot) std::free(table);
  };
  uint8_t *img;
  size_t len;
  if (!res_fetch(name, game::error_file_not_found, &img, &len, true)) return drop_table();
  if (!fmt::has_signature(img, len, fmt::sig_fpg) || len < fmt::fpg_records) {
    std::free(img);
    drop_table();
    return game_error(game::error_not_an_fpg);
  }
  if (res_process_fpg) res_process_fpg(img, int(len));
  uint8_t *pal = img + fmt::fpg_palette;
  fmt::clamp_palette(pal);
  if (!gfx_palette_loaded) {
    adopt_palette(pal);
    gfx_palette_loaded = 1;
  }
  uint8_t remap[256];
  bool remapping = palette_crc(pal) != gfx_palette_checksum;
  if (remapping) {
    // Colour 0 always stays 0, and the other 255 colours go to find_color with the file's red,
    // green and blue.
    remap[0] = 0;
    for (int c = 1; c < 256; c++) {
      remap[c] = find_color(pal[3 * c], pal[3 * c + 1], pal[3 * c + 2]);
    }
  }
  // The slot-0 table is cleared only after the file has passed the checks, so a refused file
  // leaves the earlier entries in place.
  if (slot == 0) std::memset(table, 0, fpg_codes * sizeof(uint8_t *));
  res_graphic_slots[slot].fpg = img;
  res_graphic_slots[slot].fpg_len = len;
  res_graphic_slots[slot].grf = table;
  diagnostic("num: %d ptr: %x\n", slot, unsigned(uintptr_t(img)));
  // Each table entry points into img, so img must stay allocated until unload_fpg frees it; the
  // returned end is used only by the diagnostic.
  size_t end = fmt::fpg_walk(img, len, [&](int code, uint8_t *rec) {
    table[code] = rec;
    if (remapping) remap_pixels(grf_pixels(rec), grf_width(rec) * grf_height(rec), nullptr, remap);
  });
  diagnostic("fpg search ended, %x: ptr: %x\n", unsigned(uintptr_t(img + len)), unsigned(uintptr_t(img + end)));
  vm_eval_stack[vm_sp] = slot;
}

void builtin_unload_fpg() {
  BUILTIN_ARGUMENTS(unload_fpg);
  int slot = args[1];
  args.result(0);
  if (slot < 0 || slot >= max_fpg_slots) return game_error(game::error_invalid_file);
  // A slot that holds no FPG raises an error, but its table is still emptied below.
  if (!res_graphic_slots[slot].fpg) {
    game_error(game::error_invalid_file);
  } else {
    std::free(res_graphic_slots[slot].fpg);
    res_graphic_slots[slot].fpg = nullptr;
    res_graphic_slots[slot].fpg_len = 0;
  }
  if (!res_graphic_slots[slot].grf) return;
  // The slot-0 table is zeroed rather than freed because load_fpg reuses it.
  if (slot == 0) {
    std::memset(res_graphic_slots[0].grf, 0, fpg_codes * sizeof(uint8_t *));
  } else {
    std::free(res_graphic_slots[slot].grf);
    res_graphic_slots[slot].grf = nullptr;
  }
}

void builtin_load_map() {
  BUILTIN_ARGUMENTS(load_map);
  char *name = string_at(args[1]);
  // The result is 0 before the load, so an error raised inside load_map_file still leaves 0.
  vm_eval_stack[vm_sp] = 0;
  int code = load_map_file(name);
  vm_eval_stack[vm_sp] = code;
}

void builtin_load_pal() {
  BUILTIN_ARGUMENTS(load_pal);
  char *name = string_at(args[1]);
  args.result(0);
  if (gfx_forced_palette) return game_error(game::error_invalid_palette_file);
  std::vector<uint8_t> head;  // the file's first bytes (a packfile member whole)
  size_t file_len = 0;
  std::unique_ptr<FILE, file_closer> f;
  // read_packfile gives -2 for out of memory, 0 for a damaged member, or the member's length with
  // its bytes in res_packfile_member; with no packfile entries the file is read from disk.
  int r = res_packfile_entries ? read_packfile(name) : -1;
  if (r == -2) return game_error(game::error_out_of_memory);
  if (r == 0) return game_error(game::error_damaged_file);
  if (r > 0) {
    head.assign(res_packfile_member, res_packfile_member + r);
    std::free(res_packfile_member);
    res_packfile_member = nullptr;
    file_len = size_t(r);
  } else {
    f.reset(mox_open_file(name));
    if (!f) return game_error(game::error_palette_not_found);
    head.resize(pal_head);
    // The head is shrunk to the bytes actually read, so a short file gives a short head.
    head.resize(std::fread(head.data(), 1, pal_head, f.get()));
    // If seeking to the end fails, the file length is taken as 0.
    file_len = std::fseek(f.get(), 0, SEEK_END) == 0 ? size_t(std::max(0L, std::ftell(f.get()))) : 0;
  }
  // -1 means the data is not a palette, any other negative value means the palette is the file's
  // last 768 bytes, and a value of 0 or more is its offset in the head.
  long at = palette_place(head.data(), head.size(), file_len);
  if (at == -1) return game_error(game::error_not_a_palette);
  uint8_t pal[fmt::pal_bytes];
  if (at >= 0) {
    std::memcpy(pal, head.data() + at, sizeof pal);
    fmt::clamp_palette(pal);
  } else {
    if (f) {
      if (std::fseek(f.get(), -long(sizeof pal), SEEK_END) != 0 || std::fread(pal, 1, sizeof pal, f.get()) != sizeof pal)
        return game_error(game::error_not_a_palette);
    } else {
      std::memcpy(pal, head.data() + file_len - sizeof pal, sizeof pal);
    }
    // The trailing palette holds 8-bit values, and dividing by 4 makes them 6-bit: for example 252
    // becomes 63.
    for (uint8_t &c : pal) c /= 4;
  }
  adopt_palette(pal);
  gfx_palette_loaded = 1;
  vm_eval_stack[vm_sp] = 1;
}

void builtin_save_map() {
  BUILTIN_ARGUMENTS(save_map);
  save_graphic(args, false);
}
void builtin_save_pcx() {
  BUILTIN_ARGUMENTS(save_pcx);
  save_graphic(args, true);
}
