// The readers of encoded and compressed files on arbitrary file bytes; the
// first byte picks the reader. A file that is not valid must be refused
// without a crash or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "builtins/builtins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  convert_op op = data[0] & 1 ? convert_op::uncompress : convert_op::decipher;
  std::vector<uint8_t> out;
  convert_bytes(op, data + 1, size - 1, "key", out);
  return 0;
}
