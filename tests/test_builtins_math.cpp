// Angles, distances, trigonometry, powers and the random generator.
#include "tests/builtins_fixture.h"

using MathTest = BuiltinsTest;

namespace {
// Each case names a builtin that reads its arguments from the evaluation stack and leaves one
// result there, together with the arguments to push and the result expected.
struct math_case {
  const char *what;
  void (*f)();
  std::vector<int32_t> args;
  int32_t want;
};
}  // namespace

TEST_F(MathTest, ExactValues) {
  const math_case cases[] = {
      {"fget_angle right", builtin_fget_angle, {0, 0, 10, 0}, 0},
      {"fget_angle down the screen", builtin_fget_angle, {0, 0, 0, 10}, -90000},
      {"fget_angle left", builtin_fget_angle, {0, 0, -10, 0}, 180000},
      {"fget_angle same point", builtin_fget_angle, {5, 5, 5, 5}, 0},
      {"fget_dist 3-4-5", builtin_fget_dist, {0, 0, 3, 4}, 5},
      {"fget_dist halved once", builtin_fget_dist, {0, 0, 46000, 0}, 46000},
      {"get_distx at 90 degrees", builtin_get_distx, {90000, 100}, 0},
      {"get_disty at 90 degrees", builtin_get_disty, {90000, 100}, -100},
      {"get_distx at 0", builtin_get_distx, {0, 100}, 100},
      {"get_disty saturates when negated", builtin_get_disty, {-90000, INT32_MAX}, INT32_MAX},
      {"get_disty of the most negative", builtin_get_disty, {90000, INT32_MIN}, INT32_MAX},
      {"near_angle through 0", builtin_near_angle, {350000, 10000, 5000}, -5000},
      {"near_angle stops at final", builtin_near_angle, {0, 3000, 5000}, 3000},
      {"near_angle negative step", builtin_near_angle, {0, 30000, -5000}, 5000},
      {"near_angle downwards", builtin_near_angle, {30000, 0, 5000}, 25000},
      {"near_angle two turns away", builtin_near_angle, {720000 + 1000, 0, 500}, 500},
      {"near_angle exactly one turn below", builtin_near_angle, {-540000, 0, 1000}, -180000 + 1000},
      {"sin 0", builtin_sin, {0}, 0},
      {"sin 90", builtin_sin, {90000}, 1000},
      {"sin 180", builtin_sin, {180000}, 0},
      {"sin 270", builtin_sin, {270000}, -1000},
      {"sin -90", builtin_sin, {-90000}, -1000},
      {"cos 0", builtin_cos, {0}, 1000},
      {"cos 90", builtin_cos, {90000}, 0},
      {"cos 180", builtin_cos, {180000}, -1000},
      {"cos 360", builtin_cos, {360000}, 1000},
      {"tan 450000", builtin_tan, {450000}, 2147483647},
      {"tan -90000", builtin_tan, {-90000}, INT32_MIN},
      {"tan 270000 is -90", builtin_tan, {270000}, INT32_MIN},
      {"tan 0", builtin_tan, {0}, 0},
      {"asin 1000", builtin_asin, {1000}, 90000},
      {"asin -1000", builtin_asin, {-1000}, -90000},
      {"acos -1000", builtin_acos, {-1000}, 180000},
      {"acos 1000", builtin_acos, {1000}, 0},
      {"atan 1000", builtin_atan, {1000}, 45000},
      {"atan2 0 0", builtin_atan2, {0, 0}, 0},
      {"atan2 up", builtin_atan2, {1, 0}, 90000},
      {"atan2 left", builtin_atan2, {0, -1}, 180000},
      {"sqrt 16", builtin_sqrt, {16}, 4},
      {"sqrt -17", builtin_sqrt, {-17}, 4},
      {"sqrt of the most negative", builtin_sqrt, {INT32_MIN}, 0},
      {"sqrt max", builtin_sqrt, {INT32_MAX}, 46340},
      {"pow wraps", builtin_pow, {2, 31}, INT32_MIN},
      {"pow 2^32 wraps to 0", builtin_pow, {2, 32}, 0},
      {"pow negative exponent", builtin_pow, {5, -1}, 0},
      {"pow 0", builtin_pow, {5, 0}, 1},
      {"pow 1", builtin_pow, {-7, 1}, -7},
      {"pow 3^5", builtin_pow, {3, 5}, 243},
      {"pow -1 odd huge", builtin_pow, {-1, 2000000001}, -1},
      {"pow 3^40 wrapped", builtin_pow, {3, 40}, int32_t(uint32_t(3486784401u) * 3486784401u)},
  };
  for (auto &c : cases) {
    std::vector<int32_t> a = c.args;
    // Arguments are pushed with a pre-increment of vm_sp. After the call, vm_sp must be exactly
    // one above the slot below the arguments, so all arguments were consumed and one result
    // pushed. vm_sp is reset for the next case.
    for (int32_t v : a) vm_eval_stack[++vm_sp] = v;
    int base = vm_sp - int(a.size());
    c.f();
    EXPECT_EQ(vm_sp, base + 1) << c.what;
    EXPECT_EQ(vm_eval_stack[vm_sp], c.want) << c.what;
    vm_sp = 0;
  }
  // Points further apart than an int reaches: the distance saturates.
  EXPECT_EQ(call(builtin_fget_dist, {-2000000000, 0, 2000000000, 0}), INT32_MAX);
}

