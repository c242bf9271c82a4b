// Angles, distances, trigonometry in thousandths, powers, roots and the
// seeded random generator.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
#include "core/builtin_table.h"
#include "core/cipher.h"
#include "core/core.h"

namespace {

constexpr double grados = 57295.77951;  // thousandths of a degree per radian

float math_rad(int a) { return float(double(float(a)) / grados); }

// Angle in thousandths from a single-precision result of a double atan2.
int math_angle(double r) { return trunc_to_int32(double(float(r)) * grados); }

// Distance of a vector, exact while |dx| + |dy| stays below 46000.
int math_dist(int64_t dx, int64_t dy) {
  int64_t f = 1;
  while (std::llabs(dx) + std::llabs(dy) > 45999) {
    dx /= 2;
    dy /= 2;
    f *= 2;
  }
  int32_t sq = int32_t(dx * dx + dy * dy);
  return trunc_to_int32(std::sqrt(double(sq)) * double(f));
}

// x and y of the process p, read only when p's words lie inside the image.
bool math_xy(int p, int64_t &x, int64_t &y) {
  if (!valid_range(int64_t(p) + pr::x, 2)) return false;
  x = vm_mem[p + pr::x];
  y = vm_mem[p + pr::y];
  return true;
}

// Moves wrap around like every sum over the game's words.
void math_move(int angle, int distance) {
  if (vm_mem[vm_id + pr::coord_type] != 3) {
    vm_mem[vm_id + pr::x] = int32_t(uint32_t(vm_mem[vm_id + pr::x]) + uint32_t(get_distx(angle, distance)));
    vm_mem[vm_id + pr::y] = int32_t(uint32_t(vm_mem[vm_id + pr::y]) + uint32_t(get_disty(angle, distance)));
  }
}

using float_fn = float (*)(float);
void math_inverse(builtin_arguments<builtin_argument_count_asin> args, float_fn f, bool checked) {
  int v = args[1];
  if (checked && (v < -1000 || v > 1000)) {
    args.result(0);
    game_error(game::error_value_out_of_range);
    return;
  }
  args.result(trunc_to_int32(double(f(float(v) / 1000.0f)) * grados));
}

}  // namespace

int get_distx(int angle, int distance) { return trunc_to_int32(cosf(math_rad(angle)) * float(distance)); }
int get_disty(int angle, int distance) {
  int32_t t = trunc_to_int32(sinf(math_rad(angle)) * float(distance));
  return clamp_to_int32(-int64_t(t));  // the negation saturates too
}

void builtin_get_distx() {
  BUILTIN_ARGUMENTS(get_distx);
  args.result(get_distx(args[1], args[2]));
}
void builtin_get_disty() {
  BUILTIN_ARGUMENTS(get_disty);
  args.result(get_disty(args[1], args[2]));
}

void builtin_get_angle() {
  BUILTIN_ARGUMENTS(get_angle);
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  math_xy(vm_id, x0, y0);
  if (!math_xy(args[1], x1, y1)) x1 = x0, y1 = y0;
  int64_t dx = x1 - x0, dy = y0 - y1;
  args.result(dx == 0 && dy == 0 ? 0 : math_angle(std::atan2(double(dy), double(dx))));
}

void builtin_get_dist() {
  BUILTIN_ARGUMENTS(get_dist);
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  math_xy(vm_id, x0, y0);
  if (!math_xy(args[1], x1, y1)) x1 = x0, y1 = y0;
  args.result(math_dist(x1 - x0, y0 - y1));
}

void builtin_fget_dist() {
  BUILTIN_ARGUMENTS(fget_dist);
  int64_t dx = std::llabs(int64_t(args[3]) - args[1]);
  int64_t dy = std::llabs(int64_t(args[4]) - args[2]);
  args.result(math_dist(dx, dy));
}

void builtin_fget_angle() {
  BUILTIN_ARGUMENTS(fget_angle);
  int64_t dx = int64_t(args[3]) - args[1], dy = int64_t(args[2]) - args[4];
  args.result(dx == 0 && dy == 0 ? 0 : math_angle(std::atan2(double(dy), double(dx))));
}

void builtin_advance() {
  BUILTIN_ARGUMENTS(advance);
  math_move(vm_mem[vm_id + pr::angle], args[1]);
  args.result(0);
}

void builtin_x_advance() {
  BUILTIN_ARGUMENTS(x_advance);
  math_move(args[1], args[2]);
  args.result(0);
}

