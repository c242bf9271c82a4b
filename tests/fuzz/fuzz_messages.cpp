// Message tables of any bytes: found at the end of a program file (its
// length word and signature) and parsed, enciphered or not.
#include <string>

#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return fuzzenv::start(), 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzenv::write_file("program", data, size);
  load_messages("program");
  unsigned sum = 0;
  for (const char *t : vm_message_text)
    if (t) sum += unsigned(std::string(t).size());
  // The same bytes as a table body on their own.
  std::string body(reinterpret_cast<const char *>(data), size);
  parse_messages(body.data(), body.size());
  for (const char *t : vm_message_text)
    if (t) sum += unsigned(std::string(t).size());
  fuzzenv::sink = sum;
  return 0;
}
