// The run-time's own diagnostic lines and MOX_QUIET: the lines about file
// lookup, the display and the keyboard go, the game's error lines and its
// own output stay.
#include <gtest/gtest.h>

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
  EXPECT_EQ(r.raw, "Error 105 (load_fpg) File not found.\n\n");
}

}  // namespace