TEST_F(MathTest, AsinOutOfRangeRaises171WithZero) {
  // Arguments outside -1000..1000 raise 171 and answer 0.
  EXPECT_EQ(call_error(171, builtin_asin, {1001}), 0);
  EXPECT_EQ(call_error(171, builtin_acos, {-1001}), 0);
}

TEST_F(MathTest, ProcessAnglesDistancesAndMoves) {
  vm_mem[self + pr::x] = 100, vm_mem[self + pr::y] = 100;
  vm_mem[other + pr::x] = 103, vm_mem[other + pr::y] = 104;
  // The points differ by (3, 4), so the distance is 5.
  EXPECT_EQ(call(builtin_get_dist, {other}), 5);
  EXPECT_EQ(call(builtin_get_dist, {self}), 0);
  EXPECT_EQ(call(builtin_get_angle, {self}), 0);
  vm_mem[other + pr::x] = 100, vm_mem[other + pr::y] = 90;  // straight up the screen
  // The other process is 10 above on the screen (a smaller y), so the angle is 90000.
  EXPECT_EQ(call(builtin_get_angle, {other}), 90000);
  // An identifier whose words lie outside the image reads as the same point.
  EXPECT_EQ(call(builtin_get_dist, {vm_mem_words + 100}), 0);

  vm_mem[self + pr::angle] = 0;
  // With angle 0, advancing adds 10 to x. At 90000, x_advance subtracts 10 from y.
  EXPECT_EQ(call(builtin_advance, {10}), 0);
  EXPECT_EQ(vm_mem[self + pr::x], 110);
  EXPECT_EQ(call(builtin_x_advance, {90000, 10}), 0);
  EXPECT_EQ(vm_mem[self + pr::y], 90);
  vm_mem[self + pr::coord_type] = 3;
  // With coord_type 3, advance leaves x at 110.
  call(builtin_advance, {10});
  EXPECT_EQ(vm_mem[self + pr::x], 110);

  // Coordinates wrap at the ends of the integer range.
  vm_mem[self + pr::coord_type] = 0;
  vm_mem[self + pr::x] = INT32_MAX - 5, vm_mem[self + pr::y] = INT32_MIN + 5;
  // 100 at 45 degrees is 70 on each axis. INT32_MAX - 5 + 70 wraps to INT32_MIN + 64, and
  // INT32_MIN + 5 - 70 wraps to INT32_MAX - 64.
  call(builtin_x_advance, {45000, 100});  // 70 to the right, 70 up
  EXPECT_EQ(vm_mem[self + pr::x], INT32_MIN + 64);
  EXPECT_EQ(vm_mem[self + pr::y], INT32_MAX - 64);
}

TEST_F(MathTest, RandomSequence) {
  // The generator is the keyed stream without a key: seeded with 3 its first
  // bytes are 0x60, 0x15, 0xE1, which make the top of the first full draw.
  EXPECT_EQ(call(builtin_rand_seed, {3}), 3);
  int32_t r = call(builtin_rand, {INT32_MIN, INT32_MAX});
  // The full-range draw shifted right by 8 leaves its top three bytes, which must equal the
  // stream's first three bytes.
  EXPECT_EQ(uint32_t(r) >> 8, 0x6015E1u);

  // rand(7, 7) is 7 and still advances four steps.
  call(builtin_rand_seed, {3});
  // The draw after rand(7, 7) must equal the second full-range draw from the same seed.
  EXPECT_EQ(call(builtin_rand, {7, 7}), 7);
  int32_t second = call(builtin_rand, {INT32_MIN, INT32_MAX});
  call(builtin_rand_seed, {3});
  call(builtin_rand, {INT32_MIN, INT32_MAX});
  EXPECT_EQ(call(builtin_rand, {INT32_MIN, INT32_MAX}), second);

  // Same seed, same sequence; bounds given either way round.
  std::vector<int32_t> a, b;
  call(builtin_rand_seed, {1234});
  // Bounds given high-first give the same values as low-first, and 200 draws between 1 and 10 must
  // hit every value at least once.
  for (int i = 0; i < 200; i++) a.push_back(call(builtin_rand, {10, 1}));
  call(builtin_rand_seed, {1234});
  for (int i = 0; i < 200; i++) b.push_back(call(builtin_rand, {1, 10}));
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
    int32_t v = call(builtin_rand, {-2000000000, 2000000000});
    EXPECT_GE(v, -2000000000);
    EXPECT_LE(v, 2000000000);
  }
  // A seed whose top byte is 128 or more is taken too.
  call(builtin_rand_seed, {-1});
  call(builtin_rand, {0, 100});
}
