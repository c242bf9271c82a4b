// moxasm SRC -o OUT [-I DIR]... [--self-contained RUNTIME [--zip ZIP]]
// Assembles a game image and writes its source map beside it (OUT without
// its extension + ".srcmap"); with --self-contained, writes a copy of
// RUNTIME with the image (and the zip archive) appended instead, as an
// executable file.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lib/assembler.h"
#include "tools/lib/tool_help.h"

static int usage() {
  fputs(tool_help::moxasm, stderr);
  return 2;
}

// The directory this program lives in ("" when it cannot be told).
static std::string program_directory(const char *argv0) {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, size_t(n)) : std::string(argv0 ? argv0 : "");
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

static bool write_text(const std::string &path, const std::string &text) {
  return masm::write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

int main(int argc, char **argv) {
  std::string src, out, runtime, zip;
  masm::AsmOptions options;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return fputs(tool_help::moxasm, stdout), 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "-o" && has_value) out = argv[++i];
    else if (a == "-I" && has_value) options.include_dirs.push_back(argv[++i]);
    else if (a.rfind("-I", 0) == 0 && a.size() > 2) options.include_dirs.push_back(a.substr(2));
    else if (a == "--self-contained" && has_value) runtime = argv[++i];
    else if (a == "--zip" && has_value) zip = argv[++i];
    else if (src.empty() && !a.empty() && a[0] != '-') src = a;
    else return usage();
  }
  if (src.empty() || out.empty() || (!zip.empty() && runtime.empty())) return usage();
  // After the given directories: the build's include directory beside this
  // program, then the installed one.
  std::string here = program_directory(argv[0]);
  options.include_dirs.push_back(here + "/include");
  options.include_dirs.push_back(here + "/../share/mox/include");

  std::vector<uint8_t> text;
  if (!masm::read_file(src, text)) {
    fprintf(stderr, "moxasm: cannot read %s\n", src.c_str());
    return 1;
  }
  masm::AsmResult r = masm::assemble(std::string(text.begin(), text.end()), src, options);
  for (const std::string &w : r.warnings) fprintf(stderr, "%s\n", w.c_str());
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
  // A self-contained game is a program: executable by everyone the umask allows.
  if (!runtime.empty()) {
    mode_t mask = umask(0);
    umask(mask);
    if (chmod(out.c_str(), 0755 & ~mask) != 0) {
      fprintf(stderr, "moxasm: cannot make %s executable\n", out.c_str());
      return 1;
    }
  }
  std::string map = source_map_path(out);
  if (!write_text(map, r.source_map)) {
    fprintf(stderr, "moxasm: cannot write %s\n", map.c_str());
    return 1;
  }
  return 0;
}
