// Shipping a game: moxasm --self-contained takes the run-time beside it by
// default, strips it and keeps its message table; --bundle writes a folder
// with the game and the shared libraries it needs, found through the
// program's relative run path. (scripts/check_bundle.sh runs a bundle in a
// clean Debian root, by hand: it downloads the root's packages.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/harness.h"
#include "tools/lib/elf.h"

namespace {

const std::string moxasm = std::string(MOX_BUILD_DIR) + "/moxasm";

// Ends at once with a game error, which must be told with its text.
const char *const failing_game = "process main()\n push_const 200\n call_builtin key\n drop\n end_process\n";

std::string output_of(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(Shipping, SelfContainedTakesTheRunTimeBesideItStrippedWithItsMessages) {
  harness::TempDir dir;
  dir.write("game.mxs", std::vector<uint8_t>(failing_game, failing_game + strlen(failing_game)));
  harness::Run made = harness::run_program({moxasm, "game.mxs", "-o", "game", "--self-contained"}, {}, dir.path);
  ASSERT_EQ(made.status, 0) << made.raw;

  std::vector<uint8_t> runtime = harness::read_file(MOX_BINARY), game = harness::read_file(dir.file("game"));
  const size_t runtime_program = masm::elf_file_end(runtime), game_program = masm::elf_file_end(game);
  ASSERT_GT(runtime_program, 0u);
  ASSERT_GT(game_program, 0u);
  EXPECT_LT(game_program, runtime_program) << "the program part is stripped";
  EXPECT_EQ(output_of("readelf -S '" + dir.file("game") + "' | grep -c -e '\\.symtab' -e '\\.debug_'"), "0\n");

  harness::Run run = harness::run_program({dir.file("game")}, {{"MOX_QUIET", "1"}}, dir.path);
  EXPECT_EQ(run.status, 26);
  EXPECT_EQ(run.out.rfind("Error 101 (key) Invalid key code.\n\n", 0), 0u) << "the message table is kept: " << run.out;
}

// The bundle's program finds every library it needs, but the C library's
// own, in the bundle's lib/, and runs from any working directory.
TEST(Shipping, BundleCarriesTheLibrariesItNeeds) {
  harness::TempDir dir;
  const char *src = "process main()\n push_const \"bundled\"\n push_const 7\n call_builtin exit\n";
  dir.write("game.mxs", std::vector<uint8_t>(src, src + strlen(src)));
  harness::Run made = harness::run_program({moxasm, "game.mxs", "-o", "out/space-game", "--bundle"}, {}, dir.path);
  ASSERT_EQ(made.status, 0) << made.raw;
  const std::string program = dir.file("out/space-game/space-game");
  struct stat st {};
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  ASSERT_EQ(stat(dir.file("out/space-game/lib").c_str(), &st), 0);

  // Every line of ldd resolving a library: inside lib/, or the C library's.
  const std::string libs = output_of("ldd '" + program + "'");
  ASSERT_NE(libs.find("libSDL-1.2.so.0 => " + dir.file("out/space-game/lib/libSDL-1.2.so.0")), std::string::npos) << libs;
  size_t outside = 0;
  for (size_t at = 0; (at = libs.find(" => ", at)) != std::string::npos; at += 4) {
    const std::string path = libs.substr(at + 4, libs.find(' ', at + 4) - at - 4);
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool c_library = name.rfind("libc.so", 0) == 0 || name.rfind("libm.so", 0) == 0 ||
                           name.rfind("libdl.so", 0) == 0 || name.rfind("libpthread.so", 0) == 0 ||
                           name.rfind("librt.so", 0) == 0 || name.rfind("libresolv.so", 0) == 0 ||
                           name.rfind("libutil.so", 0) == 0;
    if (!c_library && path.rfind(dir.file("out/space-game/lib/"), 0) != 0) outside++, ADD_FAILURE() << path;
  }
  EXPECT_EQ(outside, 0u) << libs;

  harness::Run run = harness::run_program({program}, {}, "/");
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.out, "bundled\n");
}

}  // namespace
