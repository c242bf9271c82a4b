// moxref missing: print the generated list of the built-ins not available in
// this run-time yet; moxref settings: print the table of environment settings
// (the README carries both between their markers).
#include <cstdio>
#include <cstring>

#include "tools/lib/reference.h"

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "missing") == 0) {
    std::printf("%s\n", masm::missing_builtins_line().c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "settings") == 0) {
    std::fputs(masm::settings_table().c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "usage: moxref missing | moxref settings\n");
  return 2;
}
