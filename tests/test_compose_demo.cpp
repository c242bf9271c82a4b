// The demo game, run headless and reproducibly, shows exactly the frames it
// showed when these hashes were taken, under both interpreter builds and
// both memory schemes, also when the address space is limited to 1 GiB.
#include <cinttypes>
#include <cstdio>

#include "core/memory_blocks.h"
#include "tests/harness.h"
#include "tools/lib/resimage.h"

namespace {

uint64_t fnv1a(const uint8_t *p, size_t n) {
  uint64_t h = 0xcbf29ce484222325u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001b3u;
  return h;
}

std::string hex(uint64_t v) {
  char s[24];
  std::snprintf(s, sizeof s, "0x%016" PRIx64, v);
  return s;
}

// FNV-1a hashes of the frame's pixels (palette indices, row after row) and
// of its palette as shown (the 768 bytes that end the captured PCX file).
// To take them again after a change that is meant to alter the picture:
// look at the frames first, captured with the test's settings
//   cd examples && SDL_VIDEODRIVER=dummy MOX_NO_SPLASH=1 MOX_SEED=1 MOX_UNPACED=1
//     MOX_FRAMES=90 MOX_CAPTURE=/tmp/f MOX_CAPTURE_FRAMES=4,40,90
//     ../build/mox ../build/examples/demo.img
// then run `mox_tests --gtest_filter='*ComposeDemo*'` and copy the values
// its failures report into the table.
struct Shot {
  int frame;
  const char *shows;
  const char *pixels, *palette;
};
const Shot shots[] = {
    {4, "the fade in half way: texts and sprites dim, the arrow pointing right", "0x932c6efd2eba55c1",
     "0xca18d75361c76be1"},
    {40, "full palette: the ball grown, the arrow turned up, the ghost over the spinning ship", "0x06ba2b7d0d11b3d6",
     "0x02fb15087e30deb1"},
    {90, "the ship turned round (mirrored), the ball shrunk, the arrow down, \"frame 90\"", "0x6c5338f1ee79876d",
     "0x02fb15087e30deb1"},
};

// How the demo is run: the interpreter build, and what chooses the memory
// scheme (a setting, or an address-space limit that refuses the guard pages'
// reservation).
struct Way {
  const char *name;
  const char *switch_build;  // MOX_SWITCH
  const char *checked;       // MOX_CHECKED_MEMORY
  bool limited;              // run under `ulimit -v` of 1 GiB
  const char *scheme_line;   // the start of the diagnostic line naming the scheme
};
const Way ways[] = {
    {"Goto", "0", "0", false, "Memory: guard pages"},
    {"Switch", "1", "0", false, "Memory: guard pages"},
    {"GotoChecked", "0", "1", false, "Memory: checked accesses (MOX_CHECKED_MEMORY is set)"},
    {"SwitchUnder1GiB", "1", "0", true, "Memory: checked accesses (the 16 GiB reservation was refused"},
    {"GotoUnder1GiB", "0", "0", true, "Memory: checked accesses (the 16 GiB reservation was refused"},
};

class ComposeDemo : public ::testing::TestWithParam<Way> {};

TEST_P(ComposeDemo, ShowsTheFramesItShowedWhenTheHashesWereTaken) {
  const Way &way = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (way.limited) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
  harness::TempDir out;
  std::string list;
  for (const Shot &s : shots) list += std::to_string(s.frame) + ",";
  std::vector<std::string> command{MOX_BINARY, MOX_BUILD_DIR "/examples/demo.img"};
  if (way.limited) command.insert(command.begin(), {"sh", "-c", "ulimit -v 1048576 && exec \"$@\"", "sh"});
  harness::Run r = harness::run_program(command,
                                        {{"MOX_SEED", "1"},
                                         {"MOX_UNPACED", "1"},
                                         {"MOX_SWITCH", way.switch_build},
                                         {"MOX_CHECKED_MEMORY", way.checked},
                                         {"MOX_FRAMES", std::to_string(shots[std::size(shots) - 1].frame)},
                                         {"MOX_CAPTURE", out.path},
                                         {"MOX_CAPTURE_FRAMES", list}},
                                        MOX_SOURCE_DIR "/examples");
  // A 32-bit host has no room for the reservation: every way runs checked.
  const char *scheme_line = guard_pages_possible() ? way.scheme_line : "Memory: checked accesses (a 32-bit address space)";
  EXPECT_NE(r.raw.find(scheme_line), std::string::npos) << r.raw;
  EXPECT_EQ(r.status, 26) << r.raw;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  for (const Shot &s : shots) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%05d.pcx", s.frame);
    std::vector<uint8_t> pcx = harness::read_file(out.file(name));
    ASSERT_GT(pcx.size(), 128u + 769u) << name;
    res::collection c = res::read_pcx(pcx);
    const std::vector<uint8_t> &px = c.images.at(0).pixels;
    std::string pixels = hex(fnv1a(px.data(), px.size())), palette = hex(fnv1a(&pcx[pcx.size() - 768], 768));
    EXPECT_EQ(pixels, s.pixels) << name << ", which should show " << s.shows;
    EXPECT_EQ(palette, s.palette) << name << ", which should show " << s.shows;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ComposeDemo, ::testing::ValuesIn(ways), [](const auto &test) { return std::string(test.param.name); });

}  // namespace
