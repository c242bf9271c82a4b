// load_map on any bytes (MAP or PCX), then the map read whole and unloaded.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("f.map", data, size);
  gfx_palette_loaded = 0;
  int code = fuzzenv::call(builtin_load_map, {fuzzenv::str("f.map")});
  unsigned sum = 0;
  if (code) sum += fuzzenv::touch(res_graphic_slots[0].grf[code]);
  fuzzenv::call(builtin_unload_map, {code});
  fuzzenv::sink = sum;
  return 0;
}
