// Values worked out wider than a word and brought back into one: the edges
// of the int32 range, for the saturations every layer uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/core.h"

namespace {

TEST(CoreValues, WideIntegersSaturateAtTheEdgesOfAWord) {
  struct {
    int64_t wide;
    int32_t word;
  } cases[] = {
      {0, 0},
      {-1, -1},
      {INT32_MAX, INT32_MAX},
      {int64_t(INT32_MAX) + 1, INT32_MAX},
      {INT32_MIN, INT32_MIN},
      {int64_t(INT32_MIN) - 1, INT32_MIN},
      {INT64_MAX, INT32_MAX},
      {INT64_MIN, INT32_MIN},
  };
  for (auto &c : cases) EXPECT_EQ(clamp_to_int32(c.wide), c.word) << c.wide;
}

TEST(CoreValues, RealsTruncateTowardZeroAndSaturate) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct {
    double real;
    int32_t word;
  } cases[] = {
      {0.99, 0},
      {-0.99, 0},
      {-2.5, -2},
      {2147483646.9, 2147483646},
      {2147483647.0, INT32_MAX},
      {1e300, INT32_MAX},
      {inf, INT32_MAX},
      {-2147483647.9, -2147483647},
      {-2147483648.0, INT32_MIN},
      {-inf, INT32_MIN},
      {std::nan(""), 0},
  };
  for (auto &c : cases) EXPECT_EQ(trunc_to_int32(c.real), c.word) << c.real;
}

}  // namespace
