// The graphic store: 64 file slots of FPG collections (used in place) and
// the maps of slot 0, with the built-ins that make and unload maps, tell a
// graphic's size and centre and convert its pixels through a table. Loading,
// saving and unloading FPG files, which involve the screen palette, are
// graphics' part (graphics/image_files.cpp).
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/builtin_arguments.h"
#include "resources/formats.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "core/core.h"

graphic_slot res_graphic_slots[max_fpg_slots];
int res_next_map_code = 1000;
res_image_hook res_process_fpg = nullptr, res_process_map = nullptr;

void free_map(int code) {
  std::free(res_graphic_slots[0].grf[code] - fmt::map_record);
  res_graphic_slots[0].grf[code] = nullptr;
}

// A free map code for `rec`: upwards from res_next_map_code, wrapping from 1999
// to 1000. 0 when all 1000 are in use.
int new_map_code(uint8_t *rec) {
  for (int i = 0; i < slot0_codes - first_map; i++) {
    int code = first_map + (res_next_map_code - first_map + i) % (slot0_codes - first_map);
    if (!res_graphic_slots[0].grf[code]) {
      res_graphic_slots[0].grf[code] = rec;
      return res_next_map_code = code;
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
    game_error(game::error_out_of_memory);
  }
  return code;
}

void set_map_record(uint8_t *block, int w, int h, int np) {
  write_le32(block + fmt::map_record + 52, uint32_t(w));
  write_le32(block + fmt::map_record + 56, uint32_t(h));
  write_le32(block + fmt::map_record + 60, uint32_t(np));
}

void init_graphic_store() {
  for (int i = 1; i < max_fpg_slots; i++) {
    std::free(res_graphic_slots[i].grf);
    std::free(res_graphic_slots[i].fpg);
  }
  std::free(res_graphic_slots[0].fpg);
  // Slot 0's table and the maps it holds (an earlier start in this process).
  if (res_graphic_slots[0].grf) {
    for (int code = first_map; code < slot0_codes; code++)
      if (res_graphic_slots[0].grf[code]) free_map(code);
    std::free(res_graphic_slots[0].grf);
  }
  std::memset(res_graphic_slots, 0, sizeof res_graphic_slots);
  res_graphic_slots[0].grf = static_cast<uint8_t **>(std::calloc(slot0_codes, sizeof(uint8_t *)));
  if (!res_graphic_slots[0].grf) fatal_error(1);
  res_next_map_code = first_map;
}

uint8_t *res_graphic(int file, int graph) {
  const graphic_lookup found = look_up_graphic(file, graph);
  if (found.error) game_error(found.error);
  return found.rec;
}

void builtin_unload_map() {
  BUILTIN_ARGUMENTS(unload_map);
  int code = args[1];
  if (code >= first_map && code < slot0_codes && res_graphic_slots[0].grf[code]) free_map(code);
}

void builtin_new_map() {
  BUILTIN_ARGUMENTS(new_map);
  int w = args[1], h = args[2], cx = args[3], cy = args[4], colour = args[5];
  args.result(0);
  if (w < 1 || w > fmt::max_side || h < 1 || h > fmt::max_side) return game_error(game::error_invalid_map_size);
  if (colour < 0 || colour > 255) return game_error(game::error_invalid_colour);
  if (cx < 0 || cy < 0 || cx >= w || cy >= h) return game_error(game::error_centre_outside_map);
  const size_t n = size_t(w) * size_t(h);
  auto *block = static_cast<uint8_t *>(std::malloc(map_block_head + 4 + n));
  if (!block) return game_error(game::error_out_of_memory);
  std::memset(block, 0, map_block_head);
  set_map_record(block, w, h, 1);
  write_le16(block + map_block_head, unsigned(cx));
  write_le16(block + map_block_head + 2, unsigned(cy));
  std::memset(block + map_block_head + 4, colour, n);
  vm_eval_stack[vm_sp] = register_map(block);
}

// graphic_info(file, graph, code) -> width, height, centre x or centre y
void builtin_graphic_info() {
  BUILTIN_ARGUMENTS(graphic_info);
  const int32_t file = args[1], graph = args[2], code = args[3];
  args.result(0);
  uint8_t *rec = res_graphic(file, graph);
  if (!rec) return;
  int cx, cy;
  grf_centre(rec, &cx, &cy);
  if (code < 0 || code > 3) return game_error(game::error_invalid_information_code);
  const int32_t v[4] = {grf_width(rec), grf_height(rec), cx, cy};
  vm_eval_stack[vm_sp] = v[code];
}

// convert_palette(file, graph, table) -> file: every pixel p becomes word table + p
void builtin_convert_palette() {
  BUILTIN_ARGUMENTS(convert_palette);
  const int32_t file = args[1], graph = args[2], table = args[3];
  args.result(file);
  if (!data_bytes(table, 256 * 4)) return game_error(game::error_invalid_palette_conversion);
  uint8_t *rec = res_graphic(file, graph);
  if (!rec) return;
  uint8_t map[256];
  for (int c = 0; c < 256; c++) map[c] = uint8_t(vm_mem[table + c]);
  uint8_t *p = grf_pixels(rec);
  const size_t n = size_t(grf_width(rec)) * size_t(grf_height(rec));
  for (size_t i = 0; i < n; i++) p[i] = map[p[i]];
}
