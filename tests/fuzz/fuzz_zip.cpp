// A zip archive of any bytes as "data.mox": members looked up and read.
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("data.mox", data, size);
  for (const char *n : {"a.txt", "hero.fpg"}) {
    char name[32];
    std::strcpy(name, n);
    if (FILE *f = zip_open_stream(name)) {
      char buf[4096];
      while (std::fread(buf, 1, sizeof buf, f) > 0) {
      }
      std::fclose(f);
    }
  }
  return 0;
}
