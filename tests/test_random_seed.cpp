// Reproducible runs: MOX_SEED=N seeds the game's random numbers with N
// instead of the clock.
#include "tests/harness.h"

namespace {

// Four numbers drawn from the start-up seed into a[], then four drawn after
// rand_seed(seed) into b[]: a[] equals b[] exactly when the start-up seed
// was `seed`.
std::string draws_then_reseeds(int seed) {
  std::string draw4;
  for (int i = 0; i < 4; i++)
    draw4 += " push_const @+" + std::to_string(i) + "\n push_const2 0, 999999\n call_builtin rand\n assign_drop\n";
  auto into = [&](const std::string &var) {
    std::string s = draw4;
    for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, var);
    return s;
  };
  return ".global a[4]\n.global b[4]\nprocess main\n" + into("a") + " push_const " + std::to_string(seed) +
         "\n call_builtin_drop rand_seed\n" + into("b") + "l:\n frame\n jump l\n";
}

TEST(RandomSeed, TheSettingSeedsRandAsRandSeedWould) {
  struct {
    const char *setting;  // MOX_SEED, null: unset
    int seed;             // the game's rand_seed
    bool same;            // a[] == b[]
  } cases[] = {
      {"1234", 1234, true},
      {"-7", -7, true},
      {"0", 0, true},
      {"1234", 1235, false},
      {"12x", 12, false},  // not a number: the clock seeds
      {nullptr, 0, false},
  };
  for (const auto &c : cases) {
    if (c.setting) setenv("MOX_SEED", c.setting, 1);
    else unsetenv("MOX_SEED");
    harness::Game g(draws_then_reseeds(c.seed));
    unsetenv("MOX_SEED");
    ASSERT_TRUE(g.ok);
    g.frames(1);
    bool same = true;
    for (int i = 0; i < 4; i++) same = same && vm_mem[g.addr("a") + i] == vm_mem[g.addr("b") + i];
    EXPECT_EQ(same, c.same) << "MOX_SEED=" << (c.setting ? c.setting : "(unset)") << ", rand_seed(" << c.seed << ")";
  }
}

// Random numbers on the screen: four live numbers and a marker moved to a
// random place every frame.
const char *random_screen = R"(
.global r[4]
.global marker
process main
  push_const marker
  push_const4 0, 0, 0, 0
  push_const "*"
  call_builtin write
  assign_drop
  push_const4 0, 10, 10, 0
  push_const r
  call_builtin_drop write_int
  push_const4 0, 10, 30, 0
  push_const r+1
  call_builtin_drop write_int
  push_const4 0, 10, 50, 0
  push_const r+2
  call_builtin_drop write_int
  push_const4 0, 10, 70, 0
  push_const r+3
  call_builtin_drop write_int
l:
  push_const r
  push_const2 0, 999999
  call_builtin rand
  assign_drop
  push_const r+1
  push_const2 0, 999999
  call_builtin rand
  assign_drop
  push_const r+2
  push_const2 0, 999999
  call_builtin rand
  assign_drop
  push_const r+3
  push_const2 0, 999999
  call_builtin rand
  assign_drop
  push_global marker
  push_const2 0, 300
  call_builtin rand
  push_const2 0, 190
  call_builtin rand
  call_builtin_drop move_text
  frame
  jump l
)";

TEST(RandomSeed, RunsWithOneSeedShowTheSameFrames) {
  harness::TempDir dir;
  dir.write("game.img", harness::assemble(random_screen).image);
  // The captured frames 3 and 12 of a run with this seed.
  auto run = [&](const std::string &seed) {
    harness::TempDir out;
    harness::Run r = harness::run_program(
        {MOX_BINARY, dir.file("game.img")},
        {{"MOX_SEED", seed}, {"MOX_FRAMES", "12"}, {"MOX_CAPTURE", out.path}, {"MOX_CAPTURE_FRAMES", "3,12"}}, dir.path);
    EXPECT_EQ(r.status, 26) << r.raw;
    return std::vector<std::vector<uint8_t>>{harness::read_file(out.file("frame00003.pcx")),
                                             harness::read_file(out.file("frame00012.pcx"))};
  };
  auto first = run("77"), again = run("77"), other = run("78");
  for (size_t i = 0; i < first.size(); i++) {
    ASSERT_GT(first[i].size(), 128u + 769u) << "frame " << i;
    EXPECT_TRUE(first[i] == again[i]) << "frame " << i << ": the same seed shows the same frame";
    EXPECT_FALSE(first[i] == other[i]) << "frame " << i << ": another seed, other numbers";
  }
}

}  // namespace
