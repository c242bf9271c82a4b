// A zip archive of any bytes as "data.mox": members looked up and read.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("data.mox", data, size);
  fuzzenv::read_zip_members({"a.txt", "hero.fpg"});
  return 0;
}
