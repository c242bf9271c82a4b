// moxref missing: print the generated list of the built-ins not available in
// this run-time yet (the README carries it between its markers).
#include <cstdio>
#include <cstring>

#include "tools/lib/reference.h"

int main(int argc, char **argv) {
  if (argc != 2 || std::strcmp(argv[1], "missing") != 0) {
    std::fprintf(stderr, "usage: moxref missing\n");
    return 2;
  }
  std::printf("%s\n", masm::missing_builtins_line().c_str());
  return 0;
}
