// The expression evaluator behind calculate: text to tokens, then one pass
// with an operator stack that computes in doubles as it goes, in the order
// of the grammar's postfix form:
//   either_bits: shift { (& | ^ and or xor) shift }   (loosest)
//   shift: sum { (<< >>) sum }
//   sum: product { (+ -) product }
//   product: unary { (* / % mod) unary }
//   unary: {+} ( (- | ! | not) unary | primary )
//   primary: ( either_bits ) | sqrt primary | number
// The text may come from a player: the pending operators are bounded, there
// is no recursion, and every error answers 0.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/builtins.h"
#include "core/builtin_table.h"
#include "core/core.h"

namespace {

enum : int {
  t_start, t_end, t_error, t_number, t_open, t_close, t_add, t_sub, t_mul, t_div, t_mod,
  t_shl, t_shr, t_xor, t_or, t_and, t_not, t_sqrt, t_neg
};

constexpr int max_pending = 256;  // operators waiting for their operands (brackets included)


bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  c = char(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
bool is_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// The reading position and the value of the last number token.
struct calc_reader {
  const char *cursor;
  double number;
};

[[gnu::always_inline]] inline int get_num(calc_reader &r) {
  const char *s = r.cursor;
  double v = 0;
  if (s[0] == '0' && (s[1] | 0x20) == 'x') {
    s += 2;
    if (hex_digit(*s) < 0) return t_error;
    for (int d; (d = hex_digit(*s)) >= 0; s++) v = v * 16 + d;
  } else {
    // Whole digits in an integer while that is exact, as the double sum is.
    uint64_t n = 0;
    for (; is_digit(*s) && n < (uint64_t(1) << 49); s++) n = n * 10 + uint64_t(*s - '0');
    v = double(n);
    for (; is_digit(*s); s++) v = v * 10 + (*s - '0');
    if (*s == '.') {
      s++;
      if (!is_digit(*s)) return t_error;
      for (double div = 10; is_digit(*s); s++, div *= 10) v += (*s - '0') / div;
    }
  }
  r.cursor = s;
  r.number = v;
  return t_number;
}

int get_word(calc_reader &r) {
  char w[32];
  int n = 0;
  for (; is_letter(*r.cursor); r.cursor++)
    if (n < 32) w[n++] = char(*r.cursor | 0x20);
  if (n > 31) return t_error;
  w[n] = 0;
  static constexpr struct {
    const char *word;
    int code;
  } words[] = {{"mod", t_mod}, {"not", t_not}, {"xor", t_xor}, {"or", t_or}, {"and", t_and}, {"sqrt", t_sqrt}};
  for (auto &k : words)
    if (std::strcmp(w, k.word) == 0) return k.code;
  if (std::strcmp(w, "pi") == 0) {
    r.number = 3.14159265359;
    return t_number;
  }
  return t_error;
}

// What a character starts: a one-character token (its code), or one of
// these kinds that need a closer look; t_error for anything else.
enum : uint8_t { k_digit = 32, k_word, k_space, k_double, k_shift };
constexpr std::array<uint8_t, 256> make_char_kinds() {
  std::array<uint8_t, 256> k{};
  for (auto &x : k) x = t_error;
  k[0] = t_end;
  k[' '] = k_space;
  k['!'] = t_not, k['%'] = t_mod, k['('] = t_open, k[')'] = t_close;
  k['*'] = t_mul, k['+'] = t_add, k['-'] = t_sub, k['/'] = t_div;
  k['&'] = k['|'] = k['^'] = k_double;
  k['<'] = k['>'] = k_shift;
  k['.'] = k_digit;
  for (int c = '0'; c <= '9'; c++) k[c] = k_digit;
  for (int c = 'a'; c <= 'z'; c++) k[c] = k[c - 32] = k_word;
  return k;
}
constexpr auto char_kinds = make_char_kinds();

// The next token; t_error stops the reading for good.
[[gnu::always_inline]] inline int get_token(calc_reader &r) {
  int k = char_kinds[uint8_t(*r.cursor)];
  while (k == k_space) k = char_kinds[uint8_t(*++r.cursor)];
  if (k >= t_open && k <= t_sqrt) {
    r.cursor++;
    return k;
  }
  if (k == k_digit) return get_num(r);
  char c = *r.cursor;
  switch (k) {
    case k_word: return get_word(r);
    case k_double:
      r.cursor += r.cursor[1] == c ? 2 : 1;  // && || ^^ are & | ^
      return c == '&' ? t_and : c == '|' ? t_or : t_xor;
    case k_shift:
      if (r.cursor[1] != c) return t_error;  // no comparisons: < alone is an error
      r.cursor += 2;
      return c == '<' ? t_shl : t_shr;
  }
  return k;  // t_end or t_error
}

// Binding level of each two-operand token (0: not one), loosest first:
// and/or/xor, shifts, sums, products.
constexpr int level[t_neg + 1] = {0, 0, 0, 0, 0, 0, 3, 3, 4, 4, 4, 2, 2, 1, 1, 1, 0, 0, 0};

// `failed` is set when the operation has no value (division by 0, bad root).
[[gnu::always_inline]] inline double apply(int op, double a, double b, bool &failed) {
  switch (op) {
    case t_add: return a + b;
    case t_sub: return a - b;
    case t_mul: return a * b;
    case t_div:
      if (b == 0) failed = true;
      return b == 0 ? 0 : a / b;
  }
  int32_t ia = trunc_to_int32(a), ib = trunc_to_int32(b);
  switch (op) {
    case t_mod:
      if (ib == 0) failed = true;
      return ib == 0 || ib == -1 ? 0 : ia % ib;
    case t_shl: return (ib & 255) >= 32 ? 0 : int32_t(uint32_t(ia) << (ib & 255));
    case t_shr: return ia >> ((ib & 255) >= 32 ? 31 : (ib & 255));
    case t_xor: return ia ^ ib;
    case t_or: return ia | ib;
    default: return ia & ib;
  }
}

double apply_prefix(int op, double v, bool &failed) {
  if (op == t_neg) return -v;
  if (op == t_not) return ~trunc_to_int32(v);
  if (v < 0 || v >= 2147483648.0) failed = true;
  return failed ? 0 : std::sqrt(v);
}

// Parses and evaluates the text; false on a syntax error or an operation
// without a value, else the value is in number. Every token is read once.
bool evaluate(const char *text, double &number) {
  calc_reader r{text, 0};
  int ops[max_pending];
  double vals[max_pending + 1];
  int nops = 0, nvals = 0;
  bool failed = false;
  auto push_op = [&](int op) {
    if (nops == max_pending) return false;
    ops[nops++] = op;
    return true;
  };
  for (;;) {
    // An operand: prefix operators and brackets, then a number.
    int token = get_token(r);
    for (bool after_sqrt = false; token != t_number; token = get_token(r)) {
      switch (token) {
        case t_add:  // right after sqrt only a primary may follow
          if (after_sqrt) return false;
          continue;
        case t_sub:
        case t_not:
          if (after_sqrt || !push_op(token == t_sub ? t_neg : t_not)) return false;
          continue;
        case t_sqrt:
        case t_open:
          if (!push_op(token)) return false;
          after_sqrt = token == t_sqrt;
          continue;
        default:
          return false;
      }
    }
    vals[nvals++] = r.number;
    // Then operators: closing brackets complete primaries; a two-operand
    // operator first applies the pending ones that bind at least as tightly.
    for (;;) {
      while (nops && ops[nops - 1] >= t_not) vals[nvals - 1] = apply_prefix(ops[--nops], vals[nvals - 1], failed);
      token = get_token(r);
      int l = level[token];
      while (nops && level[ops[nops - 1]] >= (l ? l : 1)) {
        nvals--;
        vals[nvals - 1] = apply(ops[--nops], vals[nvals - 1], vals[nvals], failed);
      }
      if (failed) return false;
      if (l) {
        if (!push_op(token)) return false;
        break;
      }
      if (token == t_close && nops) {  // the top is its bracket
        nops--;
        continue;
      }
      if (token != t_end || nops) return false;
      number = vals[0];
      return true;
    }
  }
}

}  // namespace

int evaluate_expression(const char *text) {
  double number;
  return evaluate(text, number) ? trunc_to_int32(number) : 0;
}

void builtin_calculate() { builtin_return(1, evaluate_expression(string_at(arg(1, 1)))); }