void builtin_sqrt() {
  BUILTIN_ARGUMENTS(sqrt);
  int32_t v = args[1];
  // The absolute value is taken in 32 bits: the most negative value stays
  // negative and has no root, giving 0.
  args.result(v == INT32_MIN ? 0 : trunc_to_int32(std::sqrt(std::fabs(double(v)))));
}

void builtin_pow() {
  BUILTIN_ARGUMENTS(pow);
  // Powers by squaring in wrapping 32-bit arithmetic give the same result
  // as n - 1 multiplications, in log n steps.
  uint32_t base = uint32_t(args[1]);
  int32_t n = args[2];
  uint32_t r = n < 0 ? 0 : 1;
  for (uint32_t k = n < 0 ? 0 : uint32_t(n); k; k >>= 1) {
    if (k & 1) r *= base;
    base *= base;
  }
  args.result(int32_t(r));
}

void builtin_near_angle() {
  BUILTIN_ARGUMENTS(near_angle);
  int64_t a = args[1], f = args[2], s = std::llabs(int64_t(args[3]));
  if (a < f - 180000) a += (f - 180000 - a + 359999) / 360000 * 360000;
  if (a > f + 180000) a -= (a - f - 180000 + 359999) / 360000 * 360000;
  int64_t r;
  if (a < f)
    r = a + s < f ? a + s : f;
  else
    r = a - s >= f ? a - s : f;
  args.result(int32_t(r));
}

void builtin_sin() {
  BUILTIN_ARGUMENTS(sin);
  args.result(trunc_to_int32(sinf(math_rad(args[1])) * 1000.0f));
}
void builtin_cos() {
  BUILTIN_ARGUMENTS(cos);
  args.result(trunc_to_int32(cosf(math_rad(args[1])) * 1000.0f));
}

void builtin_tan() {
  BUILTIN_ARGUMENTS(tan);
  int64_t a = args[1] % 360000;
  if (a > 179999) a -= 360000;
  if (a < -179999) a += 360000;
  int32_t r;
  if (a == 90000)
    r = INT32_MAX;
  else if (a == -90000)
    r = INT32_MIN;
  else
    r = trunc_to_int32(tanf(math_rad(int(a))) * 1000.0f);
  args.result(r);
}

void builtin_asin() {
  BUILTIN_ARGUMENTS(asin);
  math_inverse(args, asinf, true);
}
void builtin_acos() {
  BUILTIN_ARGUMENTS(acos);
  math_inverse(args, acosf, true);
}
void builtin_atan() {
  BUILTIN_ARGUMENTS(atan);
  math_inverse(args, atanf, false);
}

void builtin_atan2() {
  BUILTIN_ARGUMENTS(atan2);
  double y = double(float(args[1])), x = double(float(args[2]));
  args.result(math_angle(std::atan2(y, x)));
}

// ---- random generator ----
// The cipher's stream, set up from the seed with no key and the position
// byte left as the seed gives it.

uint8_t bi_random_state[128];

uint8_t random_byte() { return mox_cipher::cipher_next_byte(bi_random_state); }

void random_restart(int s) {
  mox_cipher::cipher_fill(bi_random_state, uint32_t(s));
  mox_cipher::cipher_warm_up(bi_random_state);
}

void init_random(unsigned s) { random_restart(int(s)); }

int random_between(int a, int b) {
  int lo = a < b ? a : b, hi = a < b ? b : a;
  uint32_t b1 = random_byte(), b2 = random_byte(), b3 = random_byte(), b4 = random_byte();
  int32_t r = int32_t(((b1 & 127) << 24) | (b2 << 16) | (b3 << 8) | b4);
  if (lo < -2147483640 && hi > 2147483640) return r;
  int32_t m = int32_t(uint32_t(hi) - uint32_t(lo) + 1u);  // wraps when the range passes 2^31
  if (m == 0) return r;  // the res_last_opened_path 2^32 range: every value fits
  return int32_t(uint32_t(lo) + uint32_t(r % m));
}

void builtin_rand() {
  BUILTIN_ARGUMENTS(rand);
  args.result(random_between(args[1], args[2]));
}

void builtin_rand_seed() {
  BUILTIN_ARGUMENTS(rand_seed);
  random_restart(args[1]);
  args.result(args[1]);
}

// abs(x)
void builtin_abs() {
  BUILTIN_ARGUMENTS(abs);
  int32_t x = args[1];
  args.result(x >= 0 ? x : int32_t(0u - uint32_t(x)));
}
