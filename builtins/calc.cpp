// The expression evaluator behind calculate: text to tokens, read once by
// recursive descent that computes in doubles as it goes, in the order of
// the grammar's postfix form:
//   either_bits: shift { (& | ^ and or xor) shift }   (loosest)
//   shift: sum { (<< >>) sum }
//   sum: product { (+ -) product }
//   product: unary { (* / % mod) unary }
//   unary: {+} ( (- | ! | not) unary | primary )
//   primary: ( either_bits ) | sqrt primary | number
// The text may come from a player: the pending operators (brackets, prefix
// and two-operand ones) are bounded, and with them the depth of the
// descent; every error answers 0.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/builtins.h"
#include "core/builtin_arguments.h"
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

// A decimal number from the cursor (a digit or "."): digits, then "." and
// at least one digit.
[[gnu::always_inline]] inline int get_decimal(calc_reader &r) {
  const char *s = r.cursor;
  // Whole digits in an integer while that is exact, as the double sum is.
  uint64_t n = 0;
  for (; is_digit(*s) && n < (uint64_t(1) << 49); s++) n = n * 10 + uint64_t(*s - '0');
  double v = double(n);
  for (; is_digit(*s); s++) v = v * 10 + (*s - '0');
  if (*s == '.') {
    s++;
    if (!is_digit(*s)) return t_error;
    for (double div = 10; is_digit(*s); s++, div *= 10) v += (*s - '0') / div;
  }
  r.cursor = s;
  r.number = v;
  return t_number;
}

