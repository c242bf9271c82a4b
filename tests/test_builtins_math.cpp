// Angles, distances, trigonometry, powers and the random generator.
#include "tests/builtins_fixture.h"

using MathTest = BuiltinsTest;

namespace {
struct math_case {
  const char *what;
  void (*f)();
  std::vector<int32_t> args;
  int32_t want;
};
}  // namespace

TEST_F(MathTest, ExactValues) {
  const math_case cases[] = {
      {"fget_angle right", bif::fget_angle, {0, 0, 10, 0}, 0},
      {"fget_angle down the screen", bif::fget_angle, {0, 0, 0, 10}, -90000},
      {"fget_angle left", bif::fget_angle, {0, 0, -10, 0}, 180000},
      {"fget_angle same point", bif::fget_angle, {5, 5, 5, 5}, 0},
      {"fget_dist 3-4-5", bif::fget_dist, {0, 0, 3, 4}, 5},
      {"fget_dist halved once", bif::fget_dist, {0, 0, 46000, 0}, 46000},
      {"get_distx at 90 degrees", bif::get_disx, {90000, 100}, 0},
      {"get_disty at 90 degrees", bif::get_disy, {90000, 100}, -100},
      {"get_distx at 0", bif::get_disx, {0, 100}, 100},
      {"get_disty saturates when negated", bif::get_disy, {-90000, INT32_MAX}, INT32_MAX},
      {"get_disty of the most negative", bif::get_disy, {90000, INT32_MIN}, INT32_MAX},
      {"near_angle through 0", bif::near_angle, {350000, 10000, 5000}, -5000},
      {"near_angle stops at final", bif::near_angle, {0, 3000, 5000}, 3000},
      {"near_angle negative step", bif::near_angle, {0, 30000, -5000}, 5000},
      {"near_angle downwards", bif::near_angle, {30000, 0, 5000}, 25000},
      {"near_angle two turns away", bif::near_angle, {720000 + 1000, 0, 500}, 500},
      {"near_angle exactly one turn below", bif::near_angle, {-540000, 0, 1000}, -180000 + 1000},
      {"sin 0", bif::_sin, {0}, 0},
      {"sin 90", bif::_sin, {90000}, 1000},
      {"sin 180", bif::_sin, {180000}, 0},
      {"sin 270", bif::_sin, {270000}, -1000},
      {"sin -90", bif::_sin, {-90000}, -1000},
      {"cos 0", bif::_cos, {0}, 1000},
      {"cos 90", bif::_cos, {90000}, 0},
      {"cos 180", bif::_cos, {180000}, -1000},
      {"cos 360", bif::_cos, {360000}, 1000},
      {"tan 450000", bif::_tan, {450000}, 2147483647},
      {"tan -90000", bif::_tan, {-90000}, INT32_MIN},
      {"tan 270000 is -90", bif::_tan, {270000}, INT32_MIN},
      {"tan 0", bif::_tan, {0}, 0},
      {"asin 1000", bif::_asin, {1000}, 90000},
      {"asin -1000", bif::_asin, {-1000}, -90000},
      {"acos -1000", bif::_acos, {-1000}, 180000},
      {"acos 1000", bif::_acos, {1000}, 0},
      {"atan 1000", bif::_atan, {1000}, 45000},
      {"atan2 0 0", bif::_atan2, {0, 0}, 0},
      {"atan2 up", bif::_atan2, {1, 0}, 90000},
      {"atan2 left", bif::_atan2, {0, -1}, 180000},
      {"sqrt 16", bif::_sqrt, {16}, 4},
      {"sqrt -17", bif::_sqrt, {-17}, 4},
      {"sqrt of the most negative", bif::_sqrt, {INT32_MIN}, 0},
      {"sqrt max", bif::_sqrt, {INT32_MAX}, 46340},
      {"pow wraps", bif::_pow, {2, 31}, INT32_MIN},
      {"pow 2^32 wraps to 0", bif::_pow, {2, 32}, 0},
      {"pow negative exponent", bif::_pow, {5, -1}, 0},
      {"pow 0", bif::_pow, {5, 0}, 1},
      {"pow 1", bif::_pow, {-7, 1}, -7},
      {"pow 3^5", bif::_pow, {3, 5}, 243},
      {"pow -1 odd huge", bif::_pow, {-1, 2000000001}, -1},
      {"pow 3^40 wrapped", bif::_pow, {3, 40}, int32_t(uint32_t(3486784401u) * 3486784401u)},
  };
  for (auto &c : cases) {
    std::vector<int32_t> a = c.args;
    for (int32_t v : a) pila[++sp] = v;
    int base = sp - int(a.size());
    c.f();
    EXPECT_EQ(sp, base + 1) << c.what;
    EXPECT_EQ(pila[sp], c.want) << c.what;
    sp = 0;
  }
  // Points further apart than an int reaches: the distance saturates.
  EXPECT_EQ(call(bif::fget_dist, {-2000000000, 0, 2000000000, 0}), INT32_MAX);
}

