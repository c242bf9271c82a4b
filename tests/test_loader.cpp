// The program as a user starts it: --help and --version, finding and
// checking the game image (too large, damaged), the memory image it is
// loaded into, arguments, the self-contained form, the lines of a failed
// start, fatal errors, game errors and the error screen, exit, and a game
// stuck in a loop or in a library closed by the user.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/builtin_table.h"
#include "core/image_format.h"
#include "core/settings.h"
#include "tests/harness.h"
#include "tools/lib/image.h"

namespace {

using harness::run_game;
using harness::run_program;

struct ShellRun {
  int status;
  std::string output;  // standard output and standard error together
};

ShellRun shell(const std::string &command) {
  ShellRun r{-1, ""};
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

const std::string mox = MOX_BINARY;

TEST(Loader, RefusesWhatIsNotAGame) {
  harness::TempDir dir;
  auto none = run_program({MOX_BINARY}, {}, dir.path);
  EXPECT_EQ(none.status, 26);
  EXPECT_NE(none.out.find("Usage"), std::string::npos);
  EXPECT_NE(none.out.find("Error: Needs a MOX executable to load.\n"), std::string::npos);

  auto missing = run_program({MOX_BINARY, dir.file("nothing.img")});
  EXPECT_EQ(missing.status, 26);
  EXPECT_EQ(missing.out, "Error: Needs a MOX executable to load!\n");

  struct {
    const char *loader;
    const char *out;
  } codes[] = {{"'s'", ""}, {"'D'", "Cannot load MOX1 exe (yet!)\n"}, {"'Q'", "Unknown mox code, aborting\n"}};
  for (auto &c : codes) {
    auto r = run_game(std::string(".loader ") + c.loader + "\nprocess main\n frame\n");
    EXPECT_EQ(r.status, 26) << c.loader;
    EXPECT_EQ(r.out, c.out) << c.loader;
  }

  auto kind2 = run_game(".header image_flags = 0x602\nprocess main\n frame\n");
  EXPECT_EQ(kind2.status, 26);
  EXPECT_EQ(kind2.out, "Error: Needs a MOX executable to load.\n");

  // A process template that runs into the process records.
  auto overlap = run_game(".header iloc = 1600\nprocess main\n frame\n");
  EXPECT_EQ(overlap.status, 26);
  EXPECT_EQ(overlap.out, "Error: Needs a MOX executable to load.\n");

  dir.write("short.img", {0, 0, 'j', 1, 2, 3});
  auto trunc = run_program({MOX_BINARY, dir.file("short.img")});
  EXPECT_EQ(trunc.status, 26);
  EXPECT_EQ(trunc.out, "Error: Needs a MOX executable to load!\n");
}

// A game that ends with exit(argv[k], argc).
std::string print_arg(int k) {
  return "process main\n push_global argv+" + std::to_string(k) + "\n push_global argc\n call_builtin exit\n";
}

TEST(Loader, HandsUpToTenArgumentsToTheGame) {
  std::vector<std::string> args;
  for (int i = 1; i <= 11; i++) args.push_back("a" + std::to_string(i));
  auto r = run_game(print_arg(9), args);
  EXPECT_EQ(r.status, 10);      // the image file name and nine more
  EXPECT_EQ(r.out, "a9\n");
  auto first = run_game(print_arg(0), {"x"});
  EXPECT_EQ(first.status, 2);
  EXPECT_NE(first.out.find("game.img"), std::string::npos);  // without a trailer: the image itself
}

TEST(Loader, LoadsBothHeaderPlacesAndOptionBits) {
  // 0x601: kind 1, errors ignored (key(200) goes on), demo on.
  auto r = run_game(".loader 0x90\n.header image_flags = 0x601\nprocess main\n push_const 200\n"
                    " call_builtin_drop key\n push_const2 \"ok\", 3\n call_builtin exit\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "ok\n");
}

TEST(Loader, SelfContainedGameReadsItselfAndKeepsItsMessages) {
  harness::TempDir dir;
  auto game = harness::assemble(print_arg(0) + "\n");
  auto exe = masm::make_self_contained(harness::read_file(MOX_BINARY), game.image, {});
  dir.write("game", exe);
  chmod(dir.file("game").c_str(), 0755);
  auto r = run_program({dir.file("game"), "first", "second"}, {}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "first\n");  // with a trailer argv[1] is the first real argument

  auto err = harness::assemble("process main\n push_const 500\n call_builtin key\n");
  dir.write("bad", masm::make_self_contained(harness::read_file(MOX_BINARY), err.image, {}));
  chmod(dir.file("bad").c_str(), 0755);
  auto e = run_program({dir.file("bad"), "x"}, {}, dir.path);
  EXPECT_EQ(e.status, 26);
  EXPECT_EQ(e.out, "Error 101 (key) Invalid key code.\n\n");
}

TEST(Loader, TrailerCountsOnlyWhenItsLengthsFitTheFile) {
  struct {
    const char *what;
    std::vector<uint8_t> last10;
    uint64_t file_bytes;
    bool found;
    uint64_t image_at;
  } cases[] = {
      {"image, archive and trailer fill the file", {5, 0, 0, 0, 2, 0, 0, 0, 'D', 'X'}, 17, true, 0},
      {"a program before them", {5, 0, 0, 0, 2, 0, 0, 0, 'D', 'X'}, 1017, true, 1000},
      {"one byte too few", {5, 0, 0, 0, 2, 0, 0, 0, 'D', 'X'}, 16, false, 0},
      {"an empty image", {0, 0, 0, 0, 2, 0, 0, 0, 'D', 'X'}, 1000, false, 0},
      {"lengths that wrap 32 bits", {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'D', 'X'}, 1000, false, 0},
      {"no DX", {5, 0, 0, 0, 2, 0, 0, 0, 'D', 'Y'}, 1000, false, 0},
  };
  for (auto &c : cases) {
    image_format::trailer t{};
    ASSERT_EQ(image_format::read_trailer(c.last10.data(), c.file_bytes, &t), c.found) << c.what;
    if (c.found) {
      EXPECT_EQ(image_format::image_offset(t, c.file_bytes), c.image_at) << c.what;
    }
  }

  // A program file whose trailer does not fit is a plain run-time: it wants
  // a game on its command line.
  harness::TempDir dir;
  auto exe = harness::read_file(MOX_BINARY);
  const std::vector<uint8_t> too_long = {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0, 'D', 'X'};
  exe.insert(exe.end(), too_long.begin(), too_long.end());
  dir.write("game", exe);
  chmod(dir.file("game").c_str(), 0755);
  auto r = run_program({dir.file("game")}, {}, dir.path);
  EXPECT_EQ(r.status, 26);
  EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
}

TEST(Loader, SelfContainedGameWithoutArgumentsWorksInItsResourcesDirectory) {
  harness::TempDir dir;
  mkdir(dir.file("resources").c_str(), 0755);
  auto pic = harness::read_file(std::string(MOX_SOURCE_DIR) + "/tests/data/im_runs.pcx");
  ASSERT_FALSE(pic.empty());
  dir.write("resources/pic.pcx", pic);
  auto game = harness::assemble(
      "process main\n push_const \"pic.pcx\"\n call_builtin load_map\n push_const 1000\n cmp_ge\n"
      " jump_false no_map\n push_const \"found\"\n push_const 4\n call_builtin exit\n"
      "no_map:\n push_const \"no map\"\n push_const 5\n call_builtin exit\n");
  dir.write("game", masm::make_self_contained(harness::read_file(MOX_BINARY), game.image, {}));
  chmod(dir.file("game").c_str(), 0755);
  auto inside = run_program({"./game"}, {}, dir.path);  // a relative name must survive the change of directory
  EXPECT_EQ(inside.status, 4) << "the map's code: " << inside.out;
  EXPECT_EQ(inside.out.substr(inside.out.size() - 6), "found\n");
  auto outside = run_program({dir.file("game"), "arg"}, {}, dir.path);  // with arguments: no change
  EXPECT_EQ(outside.status, 26);
  EXPECT_NE(outside.out.find("Error 143 (load_map/pcx)"), std::string::npos) << outside.out;
}

TEST(Loader, StartedThroughPathFindsItsOwnFile) {
  harness::TempDir dir;
  auto game = harness::assemble("process main\n push_const 500\n call_builtin key\n");
  dir.write("g.img", game.image);
  std::string bin = MOX_BINARY;
  std::string path = bin.substr(0, bin.rfind('/'));
  // argv[0] is a bare name that does not open from the working directory.
  auto r = harness::run_program({"mox", "g.img"}, {{"PATH", path}}, dir.path);
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.out, "Error 101 (key) Invalid key code.\n\n");
}

TEST(Loader, FatalErrorsStopWithTheirMessage) {
  struct {
    const char *what, *code, *out;
  } cases[] = {
      {"stack overflow", "l: push_const 1\n jump l", "Error: Stack overflow!\n"},
      {"stack underflow", "l: drop\n jump l", "Error: Stack underflow!\n"},
      {"call with a deep stack",
       "l: push_const 1\n push_const d\n post_inc\n push_const 2050\n cmp_lt\n jump_false c\n jump l\n"
       "c: call_process main\n",
       "Error: Stack overflow!\n"},
      {"negative address", "push_const -5\n load", "Error: Invalid memory access!\n"},
      {"address past the image", "push_global 0x7fffffff", "Error: Invalid memory access!\n"},
      {"store past the image", "push_const2 0x10000000, 1\n assign", "Error: Invalid memory access!\n"},
      {"byte past the image", "push_const2 0x3fffffff, 9\n byte_load", "Error: Invalid memory access!\n"},
      {"short before the image", "push_const2 0, -1\n short_load", "Error: Invalid memory access!\n"},
      {"bad string operand", "push_const2 -300, 1\n string_concat", "Error: Invalid memory access!\n"},
      {"jump outside", "jump 0x7ffffff0", "Error: Invalid jump!\n"},
      {"call outside", "call_process -4", "Error: Invalid jump!\n"},
  };
  for (auto &c : cases) {
    auto r = run_game(std::string(".global d\nprocess main\n") + c.code + "\n frame\n");
    EXPECT_EQ(r.status, 26) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// A built-in whose subsystem is not built yet stops the game with its name
// and number (tried on the first such built-in of the table, when any is left).
TEST(Loader, BuiltinNotBuiltYetStopsTheGame) {
  int n = 0;
  while (n < num_builtins && (builtin_states[n] != builtin_state::pending || std::strchr(fname[n], '/'))) n++;
  if (n == num_builtins) GTEST_SKIP() << "every built-in is built";
  auto r = run_game(std::string(".global d\nprocess main\n push_const 0\n call_builtin ") + fname[n] + "\n frame\n");
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.out, "Error: the built-in " + std::string(fname[n]) + " (" + std::to_string(n) +
                       ") is not available in this run-time yet\n");
}

// Shutdown steps for the fatal path: one that would put the machine back,
// and one that itself faults.
void step_reports() { std::printf("step ran\n"); }
void step_faults() { fatal_error(4); }

TEST(Loader, AFaultWhileEndingLeavesAtOnce) {
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        add_shutdown_step(step_reports);
        add_shutdown_step(step_faults);  // the last registered runs first
        mox_fatal("first");
      },
      ::testing::ExitedWithCode(26),
      ::testing::Matcher<const std::string &>(std::string("Error: first\nError: Invalid memory access!\n")));
}

// A fatal hook leaves the fatal end by throwing (as the fuzz targets do):
// the frames it leaves are unwound, so load_pal's file, open when the
// built-in finds no palette in it, is closed.
struct game_ended {};
[[noreturn]] void throwing_hook() { throw game_ended{}; }

int open_descriptors() {
  int n = 0;
  for (int fd = 0; fd < 1024; fd++) n += fcntl(fd, F_GETFD) != -1;
  return n;
}

TEST(Loader, AFatalHookThatThrowsUnwindsTheRunTime) {
  harness::TempDir dir;
  dir.write("text.txt", std::vector<uint8_t>(2000, 't'));
  harness::Game g("process main\n push_const \"" + dir.file("text.txt") + "\"\n call_builtin load_pal\n frame\n");
  ASSERT_TRUE(g.ok);
  const int before = open_descriptors();
  vm_fatal_hook = throwing_hook;
  bool ended = false;
  testing::internal::CaptureStdout();
  try {
    g.frames(1);
  } catch (const game_ended &) {
    ended = true;
  }
  vm_fatal_hook = nullptr;
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error 103 (load_pal)", 0), 0u);
  EXPECT_TRUE(ended);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(Loader, ForgedLinksAndExtremeValuesDoNotReachOutsideTheImage) {
  struct {
    const char *what, *code;
  } cases[] = {
      {"child link before the image, then the process ends",
       "push_local_addr child\n push_const -20\n assign_drop\n end_process"},
      {"child link before the image, then a signal to the subtree",
       "push_local_addr child\n push_const -20\n assign_drop\n push_id\n push_const 100\n"
       " call_builtin_drop signal\n frame\n end_process"},
      {"siblings past the image", "push_local_addr older\n push_const 0x7ffffff0\n assign_drop\n end_process"},
      {"padding at the largest index",
       "push_const s\n push_const 0x7fffffff\n push_const 0\n string_pad\n drop\n drop\n drop\n end_process"},
      {"timers about to wrap", "frame\n frame\n end_process"},
      {"the most negative process type", "push_const 0x80000000\n call_builtin_drop get_id\n end_process"},
  };
  for (auto &c : cases) {
    auto r = run_game(std::string(".init timers = 0x7fffffff\n.strvar s[4]\nprocess main\n") + c.code + "\n");
    EXPECT_EQ(r.status, 26) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  // exit prints the text at any word index, small ones included.
  auto small = run_game(".init 30 = 0x6968\nprocess main\n push_const2 30, 5\n call_builtin exit\n");
  EXPECT_EQ(small.status, 5);
  EXPECT_EQ(small.out, "hi\n");
}

TEST(Loader, TooManyProcesses) {
  auto r = run_game(".header process_limit = 3\nprocess main\nl: call_process kid\n drop\n jump l\n"
                    "process kid\n param_count 0\nk: frame\n jump k\n");
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.out, "Error: Too many process!\n");
}

TEST(Loader, GameErrorsAndIgnoredErrors) {
  auto err = run_game("process main\n push_const 0\n call_builtin key\n");
  EXPECT_EQ(err.status, 26);
  EXPECT_EQ(err.out, "Error 101 (key) Invalid key code.\n\n");

  auto ignored = run_game("process main\n push_const 101\n call_builtin_drop ignore_error\n push_const 0\n"
                          " call_builtin key\n push_const \"on\"\n push_const 7\n call_builtin exit\n");
  EXPECT_EQ(ignored.status, 7);
  EXPECT_EQ(ignored.out, "on\n");

  auto full = run_game(".global n\nprocess main\nl: push_global n\n call_builtin_drop ignore_error\n"
                       " push_const n\n pre_inc\n push_const 128\n cmp_lt\n jump_false d\n jump l\nd: frame\n");
  EXPECT_EQ(full.status, 26);
  EXPECT_EQ(full.out, "Error 168 (ignore_error) Too many ignored errors.\n\n");
}

TEST(Loader, EndsThroughShutdownAfterMoxFramesAndOnTheLastProcess) {
  auto forever = run_game("process main\nl: frame\n jump l\n", {}, {{"MOX_FRAMES", "3"}});
  EXPECT_EQ(forever.status, 26);
  EXPECT_EQ(forever.out, "");
  auto done = run_game("process main\n frame\n push_const \"x\"\n call_builtin_drop system\n end_process\n");
  EXPECT_EQ(done.status, 26);
  EXPECT_EQ(done.out, "system call not implemented yet\n");
}

TEST(Loader, ImagesTooLargeOrDamagedStopWithOutOfMemory) {
  auto huge = harness::run_game(".header process_limit = 0x7fffffff\nprocess main\n frame\n");
  EXPECT_EQ(huge.status, 26);
  EXPECT_EQ(huge.out, "Error: Out of memory!\n");

  auto a = harness::assemble("process main\n frame\n");
  a.image.back() ^= 0xff;  // breaks the zlib check value
  harness::TempDir dir;
  dir.write("bad.img", a.image);
  auto r = harness::run_program({MOX_BINARY, dir.file("bad.img")});
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.out, "Error: Out of memory!\n");
}

TEST(DamagedImage, SaysWhatIsWrongOnStandardError) {
  masm::AsmResult a = harness::assemble("process main\n  push_const 0\n  push_const 0\n  call_builtin exit\n");
  ASSERT_TRUE(a.ok);
  struct damage {
    const char *what;
    std::vector<uint8_t> image;
    const char *cause;
  };
  const size_t body = image_format::header_at(a.image[image_format::kind_at]) + image_format::header_bytes;
  ASSERT_GT(a.image.size(), body + 8);
  std::vector<uint8_t> cut(a.image.begin(), a.image.end() - 6), flipped = a.image;
  for (size_t i = body + 2; i < flipped.size(); i += 3) flipped[i] ^= 0x5A;
  const damage cases[] = {{"cut short", cut, "corrupt or cut short"}, {"bytes changed", flipped, "corrupt or cut short"}};
  for (const damage &d : cases) {
    harness::TempDir dir;
    dir.write("game.img", d.image);
    std::string cmd = std::string("'") + MOX_BINARY + "' game.img 2>err.txt";
    harness::Run r = harness::run_program({"/bin/sh", "-c", cmd}, {}, dir.path);
    EXPECT_EQ(r.status, 26) << d.what;
    EXPECT_NE(r.out.find("Out of memory!"), std::string::npos) << d.what << ": the line the language gives";
    std::vector<uint8_t> err = harness::read_file(dir.file("err.txt"));
    EXPECT_NE(std::string(err.begin(), err.end()).find(d.cause), std::string::npos) << d.what;
  }
}

// The real program started on `source` in a scratch directory (`prepare`
// runs there first), once SDL catches SIGINT (Ctrl+C in the terminal) and
// the game has had a moment to get stuck.
struct StuckProgram {
  harness::TempDir dir;
  pid_t pid = -1;
  int status = 0;
  bool ready = false;  // the game started running
  // source: the body of process main, which runs after the file "ready" is
  // written.
  StuckProgram(const std::string &main_body, const std::function<void(const std::string &dir)> &prepare = {}) {
    masm::AsmResult a = harness::assemble("process main\n  push_const \"ready\"\n  push_const 9\n  push_const 1\n"
                                          "  call_builtin save\n  drop\n" + main_body);
    EXPECT_TRUE(a.ok);
    dir.write("game.img", a.image);
    if (prepare) prepare(dir.path);
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(127);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("MOX_NO_SPLASH", "1", 1);
      execl(MOX_BINARY, MOX_BINARY, "game.img", static_cast<char *>(nullptr));
      _exit(127);
    }
    // Ready once the game runs, which is after the stop signals are taken
    // over: its first instructions write the file "ready". (Under an
    // emulator /proc shows the emulator's own signal handlers, and standard
    // output reaches a file only at the end, so neither can tell.)
    for (int i = 0; i < 600 && !(ready = std::filesystem::exists(dir.file("ready"))); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // Sends sig to the program while it runs (never to a pid of -1, which
  // would reach every process).
  void send(int sig) {
    if (pid > 0) kill(pid, sig);
  }
  // True when the program ended within `ms` milliseconds (its status in
  // `status`).
  bool ends_within(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      if (waitpid(pid, &status, WNOHANG) == pid) return pid = -1, true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }
  ~StuckProgram() {
    if (pid > 0) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  }
};

TEST(StuckGame, EndsOnTheUsersQuitRequest) {
  StuckProgram p("loop:\n  jump loop\n");
  ASSERT_TRUE(p.ready) << "the game did not start";
  p.send(SIGINT);
  ASSERT_TRUE(p.ends_within(15000)) << "the stuck game did not end within 15 s";
  ASSERT_TRUE(WIFEXITED(p.status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(p.status), 26) << "the status of a game closed by the user";
}

// Stuck inside a library call (opening a pipe nobody writes to), the
// program never sees the first request; the second, Ctrl+C or SIGTERM, ends
// it within a second with the status of a game closed by the user.
TEST(StuckGame, ASecondStopRequestEndsItEvenInsideALibrary) {
  for (int second : {SIGINT, SIGTERM}) {
    StuckProgram p("  push_const \"stuck.wav\"\n  push_const 0\n  call_builtin load_song\n"
                   "loop:\n  frame\n  jump loop\n",
                   [](const std::string &dir) { ASSERT_EQ(mkfifo((dir + "/stuck.wav").c_str(), 0600), 0); });
    ASSERT_TRUE(p.ready) << "a named pipe in the game's folder kept the game from starting";
    p.send(SIGINT);
    EXPECT_FALSE(p.ends_within(500)) << "the first request cannot reach a program stuck in a library";
    p.send(second);
    ASSERT_TRUE(p.ends_within(1000)) << strsignal(second) << ": still running a second later";
    ASSERT_TRUE(WIFEXITED(p.status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(p.status), 26);
  }
}

TEST(MemoryImage, SizesLayoutAndRecords) {
  {
    harness::Game g("process main\n frame\n");
    EXPECT_EQ(vm_record_area_end, 524288);  // no process limit: at least 0x80000 words
    EXPECT_EQ(vm_mem[vm_record_area_end], int32_t(0xdad00402u));
    EXPECT_EQ(vm_mem[vm_record_area_end + 258], int32_t(0xdad00402u));
    EXPECT_EQ(vm_temp_strings[3], vm_record_area_end + 775);
    EXPECT_EQ(vm_root_id & 1, 1);
    EXPECT_EQ(vm_record_len % 2, 0);
    EXPECT_EQ(vm_mem[gw::argc], 1);
    EXPECT_STREQ(string_at(vm_mem[gw::argv]), "game");
    EXPECT_EQ(vm_mem[gw::argv + 1], 0);
    EXPECT_EQ(vm_mem[gw::mouse + 2], -512);
    EXPECT_EQ(vm_mem[gw::scroll + 10 * 9], 512);
    EXPECT_EQ(vm_mem[gw::m7 + 7 * 3 + 5], 256);
    EXPECT_EQ(vm_mem[vm_record_template + 16], -1);
    EXPECT_EQ(vm_mem[vm_main_id + pr::saved_ip], vm_mem[hdr::entry_ip]);
    EXPECT_EQ(vm_mem[vm_root_id + pr::child], vm_main_id);
    // A temporary buffer takes 1027 characters.
    std::string long_text(1027, 'q');
    memcpy(string_at(vm_temp_strings[0]), long_text.c_str(), 1028);
    EXPECT_EQ(string_capacity(vm_temp_strings[0]), 1027);
  }
  {
    // A huge record: the image is capped at 0x200000 words; an odd number
    // of locals makes the record one word longer.
    harness::Game g(".local big[20000]\nprocess main\n frame\n");
    EXPECT_EQ(vm_record_area_end, 0x200000);
    EXPECT_EQ(vm_record_len, 39 + 20000 + 1);
  }
  {
    harness::Game g(".header process_limit = 4\nprocess main\n frame\n");
    EXPECT_EQ(vm_record_area_end, vm_mem[hdr::imem] + vm_record_len * 5 + 2);
    EXPECT_EQ(vm_root_id, vm_mem[hdr::imem] | 1);
  }
}

TEST(PlayerStart, HelpListsEverySettingAndVersionPrintsIt) {
  ShellRun help = shell(mox + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: mox GAME.img"), std::string::npos);
  for (const setting_entry &s : settings_list)
    EXPECT_NE(help.output.find(std::string(s.variable) + "=" + s.value), std::string::npos) << s.variable;
  EXPECT_EQ(help.output.find('`'), std::string::npos) << "Markdown quotes left in --help";

  ShellRun version = shell(mox + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("mox ") + MOX_VERSION_TEXT + "\n");
}

TEST(PlayerStart, HelpWithAGameIsTheGamesArgument) {
  harness::Run r = harness::run_game("process main\n push_global argv+1\n push_global argc\n call_builtin exit\n",
                                     {"--help"});
  EXPECT_EQ(r.status, 2) << r.raw;
  EXPECT_EQ(r.out, "--help\n");
}

// The specified line first, then the reason on standard error.
TEST(PlayerStart, FailedStartsSayWhy) {
  harness::TempDir dir;
  dir.write("game.mxs", std::vector<uint8_t>{'.', 't', 'e', 'x', 't', '\n'});
  dir.write("noise.bin", std::vector<uint8_t>{0x77, 0, 1, 2, 3, 0xff, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  struct Case {
    std::string args, first, second;
  } cases[] = {
      {dir.file("missing.img"), "Error: Needs a MOX executable to load!",
       "mox: cannot open " + dir.file("missing.img") + ": No such file or directory"},
      {dir.file("game.mxs"), "Unknown mox code, aborting", "mox: " + dir.file("game.mxs") + " is a text file, likely assembler source: make an image with `moxasm"},
      {dir.file("noise.bin"), "Unknown mox code, aborting", "mox: " + dir.file("noise.bin") + " is not a game image"},
  };
  for (const Case &c : cases) {
    ShellRun r = shell("SDL_VIDEODRIVER=dummy " + mox + " " + c.args);
    EXPECT_EQ(r.status, 26) << c.args;
    EXPECT_EQ(r.output.rfind(c.first + "\n" + c.second, 0), 0u) << r.output;
  }
}

TEST(PlayerStart, NoDisplayIsOneLineNotTextArt) {
  harness::TempDir dir;
  dir.write("game.img", harness::assemble("process main\n push_global argc\n push_global argc\n call_builtin exit\n").image);
  // MOX_QUIET: the run-time's own diagnostic lines (the memory scheme's) aside.
  ShellRun r = shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER MOX_QUIET=1 " + mox + " " + dir.file("game.img"));
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.output.rfind("mox: no display (DISPLAY is not set): run headless with SDL_VIDEODRIVER=dummy", 0), 0u)
      << r.output;
  EXPECT_EQ(r.output.find('\033'), std::string::npos);
  EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line";
}

// A game error at the second frame: with MOX_ERROR_SCREEN the error's text
// is shown as one more frame (captured here), and the program ends as before.
TEST(PlayerStart, ErrorScreenShowsTheErrorAsAFrame) {
  const std::string game = "process main\n frame\n push_const 200\n call_builtin key\n push_const 0\n call_builtin exit\n";
  for (bool screen : {false, true}) {
    harness::TempDir shots;
    std::map<std::string, std::string> env{{"MOX_CAPTURE", shots.path}, {"MOX_CAPTURE_FRAMES", "1,2,3"}};
    if (screen) env["MOX_ERROR_SCREEN"] = "1";
    harness::Run r = harness::run_game(game, {}, env);
    EXPECT_EQ(r.status, 26);
    EXPECT_NE(r.out.find("Error 101 (key)"), std::string::npos) << r.out;
    EXPECT_EQ(harness::read_file(shots.file("frame00001.pcx")).empty(), false);
    EXPECT_EQ(harness::read_file(shots.file("frame00002.pcx")).empty(), !screen) << screen;
  }
}

}  // namespace
