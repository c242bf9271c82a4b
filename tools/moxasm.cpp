// moxasm SRC -o OUT [-I DIR]... [--self-contained [RUNTIME] [--zip ZIP] [--bundle]]
// Assembles a game image and writes its source map beside it (OUT without
// its extension + ".srcmap"); with --self-contained, writes a copy of
// RUNTIME (by default the run-time beside moxasm, built or installed), its
// symbols stripped and its message table kept, with the image (and the zip
// archive) appended instead, as an executable file. With --bundle, OUT is a
// folder: the self-contained game in it, named after the folder, and in its
// lib/ the shared libraries the run-time needs, found there through the
// run-time's relative run path, so the folder runs without installing anything.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/assembler.h"
#include "tools/lib/elf.h"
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

// An executable regular file: what --self-contained takes as its run-time.
static bool is_program(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Makes a folder and the ones above it that are missing; true when it is there.
static bool make_folders(const std::string &path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
  struct stat st;
  return (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a program with its arguments; true when it ends with status 0.
static bool run(const std::vector<std::string> &args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The run-time without its symbols and debugging sections (`strip`), with
// what is appended to it (its message table) kept after it. When it cannot
// be stripped, it is used as it is.
static std::vector<uint8_t> stripped_runtime(const std::vector<uint8_t> &exe) {
  const size_t end = masm::elf_file_end(exe);
  if (end == 0) return exe;
  char name[] = "/tmp/moxasm-runtime-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return exe;
  close(fd);
  std::vector<uint8_t> program(exe.begin(), exe.begin() + long(end)), stripped;
  bool ok = masm::write_file(name, program) && run({"strip", "--strip-all", name}) && masm::read_file(name, stripped) &&
            masm::elf_file_end(stripped) == stripped.size();
  unlink(name);
  if (!ok) {
    fprintf(stderr, "moxasm: warning: the run-time could not be stripped (is binutils' strip installed?): copied whole\n");
    return exe;
  }
  stripped.insert(stripped.end(), exe.begin() + long(end), exe.end());
  return stripped;
}

// The shared libraries a program needs, as `ldd` finds them: (name, path),
// without the C library's own, which must match the system's loader.
static std::vector<std::pair<std::string, std::string>> needed_libraries(const std::string &program) {
  std::vector<std::pair<std::string, std::string>> libs;
  FILE *p = popen(("ldd '" + program + "' 2>/dev/null").c_str(), "r");
  if (!p) return libs;
  static const char *const system_own[] = {"linux-vdso", "ld-linux", "libc.so", "libm.so", "libdl.so",
                                           "libpthread.so", "librt.so", "libresolv.so", "libutil.so"};
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    char name[1024], path[2048];
    if (sscanf(line, " %1023s => %2047s", name, path) != 2 || path[0] != '/') continue;
    bool own = false;
    for (const char *s : system_own) own |= strncmp(name, s, strlen(s)) == 0;
    if (!own) libs.emplace_back(name, path);
  }
  pclose(p);
  return libs;
}

// The bundle's lib/ folder: every library the run-time needs, each with its
// own run path (if any) pointed at that folder.
static bool write_bundle_libraries(const std::string &runtime, const std::string &dir) {
  if (!make_folders(dir)) return false;
  auto libs = needed_libraries(runtime);
  if (libs.empty()) {
    fprintf(stderr, "moxasm: ldd lists no libraries for %s\n", runtime.c_str());
    return false;
  }
  for (const auto &[name, path] : libs) {
    std::vector<uint8_t> bytes;
    if (!masm::read_file(path, bytes) || !masm::run_path_to_origin(bytes) || !masm::write_file(dir + "/" + name, bytes)) {
      fprintf(stderr, "moxasm: cannot copy %s into %s\n", path.c_str(), dir.c_str());
      return false;
    }
  }
  return true;
}

int main(int argc, char **argv) {
  std::string src, out, runtime, zip;
  bool self_contained = false, bundle = false;
  masm::AsmOptions options;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return fputs(tool_help::moxasm, stdout), 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "-o" && has_value) out = argv[++i];
    else if (a == "-I" && has_value) options.include_dirs.push_back(argv[++i]);
    else if (a.rfind("-I", 0) == 0 && a.size() > 2) options.include_dirs.push_back(a.substr(2));
    else if (a == "--self-contained") {
      self_contained = true;
      if (has_value && argv[i + 1][0] != '-' && is_program(argv[i + 1])) runtime = argv[++i];
    } else if (a == "--bundle") self_contained = bundle = true;
    else if (a == "--zip" && has_value) zip = argv[++i];
    else if (src.empty() && !a.empty() && a[0] != '-') src = a;
    else return usage();
  }
  if (src.empty() || out.empty() || (!zip.empty() && !self_contained)) return usage();
  // After the given directories: the build's include directory beside this
  // program, then the installed one.
  std::string here = program_directory(argv[0]);
  // The run-time beside moxasm: in the build folder, or installed with it.
  if (self_contained && runtime.empty()) runtime = here + "/mox";
  if (bundle) {
    // OUT is the folder; the game in it is named after it.
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    const std::string folder = out;
    size_t slash = folder.rfind('/');
    if (!make_folders(folder)) {
      fprintf(stderr, "moxasm: cannot make the folder %s\n", folder.c_str());
      return 1;
    }
    if (!write_bundle_libraries(runtime, folder + "/lib")) return 1;
    out = folder + "/" + (slash == std::string::npos ? folder : folder.substr(slash + 1));
  }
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
  if (self_contained) {
    std::vector<uint8_t> exe, archive;
    if (!masm::read_file(runtime, exe)) {
      fprintf(stderr, "moxasm: cannot read the run-time %s\n", runtime.c_str());
      return 1;
    }
    exe = stripped_runtime(exe);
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
  if (self_contained) {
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