// A number from the cursor: "0x" and hexadecimal digits, or a decimal one.
int get_num(calc_reader &r) {
  const char *s = r.cursor;
  if (s[0] != '0' || (s[1] | 0x20) != 'x') return get_decimal(r);
  s += 2;
  if (hex_digit(*s) < 0) return t_error;
  double v = 0;
  for (int d; (d = hex_digit(*s)) >= 0; s++) v = v * 16 + d;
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

// The next token; t_error stops the reading for good. Kept out of line: the
// common tokens are read by the callers' own shorter paths.
[[gnu::noinline]] int get_token(calc_reader &r) {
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

// The token after an operand, where a one-character operator or bracket is
// the most likely: that at once, anything else through get_token.
[[gnu::always_inline]] inline int get_token_after_operand(calc_reader &r) {
  const int k = char_kinds[uint8_t(*r.cursor)];
  if (unsigned(k - t_open) > unsigned(t_sqrt - t_open)) return get_token(r);
  r.cursor++;
  return k;
}

// Binding level of each two-operand token (0: not one), loosest first:
// and/or/xor, shifts, sums, products.
constexpr int level[t_neg + 1] = {0, 0, 0, 0, 0, 0, 3, 3, 4, 4, 4, 2, 2, 1, 1, 1, 0, 0, 0};

// The operators on whole numbers: both operands truncated to int first.
// Out of line, leaving the four arithmetic operators a short path.
[[gnu::noinline]] double apply_to_ints(int op, double a, double b, bool &failed) {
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

// `failed` is set when the operation has no value (division by 0, bad root).
[[gnu::always_inline]] inline double apply(int op, double a, double b, bool &failed) {
  if (op == t_add) return a + b;
  if (op == t_sub) return a - b;
  if (op == t_mul) return a * b;
  if (op == t_div) {
    if (b == 0) failed = true;
    return b == 0 ? 0 : a / b;
  }
  return apply_to_ints(op, a, b, failed);
}

double apply_prefix(int op, double v, bool &failed) {
  if (op == t_neg) return -v;
  if (op == t_not) return ~trunc_to_int32(v);
  if (v < 0 || v >= 2147483648.0) failed = true;
  return failed ? 0 : std::sqrt(v);
}

// The reading state of one evaluation. A syntax error, or too many pending
// operators, makes the token after the operand being read t_error: no rule
// takes it, so every rule being read returns at once and the text is
// refused.
struct calc_parser {
  calc_reader reader;
  int token;                     // the token after the last operand read
  int pending;                   // operators waiting for their operands (brackets included)
  int prefix_count;              // prefix operators waiting, innermost last, for all operands being read
  bool failed;                   // an operation had no value
  uint8_t prefixes[max_pending];  // never more than the pending operators
};

// Takes a pending operator; false (and the text refused) when there are too many.
[[gnu::always_inline]] inline bool add_pending(calc_parser &p) {
  if (++p.pending <= max_pending) return true;
  p.token = t_error;
  return false;
}

double parse_operations(calc_parser &p, int loosest_level);

// What follows an opening bracket: the operations inside and the closing
// bracket. p.token is t_error when they are not there.
[[gnu::always_inline]] inline double parse_bracket(calc_parser &p) {
  if (!add_pending(p)) return 0;
  const double value = parse_operations(p, 1);
  if (p.token != t_close) {
    p.token = t_error;
    return 0;
  }
  p.pending--;
  return value;
}

// An operand whose first token is not a number starting with 1..9: prefix
// operators and a bracket or a number, then the prefix operators applied,
// the innermost first.
[[gnu::noinline]] double parse_other_operand(calc_parser &p) {
  const int first_prefix = p.prefix_count;
  double value;
  for (bool after_sqrt = false;;) {
    const int token = get_token(p.reader);
    if (token == t_number) {
      value = p.reader.number;
      break;
    }
    if (token == t_open) {
      value = parse_bracket(p);
      if (p.token == t_error) return 0;
      break;
    }
    if (token == t_sqrt) {
      if (!add_pending(p)) return 0;
      p.prefixes[p.prefix_count++] = t_sqrt;
      after_sqrt = true;
      continue;
    }
    // right after sqrt only a primary may follow
    if (after_sqrt || (token != t_add && token != t_sub && token != t_not)) {
      p.token = t_error;
      return 0;
    }
    if (token != t_add) {
      if (!add_pending(p)) return 0;
      p.prefixes[p.prefix_count++] = uint8_t(token == t_sub ? t_neg : t_not);
    }
  }
  p.token = get_token_after_operand(p.reader);
  for (; p.prefix_count > first_prefix; p.pending--)
    value = apply_prefix(p.prefixes[--p.prefix_count], value, p.failed);
  return value;
}

// An operand, and the token after it in p.token. The common cases are read
// here: a bracket right at the cursor, and a number of 1 to 15 digits
// starting with 1..9 followed by a one-character operator or bracket (such
// a number is exact as an integer, as in get_decimal); any other number is
// read again by get_decimal, and anything else goes through get_token.
[[gnu::always_inline]] inline double parse_operand(calc_parser &p) {
  const char *start = p.reader.cursor, *s = start;
  if (unsigned(*s - '1') > 8) [[unlikely]] {
    if (*s != '(') return parse_other_operand(p);
    p.reader.cursor++;  // a bracket right at the cursor
    const double value = parse_bracket(p);
    if (p.token == t_error) return 0;
    p.token = get_token_after_operand(p.reader);
    return value;
  }
  uint64_t n = 0;
  for (; is_digit(*s); s++) n = n * 10 + uint64_t(*s - '0');  // wraps only past 19 digits
  const int k = char_kinds[uint8_t(*s)];
  if ((s - start > 15) | (unsigned(k - t_open) > unsigned(t_sqrt - t_open))) {
    if (get_decimal(p.reader) == t_error) {
      p.token = t_error;
      return 0;
    }
    p.token = get_token_after_operand(p.reader);
    return p.reader.number;
  }
  p.reader.cursor = s + 1;
  p.token = k;
  return double(n);
}

// An operand followed by two-operand operators of the given binding level
// or tighter, each with its right operand (which takes the operators that
// bind tighter than it), applied from left to right. + - and * are told
// apart before their right operand is read, the rest by apply.
double parse_operations(calc_parser &p, int loosest_level) {
  double value = parse_operand(p);
  for (int l; (l = level[p.token]) >= loosest_level;) {
    const int op = p.token;
    if (!add_pending(p)) return 0;
    if (op == t_add) value = value + parse_operations(p, 4);
    else if (op == t_sub) value = value - parse_operations(p, 4);
    else if (op == t_mul) value = value * parse_operations(p, 5);
    else value = apply(op, value, parse_operations(p, l + 1), p.failed);
    p.pending--;
  }
  return value;
}

// Parses and evaluates the text; false on a syntax error or an operation
// without a value, else the value is in number.
bool evaluate(const char *text, double &number) {
  calc_parser p;
  p.reader = {text, 0};
  p.pending = p.prefix_count = 0;
  p.failed = false;
  const double value = parse_operations(p, 1);
  if (p.token != t_end || p.failed) return false;
  number = value;
  return true;
}

}  // namespace

int evaluate_expression(const char *text) {
  double number;
  return evaluate(text, number) ? trunc_to_int32(number) : 0;
}

void builtin_calculate() {
  BUILTIN_ARGUMENTS(calculate);
  args.result(evaluate_expression(string_at(args[1])));
}
