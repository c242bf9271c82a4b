// A packfile of any bytes in the working directory: the start-up search,
// every member fetched, one deleted.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("game.dat", data, size);
  res_packfile_entries = 0;
  find_packfile();
  for (int i = 0; i < res_packfile_entries && i < 64; i++) {
    char name[17] = {};
    std::memcpy(name, res_packfile_dir[i].name, 16);
    if (read_packfile(name) > 0) std::free(res_packfile_member);
    res_packfile_member = nullptr;
  }
  if (res_packfile_entries) packfile_del(res_packfile_dir[0].name);
  return 0;
}
