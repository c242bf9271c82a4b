// Shared set-up of the sprite, composition and text tests: a game whose main
// process starts `kids` idle processes and waits, graphics made in memory
// and put in file slot 0, and views of the frame buffer.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "resources/resources.h"
#include "core/builtin_table.h"
#include "tests/harness.h"

namespace spr {

// Source of a game whose main process makes `kids` idle processes, then
// waits frame after frame.
inline std::string idle_game(int kids, const std::string &extra = "") {
  std::string s = ".global kid[" + std::to_string(kids > 0 ? kids : 1) + "]\nprocess main\n";
  for (int i = 0; i < kids; i++) s += "  push_const kid+" + std::to_string(i) + "\n  call_process idler\n  assign_drop\n";
  s += "ml:\n  frame\n  jump ml\nprocess idler\n  param_count 0\nil:\n  frame\n  jump il\n" + extra;
  return s;
}

struct Screen : harness::Game {
  std::vector<std::unique_ptr<std::vector<uint8_t>>> records;
  std::vector<int> codes;

  explicit Screen(int kids = 0, const std::string &extra = "") : harness::Game(idle_game(kids, extra)) {
    frames(1);  // the kids exist and wait
    clear(0);
  }
  ~Screen() {
    for (int c : codes) res_graphic_slots[0].grf[c] = nullptr;
  }
  // Graphic `code` of file 0, w x h, pixel (i, j) = f(i, j); with a centre
  // when cx >= 0.
  uint8_t *add(int code, int w, int h, const std::function<int(int, int)> &f, int cx = -1, int cy = -1) {
    const int np = cx >= 0 ? 1 : 0;
    auto rec = std::make_unique<std::vector<uint8_t>>(64 + 4 * np + size_t(w) * size_t(h), 0);
    uint8_t *r = rec->data();
    auto put32 = [&](int at, int32_t v) { write_le32(r + at, uint32_t(v)); };
    put32(0, code);
    put32(52, w);
    put32(56, h);
    put32(60, np);
    if (np) write_le16(r + 64, unsigned(cx)), write_le16(r + 66, unsigned(cy));
    uint8_t *px = r + 64 + 4 * np;
    for (int j = 0; j < h; j++)
      for (int i = 0; i < w; i++) px[j * w + i] = uint8_t(f(i, j));
    res_graphic_slots[0].grf[code] = r;
    codes.push_back(code);
    records.push_back(std::move(rec));
    return r;
  }
  void clear(int c) {
    std::memset(gfx_frame_buffer, c, size_t(gfx_screen_width) * size_t(gfx_screen_height));
    std::memset(gfx_background_buffer, c, size_t(gfx_screen_width) * size_t(gfx_screen_height));
    clear_dirty_spans();
  }
  uint8_t at(int x, int y) const { return gfx_frame_buffer[y * gfx_screen_width + x]; }
  // Pixels of colour c in the frame buffer.
  int count(int c) const {
    int n = 0;
    for (int i = 0; i < gfx_screen_width * gfx_screen_height; i++) n += gfx_frame_buffer[i] == c;
    return n;
  }
  int kid(int i) { return vm_mem[addr("kid") + i]; }
};

// Pushes the arguments, runs the built-in and answers the result it leaves.
inline int call(void (*routine)(), std::initializer_list<int32_t> args) {
  for (int32_t a : args) vm_eval_stack[++vm_sp] = a;
  routine();
  return vm_eval_stack[vm_sp--];
}

// A process's sprite locals in one go.
inline void place(int pid, int graph, int x, int y, int z = 0, int flags = 0, int size = 100, int angle = 0) {
  game_word *r = vm_mem + pid;
  r[pr::graph] = graph, r[pr::x] = x, r[pr::y] = y, r[pr::z] = z;
  r[pr::flags] = flags, r[pr::size] = size, r[pr::angle] = angle;
  r[pr::file] = 0, r[pr::region_no] = 0, r[pr::graph_table] = 0, r[pr::resolution] = 0, r[pr::coord_type] = 0;
}

}  // namespace spr
