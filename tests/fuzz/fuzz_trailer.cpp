// Self-contained games of any bytes: the trailer at the end of the program
// file, and the zip archive it places, whose members are looked up and read
// as the run-time does for a game started without a data file.
#include "core/image_format.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  image_format::trailer tail{};
  if (size < image_format::trailer_bytes ||
      !image_format::read_trailer(data + size - image_format::trailer_bytes, size, &tail))
    return 0;
  fuzzenv::write_file("game", data, size);
  const uint64_t start = image_format::image_offset(tail, size);
  vm_archive_offset = tail.archive_bytes ? long(start + tail.image_bytes) : 0;
  std::snprintf(vm_archive_program, sizeof vm_archive_program, "game");
  fuzzenv::read_zip_members({"a.txt", "HERO.FPG", "fpg\\hero.fpg"});
  vm_archive_offset = 0;
  vm_archive_program[0] = 0;
  return 0;
}
