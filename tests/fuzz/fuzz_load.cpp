// Save files of any bytes read back by `load`, with a unit size taken from
// the first byte, into the game's data and into a memory block.
#include "builtins/builtins.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("game.sav", data, size);
  vm_mem[gw::unit_size] = size ? data[0] % 9 : 4;
  fuzzenv::call(builtin_load, {fuzzenv::str("game.sav"), 9000});
  int block = fuzzenv::call(builtin_malloc, {16});
  fuzzenv::call(builtin_load, {fuzzenv::str("GAME.SAV"), block});
  fuzzenv::call(builtin_free, {block});
  return 0;
}
