// moxref missing: print the generated list of the built-ins not available in
// this run-time yet; moxref settings: print the table of environment settings
// (the README carries both between their markers); moxref inc: the include
// file of named constants; moxref PAGE: a reference page (builtins,
// instructions, globals, keys, constants). inc and the pages write to FILE
// with -o FILE; the pages read the error texts from the message table source
// given with -m FILE (by default the one of the source tree moxref was built
// from).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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

bool is_page(const char *name) {
  for (const char *page : masm::reference_page_names)
    if (std::strcmp(name, page) == 0) return true;
  return false;
}

int usage() {
  std::fprintf(stderr,
               "usage: moxref missing | moxref settings | moxref inc [-o FILE]\n"
               "       moxref builtins|instructions|globals|keys|constants [-m MESSAGES] [-o FILE]\n");
  return 2;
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
  if (argc < 2) return usage();
  const char *out_path = nullptr;
  const char *messages_path = MOX_MESSAGES_FILE;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    if (std::strcmp(argv[i], "-o") == 0)
      out_path = argv[i + 1];
    else if (std::strcmp(argv[i], "-m") == 0)
      messages_path = argv[i + 1];
    else
      return usage();
  }
  if (std::strcmp(argv[1], "inc") == 0) return write_text(masm::include_file(), out_path);
  if (!is_page(argv[1])) return usage();
  std::ifstream in(messages_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "moxref: cannot read %s\n", messages_path);
    return 1;
  }
  std::stringstream table;
  table << in.rdbuf();
  return write_text(masm::reference_page(argv[1], masm::message_texts(table.str())), out_path);
}
