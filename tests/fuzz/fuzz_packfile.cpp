// A packfile of any bytes in the working directory: the start-up search,
// every member fetched, one deleted.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("game.dat", data, size);
  npackfiles = 0;
  busca_packfile();
  for (int i = 0; i < npackfiles && i < 64; i++) {
    char name[17] = {};
    std::memcpy(name, packdir[i].name, 16);
    if (read_packfile(name) > 0) std::free(packptr);
    packptr = nullptr;
  }
  if (npackfiles) packfile_del(packdir[0].name);
  return 0;
}
