// moxasm SRC -o OUT [--self-contained RUNTIME [--zip ZIP]]
// Assembles a game image; with --self-contained, writes a copy of RUNTIME
// with the image (and the zip archive) appended instead.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/assembler.h"

static int usage() {
  fprintf(stderr, "usage: moxasm SRC -o OUT [--self-contained RUNTIME [--zip ZIP]]\n");
  return 2;
}

int main(int argc, char **argv) {
  std::string src, out, runtime, zip;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "-o" && has_value) out = argv[++i];
    else if (a == "--self-contained" && has_value) runtime = argv[++i];
    else if (a == "--zip" && has_value) zip = argv[++i];
    else if (src.empty() && a[0] != '-') src = a;
    else return usage();
  }
  if (src.empty() || out.empty() || (!zip.empty() && runtime.empty())) return usage();

  std::vector<uint8_t> text;
  if (!masm::read_file(src, text)) {
    fprintf(stderr, "moxasm: cannot read %s\n", src.c_str());
    return 1;
  }
  masm::AsmResult r = masm::assemble(std::string(text.begin(), text.end()), src);
  if (!r.ok) {
    fprintf(stderr, "%s\n", r.error.c_str());
    return 1;
  }
  std::vector<uint8_t> result = r.image;
  if (!runtime.empty()) {
    std::vector<uint8_t> exe, archive;
    if (!masm::read_file(runtime, exe)) {
      fprintf(stderr, "moxasm: cannot read %s\n", runtime.c_str());
      return 1;
    }
    if (!zip.empty() && !masm::read_file(zip, archive)) {
      fprintf(stderr, "moxasm: cannot read %s\n", zip.c_str());
      return 1;
    }
    result = masm::make_self_contained(exe, r.image, archive);
  }
  if (!masm::write_file(out, result)) {
    fprintf(stderr, "moxasm: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
