// 128-bit intermediate results for the few drawing calculations whose
// products pass 64 bits (line clipping, the mode-7 projection, the span
// divisions of rotated sprites). Where the compiler has a 128-bit integer
// type it does the work; elsewhere (32-bit hosts) a pair of 64-bit halves
// gives exactly the same results, only slower.
#pragma once

#include <cstdint>

// A signed 128-bit value as two 64-bit halves (two's complement), with the
// operations the drawing code needs. Always built, so that tests can check it
// against the compiler's type on hosts that have both.
struct portable_wide_int {
  uint64_t high = 0, low = 0;

  static constexpr portable_wide_int of(int64_t v) { return {v < 0 ? ~uint64_t(0) : 0, uint64_t(v)}; }
  // a * b, exact.
  static constexpr portable_wide_int product(int64_t a, int64_t b) {
    const uint64_t ma = a < 0 ? 0 - uint64_t(a) : uint64_t(a), mb = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
    const portable_wide_int p = unsigned_product(ma, mb);
    return (a < 0) != (b < 0) ? p.negated() : p;
  }
  // The full unsigned product of a and b.
  static constexpr portable_wide_int unsigned_product(uint64_t a, uint64_t b) {
    const uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
  }
  constexpr bool negative() const { return int64_t(high) < 0; }
  constexpr portable_wide_int negated() const { return portable_wide_int{} - *this; }
  friend constexpr portable_wide_int operator+(portable_wide_int a, portable_wide_int b) {
    const uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
  }
  friend constexpr portable_wide_int operator-(portable_wide_int a, portable_wide_int b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
  }
  // a / d truncated toward zero (d != 0), as the built-in division does.
  friend constexpr portable_wide_int operator/(portable_wide_int a, int64_t d) {
    const bool flip = a.negative() != (d < 0);
    const portable_wide_int n = a.negative() ? a.negated() : a;
    const uint64_t divisor = d < 0 ? 0 - uint64_t(d) : uint64_t(d);
    portable_wide_int q;
    uint64_t remainder = 0;
    for (int bit = 127; bit >= 0; bit--) {
      const bool carry = remainder >> 63;
      remainder = remainder << 1 | ((bit >= 64 ? n.high >> (bit - 64) : n.low >> bit) & 1);
      if (carry || remainder >= divisor) {
        remainder -= divisor;
        if (bit >= 64) q.high |= uint64_t(1) << (bit - 64);
        else q.low |= uint64_t(1) << bit;
      }
    }
    return flip ? q.negated() : q;
  }
  // The value limited to the range of an int64.
  constexpr int64_t saturated() const {
    if (!negative() && (high != 0 || low > uint64_t(INT64_MAX))) return INT64_MAX;
    if (negative() && (high != ~uint64_t(0) || low < uint64_t(INT64_MIN))) return INT64_MIN;
    return int64_t(low);
  }
};

#if defined(__SIZEOF_INT128__)
// The compiler's own type, wrapped in the same few operations.
struct wide_int {
  __int128 v = 0;
  static constexpr wide_int of(int64_t a) { return {a}; }
  static constexpr wide_int product(int64_t a, int64_t b) { return {__int128(a) * b}; }
  friend constexpr wide_int operator+(wide_int a, wide_int b) { return {a.v + b.v}; }
  friend constexpr wide_int operator-(wide_int a, wide_int b) { return {a.v - b.v}; }
  friend constexpr wide_int operator/(wide_int a, int64_t d) { return {a.v / d}; }
  constexpr int64_t saturated() const { return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : int64_t(v); }
};
// High 64 bits of a * b.
constexpr uint64_t high_product(uint64_t a, uint64_t b) { return uint64_t((unsigned __int128)a * b >> 64); }
#else
using wide_int = portable_wide_int;
constexpr uint64_t high_product(uint64_t a, uint64_t b) { return portable_wide_int::unsigned_product(a, b).high; }
#endif
