// moxref missing: print the generated list of the built-ins not available in
// this run-time yet; moxref settings: print the table of environment settings
// (the README carries both between their markers); moxref inc [-o FILE]:
// write the include file of named constants.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/reference.h"

namespace {

// Writes text to path, or to standard output when path is null.
int write_text(const std::string &text, const char *path) {
  FILE *out = path ? std::fopen(path, "wb") : stdout;
  if (!out) {
    std::fprintf(stderr, "moxref: cannot write %s\n", path);
    return 1;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (path) ok = std::fclose(out) == 0 && ok;
  if (!ok) std::fprintf(stderr, "moxref: cannot write %s\n", path ? path : "standard output");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "missing") == 0) {
    std::printf("%s\n", masm::missing_builtins_line().c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "settings") == 0) {
    std::fputs(masm::settings_table().c_str(), stdout);
    return 0;
  }
  const char *out_path = argc == 4 && std::strcmp(argv[2], "-o") == 0 ? argv[3] : nullptr;
  if ((argc == 2 || out_path) && std::strcmp(argv[1], "inc") == 0) return write_text(masm::include_file(), out_path);
  std::fprintf(stderr, "usage: moxref missing | moxref settings | moxref inc [-o FILE]\n");
  return 2;
}
