// A packfile of any bytes in the working directory: the start-up search,
// every member fetched, one deleted.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("game.dat", data, size);
  packfile_entries = 0;
  find_packfile();
  for (int i = 0; i < packfile_entries && i < 64; i++) {
    char name[17] = {};
    std::memcpy(name, packfile_dir[i].name, 16);
    if (read_packfile(name) > 0) std::free(packfile_member);
    packfile_member = nullptr;
  }
  if (packfile_entries) packfile_del(packfile_dir[0].name);
  return 0;
}
