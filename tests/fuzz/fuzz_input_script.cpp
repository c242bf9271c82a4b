// An input script (MOX_INPUT) on any text: parsed, then every event fed
// through the event handler into the scratch image's keyboard and mouse words.
#include <climits>

#include "fuzz_env.h"
#include "input/input.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string report;
  set_input_script(parse_input_script(std::string(reinterpret_cast<const char *>(data), size), "script", &report));
  feed_scripted_input(LONG_MAX);
  read_mouse();
  fuzzenv::sink = unsigned(report.size()) + in_key_held[0];
  return 0;
}
