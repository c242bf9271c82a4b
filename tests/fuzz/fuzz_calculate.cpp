// calculate on arbitrary text: never a crash, never unbounded recursion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "builtins/builtins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);  // stops at the first zero, as in the image
  evaluate_expression(text.c_str());
  return 0;
}
