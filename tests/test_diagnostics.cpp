// The run-time's own diagnostic lines and MOX_QUIET: the lines about file
// lookup, the display and the keyboard go, the game's error lines and its
// own output stay.
#include <gtest/gtest.h>

#include <regex>

#include "tests/harness.h"

namespace {

// Looks for a file that is not there (error 105, ignored), then ends with
// its own text.
const char *const game =
    "process main\n"
    " push_const 105\n call_builtin_drop ignore_error\n"
    " push_const \"missing.fpg\"\n call_builtin_drop load_fpg\n"
    " push_const \"bye\"\n push_const 3\n call_builtin exit\n";

TEST(Diagnostics, PrintedByDefaultSilencedByQuiet) {
  harness::Run loud = harness::run_game(game);
  EXPECT_EQ(loud.status, 3);
  EXPECT_NE(loud.raw.find("SDL KEY INIT\n"), std::string::npos);
  EXPECT_NE(loud.raw.find("fpg wanted is [missing.fpg]\n"), std::string::npos);
  EXPECT_NE(loud.raw.find("bye\n"), std::string::npos);

  for (const char *value : {"1", "yes"}) {
    harness::Run quiet = harness::run_game(game, {}, {{"MOX_QUIET", value}});
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.raw, "bye\n") << "MOX_QUIET=" << value;
  }
  harness::Run zero = harness::run_game(game, {}, {{"MOX_QUIET", "0"}});
  EXPECT_EQ(zero.raw, loud.raw);
}

TEST(Diagnostics, QuietKeepsTheGameErrors) {
  harness::Run r = harness::run_game("process main\n push_const \"missing.fpg\"\n call_builtin_drop load_fpg\n",
                                     {}, {{"MOX_QUIET", "1"}});
  EXPECT_EQ(r.status, 26);
  EXPECT_EQ(r.raw,
            "Error 105 (load_fpg) File not found.\n\n"
            "  file \"missing.fpg\" not found; looked for missing.fpg, fpg/missing.fpg, FPG/MISSING.FPG, MISSING.FPG "
            "and in the archive data.mox\n");
}

// Runs src with its source map beside it and MOX_CHECK=1 for a few frames;
// *err is what it wrote on standard error.
harness::Run checked_run(const std::string &src, std::string *err) {
  // The games here make on purpose the mistakes the assembler refuses.
  masm::AsmOptions options;
  options.refuse_faults = false;
  masm::AsmResult a = masm::assemble(src, "game.mxs", options);
  EXPECT_TRUE(a.ok) << a.error;
  harness::TempDir dir;
  dir.write("game.img", a.image);
  dir.write("game.srcmap", std::vector<uint8_t>(a.source_map.begin(), a.source_map.end()));
  harness::Run r = harness::run_program({"sh", "-c", std::string("exec ") + MOX_BINARY + " game.img 2>err.txt"},
                                        {{"MOX_CHECK", "1"}, {"MOX_FRAMES", "3"}, {"MOX_QUIET", "1"}}, dir.path);
  std::vector<uint8_t> e = harness::read_file(dir.file("err.txt"));
  err->assign(e.begin(), e.end());
  return r;
}

// MOX_CHECK=1 names, once each with its source line, a process's stack not
// at its base at frame and a built-in reaching below it; the game goes on.
// A process with parameters, called ones and built-ins used rightly say nothing.
TEST(Diagnostics, CheckingModeReportsStacksAwayFromTheirBase) {
  const std::string caller = "process main()\n push_const 4\n call_process ship\n drop\n loop\n frame\n end\n";
  const struct {
    const char *what, *ship, *err;
  } cases[] = {
      {"balanced", " push_const 3\n call_builtin_drop abs\n frame\n", ""},
      {"a result not dropped", " push_const 3\n call_builtin abs\n frame\n",
       "Stack check: 1 value left on the stack at frame (thrown away there)\n"
       "  in process ship (id N), block ship, game.mxs:12\n"},
      {"three drops after one push", " push_const 1\n add\n drop\n drop\n drop\n frame\n",
       "Stack check: the stack is 3 values below the process's base at frame\n"
       "  in process ship (id N), block ship, game.mxs:15\n"},
      {"a built-in short of arguments", " push_const 30\n call_builtin_drop set_fps\n frame\n",
       "Stack check: set_fps takes 2 values but the process has 1 value on its stack\n"
       "  in process ship (id N), block ship, game.mxs:11\n"
       "Stack check: the stack is 1 value below the process's base at frame\n"
       "  in process ship (id N), block ship, game.mxs:12\n"},
  };
  for (const auto &c : cases) {
    const std::string src = caller + "process ship(speed)\n loop\n" + c.ship + " end\n";
    std::string err;
    harness::Run r = checked_run(src, &err);
    EXPECT_EQ(r.status, 26) << c.what << "\n" << r.raw;  // the end MOX_FRAMES makes
    EXPECT_EQ(std::regex_replace(err, std::regex("\\(id [0-9]+\\)"), "(id N)"), c.err) << c.what;
  }
}

}  // namespace
