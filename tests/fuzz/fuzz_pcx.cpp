// The PCX decoder on any bytes after a valid 8-bit header, decoded through
// load_map as a game would.
#include "fuzz_env.h"
#include "resources/formats.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> f(data, data + size);
  if (f.size() < fmt::pcx_header) f.resize(fmt::pcx_header);
  f[2] = 1, f[3] = 8, f[65] = 1;  // always an accepted header
  fuzzenv::write_file("f.pcx", f.data(), f.size());
  gfx_palette_loaded = 0;
  int code = fuzzenv::call(builtin_load_map, {fuzzenv::str("f.pcx")});
  unsigned sum = 0;
  if (code) sum += fuzzenv::touch(res_graphic_slots[0].grf[code]);
  fuzzenv::call(builtin_unload_map, {code});
  fuzzenv::sink = sum;
  return 0;
}
