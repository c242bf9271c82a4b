// Test helpers: assemble games, run them in this process frame by frame
// (to look at the memory image afterwards) or as the real `mox` program in a
// child process (to see its output and exit status).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "tools/lib/assembler.h"

namespace harness {

// Assembles src; a failure fails the test with the assembler's message. The
// games of the run-time's tests may call with the wrong argument count or run
// past a block's end on purpose, so those are not refused here.
inline masm::AsmResult assemble(const std::string &src) {
  masm::AsmOptions options;
  options.refuse_faults = false;
  masm::AsmResult r = masm::assemble(src, "test.mxs", options);
  EXPECT_TRUE(r.ok) << r.error;
  return r;
}

// A fresh empty directory under /tmp, removed by the destructor.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/moxtestXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str())) {
    }
  }
  std::string file(const std::string &name) const { return path + "/" + name; }
  void write(const std::string &name, const std::vector<uint8_t> &bytes) const {
    std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                       std::streamsize(bytes.size()));
  }
};

inline std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

struct Run {
  int status = -1;   // exit status, or -1 when killed by a signal
  std::string out;   // standard output without the start-up lines of the display and keyboard
  std::string raw;   // standard output as written
};

// The audio start-up's line of the decoders found ("FLAC MOD OGG ", "None").
inline bool is_decoder_line(const std::string &line) {
  if (line == "None\n") return true;
  std::string rest = line;
  for (const char *name : {"FLAC ", "MOD ", "MP3 ", "OGG ", "FLUIDSYNTH "})
    if (rest.rfind(name, 0) == 0) rest.erase(0, std::strlen(name));
  return rest == "\n" && line != "\n";
}

// Standard output without the lines every start-up prints ("SDL KEY INIT",
// "setting new video mode ...", "Set mode: ...", "Memory: ...", the audio
// start-up's).
inline std::string without_startup_lines(const std::string &raw) {
  std::string out;
  for (size_t at = 0; at < raw.size();) {
    size_t end = raw.find('\n', at);
    end = end == std::string::npos ? raw.size() : end + 1;
    std::string line = raw.substr(at, end - at);
    if (line != "SDL KEY INIT\n" && line.rfind("setting new video mode ", 0) != 0 && line.rfind("Set mode: ", 0) != 0 && line.rfind("Memory: ", 0) != 0 &&
        line.rfind("Mix_Init error: ", 0) != 0 && !is_decoder_line(line))
      out += line;
    at = end;
  }
  return out;
}

// Runs the program with the arguments (args[0] is the program: a path, or a
// bare name looked up in PATH) in cwd,
// with SDL's dummy drivers, no splash and unpaced frames unless env says
// otherwise.
inline Run run_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {},
                       const std::string &cwd = "") {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("MOX_NO_SPLASH", "1", 1);
    setenv("MOX_UNPACED", "1", 1);
    for (auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());  // a bare name is looked up in PATH
    _exit(127);
  }
  close(fds[1]);
  Run r;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.raw.append(buf, size_t(n));
  r.out = without_startup_lines(r.raw);
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Assembles src and runs it with `mox` as "mox game.img args...".
inline Run run_game(const std::string &src, const std::vector<std::string> &args = {},
                    const std::map<std::string, std::string> &env = {}) {
  masm::AsmResult a = assemble(src);
  TempDir dir;
  dir.write("game.img", a.image);
  std::vector<std::string> argv{MOX_BINARY, dir.file("game.img")};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, env, dir.path);
}

// A game loaded into this process: the memory image is live, frames run on
// demand, and words can be read by symbol.
struct Game {
  masm::AsmResult a;
  bool ok = false;  // assembled, loaded and initialised
  explicit Game(const std::string &src) {
    static bool sdl = false;
    if (!sdl) {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      platform_init();
      sdl = true;
    }
    a = assemble(src);
    if (!a.ok) return;
    int r = mox_load_image(a.image.data(), a.image.size());
    EXPECT_EQ(r, 0);
    if (r != 0) return;
    ok = true;
    static char prog[] = "game";
    char *args[] = {prog};
    mox_set_args(1, args);
    eng_unpaced = 1;
    eng_frames_run = 0;
    start_up();
  }
  // Runs up to n frames, fewer when the last process ends.
  int frames(int n) {
    int k = 0;
    for (; ok && k < n && vm_process_count > 0; k++) run_frame();
    return k;
  }
  int addr(const std::string &name) const {
    auto it = a.symbols.find(name);
    EXPECT_NE(it, a.symbols.end()) << "no symbol " << name;
    return it == a.symbols.end() ? 0 : it->second;
  }
  game_word &word(const std::string &name) { return vm_mem[addr(name)]; }
  std::string str(const std::string &name) { return string_at(addr(name)); }
};

}  // namespace harness
