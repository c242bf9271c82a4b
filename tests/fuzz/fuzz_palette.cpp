// load_pal on any bytes (palette, FPG, font, MAP or PCX).
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("f.pal", data, size);
  fuzzenv::call(builtin_load_pal, {fuzzenv::str("f.pal")});
  return 0;
}
