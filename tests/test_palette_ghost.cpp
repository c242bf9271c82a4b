// The transparency table: its invariants, and entries that only the local
// search of the colour cube chooses (a plain nearest-colour search would
// choose others).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/graphics.h"

namespace {

class GhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.assign(66048, 0xCD);
    ghost_tables = store.data();
    ghost = ghost_tables + 512;
    build_squared_diff();
  }
  void TearDown() override { ghost_tables = ghost = nullptr; }
  void build(const uint8_t *pal) {
    std::memcpy(game_palette, pal, 768);
    init_colour_cube();
    build_ghost_table();
  }
  uint8_t g(int a, int b) const { return ghost[a * 256 + b]; }
  std::vector<uint8_t> store;
};

TEST_F(GhostTest, InvariantsOnTheDefaultPalette) {
  build(system_dac.data());
  for (int d = 0; d < 256; d++) ASSERT_EQ(g(0, d), d) << "row 0 is the identity";
  for (int c = 0; c < 256; c++) ASSERT_EQ(g(c, c), c) << "the diagonal";
  for (int a = 1; a < 256; a++)
    for (int b = 1; b < 256; b++) ASSERT_EQ(g(a, b), g(b, a)) << a << "," << b;
  // A mix of two colours of one grey ramp stays grey.
  EXPECT_EQ(g(2, 6), 4);
  EXPECT_EQ(g(0 + 1, 0 + 15), 8) << "(4,4,4) + (63,63,63): mid (33,33,33) is nearest to (32,32,32)";
  EXPECT_EQ(store[0], 0xCD) << "nothing written in front of the table";
}

TEST_F(GhostTest, ExactEntriesOfTheCubeSearch) {
  // Colours 1..4 are red, blue and two purples; every other colour is black.
  std::vector<uint8_t> pal(768, 0);
  auto set = [&](int c, int r, int gg, int b) { pal[c * 3] = r, pal[c * 3 + 1] = gg, pal[c * 3 + 2] = b; };
  set(1, 63, 0, 0);
  set(2, 0, 0, 63);
  set(3, 32, 0, 32);
  set(4, 24, 0, 24);
  build(pal.data());

  // Mid (31,0,31) lies in the cube cell of colour 4; colour 3, nearer, lies
  // in a diagonal cell that is not searched.
  EXPECT_EQ(g(1, 2), 4);
  EXPECT_EQ(g(2, 1), 4);
  // Mid (47,0,16): no colour in the cell or its neighbours; the fall-back
  // search looks at even colours only, so odd colour 3 is never chosen.
  EXPECT_EQ(g(1, 3), 4);
  // Two blacks: every black is at distance 0, and the cell lists its
  // colours from the highest index down.
  EXPECT_EQ(g(5, 6), 255);
  EXPECT_EQ(g(200, 100), 255);
  // Column 0 keeps the mixes with colour 0; row 0 is the identity.
  EXPECT_EQ(g(1, 0), 4);
  EXPECT_EQ(g(0, 1), 1);
  EXPECT_EQ(g(3, 3), 3);
}

TEST_F(GhostTest, ComponentsAboveSixBitsAreSafe) {
  // A palette file written with 8-bit components.
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 768; i++) pal[i] = uint8_t(i * 37 + 11);
  build(pal.data());
  for (int c = 0; c < 256; c++) ASSERT_EQ(g(c, c), c);
  EXPECT_EQ(store[0], 0xCD);
}

}  // namespace
