// load_fpg on any bytes, then every registered graphic read whole.
#include "fuzz_env.h"

// The comma expression runs the shared set-up and returns 0.
extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("f.fpg", data, size);
  gfx_palette_loaded = 0;
  int slot = fuzzenv::call(builtin_load_fpg, {fuzzenv::str("f.fpg")});
  unsigned sum = 0;
  // Only a slot given a graphic table is walked; codes 1..999 are read pixel by pixel.
  if (res_graphic_slots[slot].grf)
    for (int code = 1; code < 1000; code++)
      if (res_graphic_slots[slot].grf[code]) sum += fuzzenv::touch(res_graphic_slots[slot].grf[code]);
  // The slot is unloaded whatever was read, so slots don't pile up across inputs.
  fuzzenv::call(builtin_unload_fpg, {slot});
  fuzzenv::sink = sum;
  return 0;
}