TEST_F(MathTest, AsinOutOfRangeRaises171WithZero) {
  EXPECT_EQ(call_error(171, bif::_asin, {1001}), 0);
  EXPECT_EQ(call_error(171, bif::_acos, {-1001}), 0);
}

TEST_F(MathTest, ProcessAnglesDistancesAndMoves) {
  mem[self + pr::x] = 100, mem[self + pr::y] = 100;
  mem[other + pr::x] = 103, mem[other + pr::y] = 104;
  EXPECT_EQ(call(bif::get_dist, {other}), 5);
  EXPECT_EQ(call(bif::get_dist, {self}), 0);
  EXPECT_EQ(call(bif::get_angle, {self}), 0);
  mem[other + pr::x] = 100, mem[other + pr::y] = 90;  // straight up the screen
  EXPECT_EQ(call(bif::get_angle, {other}), 90000);
  // An identifier whose words lie outside the image reads as the same point.
  EXPECT_EQ(call(bif::get_dist, {mem_words + 100}), 0);

  mem[self + pr::angle] = 0;
  EXPECT_EQ(call(bif::advance, {10}), 0);
  EXPECT_EQ(mem[self + pr::x], 110);
  EXPECT_EQ(call(bif::x_advance, {90000, 10}), 0);
  EXPECT_EQ(mem[self + pr::y], 90);
  mem[self + pr::coord_type] = 3;
  call(bif::advance, {10});
  EXPECT_EQ(mem[self + pr::x], 110);

  // Coordinates wrap at the ends of the integer range.
  mem[self + pr::coord_type] = 0;
  mem[self + pr::x] = INT32_MAX - 5, mem[self + pr::y] = INT32_MIN + 5;
  call(bif::x_advance, {45000, 100});  // 70 to the right, 70 up
  EXPECT_EQ(mem[self + pr::x], INT32_MIN + 64);
  EXPECT_EQ(mem[self + pr::y], INT32_MAX - 64);
}

TEST_F(MathTest, RandomSequence) {
  // The generator is the keyed stream without a key: seeded with 3 its first
  // bytes are 0x60, 0x15, 0xE1, which make the top of the first full draw.
  EXPECT_EQ(call(bif::rand_seed, {3}), 3);
  int32_t r = call(bif::moxrandom, {INT32_MIN, INT32_MAX});
  EXPECT_EQ(uint32_t(r) >> 8, 0x6015E1u);

  // rand(7, 7) is 7 and still advances four steps.
  call(bif::rand_seed, {3});
  EXPECT_EQ(call(bif::moxrandom, {7, 7}), 7);
  int32_t second = call(bif::moxrandom, {INT32_MIN, INT32_MAX});
  call(bif::rand_seed, {3});
  call(bif::moxrandom, {INT32_MIN, INT32_MAX});
  EXPECT_EQ(call(bif::moxrandom, {INT32_MIN, INT32_MAX}), second);

  // Same seed, same sequence; bounds given either way round.
  std::vector<int32_t> a, b;
  call(bif::rand_seed, {1234});
  for (int i = 0; i < 200; i++) a.push_back(call(bif::moxrandom, {10, 1}));
  call(bif::rand_seed, {1234});
  for (int i = 0; i < 200; i++) b.push_back(call(bif::moxrandom, {1, 10}));
  EXPECT_EQ(a, b);
  bool seen[11] = {};
  for (int32_t v : a) {
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
    seen[v] = true;
  }
  for (int v = 1; v <= 10; v++) EXPECT_TRUE(seen[v]) << v;

  // A range wider than 2^31 stays inside it.
  for (int i = 0; i < 100; i++) {
    int32_t v = call(bif::moxrandom, {-2000000000, 2000000000});
    EXPECT_GE(v, -2000000000);
    EXPECT_LE(v, 2000000000);
  }
  // A seed whose top byte is 128 or more is taken too.
  call(bif::rand_seed, {-1});
  call(bif::moxrandom, {0, 100});
}
