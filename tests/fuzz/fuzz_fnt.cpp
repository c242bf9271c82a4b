// load_fnt on any bytes, then every character painted through a text in
// that font (a font that loads must never make the painter read outside it).
#include "fuzz_env.h"

namespace {
int32_t screen_a[64 * 48], screen_b[64 * 48];
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzenv::start();
  gfx_frame_buffer = reinterpret_cast<uint8_t *>(screen_a);
  gfx_background_buffer = reinterpret_cast<uint8_t *>(screen_b);
  gfx_screen_width = 64 * 4, gfx_screen_height = 48;
  system_font();
  // a string of every character code 1..255 at word 300
  for (int c = 1; c < 256; c++) vm_memb[300 * 4 + c - 1] = uint8_t(c);
  vm_memb[300 * 4 + 255] = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("f.fnt", data, size);
  int slot = fuzzenv::call(builtin_load_fnt, {fuzzenv::str("f.fnt")});
  if (slot) {
    for (int code = 0; code < 9; code++) {
      int t = fuzzenv::call(builtin_write, {slot, (code - 4) * 40, 20, code, 300});
      paint_text_slots(0);
      fuzzenv::call(builtin_delete_text, {t});
    }
    fuzzenv::call(builtin_unload_fnt, {slot});
  }
  return 0;
}
