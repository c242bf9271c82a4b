// Runs a fuzz target over the files of the directories it is given (its seed
// corpus and the inputs that once made it fail), without the fuzzer: the
// test suite's check that every reader still takes them. Prints a summary
// line on standard error; a fault ends the run as it would end the fuzzer.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; i++) {
    if (!fs::is_directory(argv[i])) continue;
    for (const auto &e : fs::directory_iterator(argv[i]))
      if (e.is_regular_file()) inputs.push_back(fs::absolute(e.path()));
  }
  std::sort(inputs.begin(), inputs.end());
  const fs::path start = fs::current_path();
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  const fs::path scratch = fs::current_path();  // the target's own working directory, if it made one
  for (const fs::path &p : inputs) {
    std::ifstream f(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  if (scratch != start && scratch.string().rfind("/tmp/", 0) == 0) {
    fs::current_path(start);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }
  return inputs.empty() ? 1 : 0;
}
