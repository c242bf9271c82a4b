// The transparency table: its invariants, and entries that only the local
// search of the colour cube chooses (a plain nearest-colour search would
// choose others).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/graphics.h"

namespace {

class GhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.assign(66048, 0xCD);
    gfx_ghost_tables = store.data();
    gfx_ghost = gfx_ghost_tables + 512;
    build_squared_diff();
  }
  void TearDown() override { gfx_ghost_tables = gfx_ghost = nullptr; }
  void build(const uint8_t *pal) {
    std::memcpy(gfx_game_palette, pal, 768);
    init_colour_cube();
    build_ghost_table();
  }
  uint8_t g(int a, int b) const { return gfx_ghost[a * 256 + b]; }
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


// The table as the cube search defines it, worked out pair by pair: the
// mid-colour's cell, its face neighbours when it holds at most one colour,
// three diagonal neighbours when the cells so far hold at most two, every
// second colour when none held any; the first strictly nearest wins, each
// cell listing its colours from the highest index down.
std::vector<uint8_t> cube_search_table(const uint8_t *pal) {
  int rgb[256][3];
  for (int c = 0; c < 256; c++)
    for (int k = 0; k < 3; k++) rgb[c][k] = std::min<int>(pal[c * 3 + k], 63);
  std::vector<int> cells[8][8][8];
  for (int c = 255; c >= 0; c--) cells[rgb[c][0] >> 3][rgb[c][1] >> 3][rgb[c][2] >> 3].push_back(c);
  std::vector<uint8_t> table(65536);
  for (int a = 1; a < 256; a++)
    for (int b = 0; b < a; b++) {
      int mid[3];
      for (int k = 0; k < 3; k++) mid[k] = (rgb[a][k] + rgb[b][k]) >> 1;
      int best = -1, best_distance = INT_MAX, looked_at = 0;
      auto consider = [&](int c) {
        int d = 0;
        for (int k = 0; k < 3; k++) d += (mid[k] - rgb[c][k]) * (mid[k] - rgb[c][k]);
        if (d < best_distance) best = c, best_distance = d;
      };
      const int kr = mid[0] >> 3, kg = mid[1] >> 3, kb = mid[2] >> 3;
      auto search = [&](int r, int g, int bb) {
        if (std::min({r, g, bb}) < 0 || std::max({r, g, bb}) > 7) return;
        for (int c : cells[r][g][bb]) consider(c);
        looked_at += int(cells[r][g][bb].size());
      };
      search(kr, kg, kb);
      if (looked_at <= 1)
        for (auto [r, g, bb] : {std::array{kr - 1, kg, kb}, std::array{kr + 1, kg, kb}, std::array{kr, kg - 1, kb},
                                std::array{kr, kg + 1, kb}, std::array{kr, kg, kb - 1}, std::array{kr, kg, kb + 1}})
          search(r, g, bb);
      if (looked_at <= 2) {
        const int dr = kr > 0 ? -1 : 1, dg = kg > 0 ? -1 : 1, db = kb > 0 ? -1 : 1;
        search(kr + dr, kg + dg, kb);
        search(kr + dr, kg, kb + db);
        search(kr, kg + dg, kb + db);
      }
      if (best < 0)
        for (int c = 0; c < 256; c += 2) consider(c);
      table[a * 256 + b] = table[b * 256 + a] = uint8_t(best);
    }
  for (int i = 0; i < 256; i++) table[i * 256 + i] = uint8_t(i), table[i] = uint8_t(i);
  return table;
}

TEST_F(GhostTest, EveryPaletteGivesTheCubeSearchsTable) {
  struct named_palette {
    const char *what;
    std::vector<uint8_t> pal;
  };
  std::vector<named_palette> palettes;
  auto make = [&](const char *what, auto colour) {
    std::vector<uint8_t> pal(768);
    for (int c = 0; c < 256; c++) {
      const std::array<int, 3> v = colour(c);
      for (int k = 0; k < 3; k++) pal[c * 3 + k] = uint8_t(v[k]);
    }
    palettes.push_back({what, pal});
  };
  palettes.push_back({"default", std::vector<uint8_t>(system_dac.begin(), system_dac.end())});
  make("grey ramp, every grey four times", [](int c) { return std::array{c >> 2, c >> 2, c >> 2}; });
  make("all colours equal", [](int) { return std::array{20, 30, 40}; });
  // Colours two apart: a mid-colour between two of them is as near to both.
  make("lattice with ties", [](int c) { return std::array{20 + 2 * (c % 8), 20 + 2 * (c / 8 % 8), 20 + 2 * (c / 64)}; });
  make("lattice with gaps", [](int c) { return std::array{9 * (c % 8), 9 * (c / 8 % 8), 21 * (c / 64)}; });
  make("five colours repeated", [](int c) {
    constexpr int five[5][3] = {{0, 0, 0}, {63, 63, 63}, {63, 0, 0}, {5, 40, 60}, {33, 31, 2}};
    return std::array{five[c % 5][0], five[c % 5][1], five[c % 5][2]};
  });
  make("eight corners", [](int c) { return std::array{c & 1 ? 63 : 0, c & 2 ? 63 : 0, c & 4 ? 63 : 0}; });
  make("8-bit components", [](int c) { return std::array{(c * 37 + 11) & 255, (c * 91 + 3) & 255, c}; });
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    make("random", [&rng](int) { return std::array{int(rng() % 64), int(rng() % 64), int(rng() % 64)}; });
  }
  std::mt19937 rng(4);
  make("random dark", [&rng](int) { return std::array{int(rng() % 12), int(rng() % 12), int(rng() % 12)}; });
  for (const named_palette &p : palettes) {
    build(p.pal.data());
    const std::vector<uint8_t> want = cube_search_table(p.pal.data());
    for (int i = 0; i < 65536; i++)
      ASSERT_EQ(gfx_ghost[i], want[size_t(i)]) << p.what << ": entry [" << i / 256 << "][" << i % 256 << "]";
  }
  EXPECT_EQ(store[0], 0xCD);
}

}  // namespace
