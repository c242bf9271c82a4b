// The expression evaluator behind calculate: text to tokens, then recursive
// descent that computes in doubles as it goes (the order of the operations
// is the postfix order of the grammar). The text may come from a player, so
// nesting is bounded and every error answers 0.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/builtins.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

namespace {

enum : int {
  t_start, t_end, t_error, t_number, t_open, t_close, t_add, t_sub, t_mul, t_div, t_mod,
  t_shl, t_shr, t_xor, t_or, t_and, t_not, t_sqrt
};

constexpr int max_depth = 256;  // nesting of brackets and unary operators

int token;               // last token read
double tnumero;          // value of the last number, and the result
const char *expresion;   // reading position
int depth;               // current nesting
bool failed;             // an operation had no value (division by 0, bad root)

int32_t calc_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  c = char(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}
bool is_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

void get_num() {
  const char *s = expresion;
  double v = 0;
  if (s[0] == '0' && (s[1] | 0x20) == 'x') {
    s += 2;
    if (hex_digit(*s) < 0) {
      token = t_error;
      return;
    }
    for (int d; (d = hex_digit(*s)) >= 0; s++) v = v * 16 + d;
  } else {
    // Whole digits in an integer while that is exact, as the double sum is.
    uint64_t n = 0;
    for (; is_digit(*s) && n < (uint64_t(1) << 49); s++) n = n * 10 + uint64_t(*s - '0');
    v = double(n);
    for (; is_digit(*s); s++) v = v * 10 + (*s - '0');
    if (*s == '.') {
      s++;
      if (!is_digit(*s)) {
        token = t_error;
        return;
      }
      for (double div = 10; is_digit(*s); s++, div *= 10) v += (*s - '0') / div;
    }
  }
  expresion = s;
  tnumero = v;
  token = t_number;
}

void get_word() {
  char w[32];
  int n = 0;
  for (; is_letter(*expresion); expresion++)
    if (n < 32) w[n++] = char(*expresion | 0x20);
  token = t_error;
  if (n > 31) return;
  w[n] = 0;
  static constexpr struct {
    const char *word;
    int code;
  } words[] = {{"mod", t_mod}, {"not", t_not}, {"xor", t_xor}, {"or", t_or}, {"and", t_and}, {"sqrt", t_sqrt}};
  for (auto &k : words)
    if (std::strcmp(w, k.word) == 0) token = k.code;
  if (std::strcmp(w, "pi") == 0) {
    tnumero = 3.14159265359;
    token = t_number;
  }
}

[[gnu::always_inline]] inline void get_token() {
  if (token == t_error) return;
  while (*expresion == ' ') expresion++;
  char c = *expresion;
  switch (c) {
    case 0: token = t_end; return;
    case '!': token = t_not; break;
    case '%': token = t_mod; break;
    case '(': token = t_open; break;
    case ')': token = t_close; break;
    case '*': token = t_mul; break;
    case '+': token = t_add; break;
    case '-': token = t_sub; break;
    case '/': token = t_div; break;
    case '&': case '|': case '^':
      token = c == '&' ? t_and : c == '|' ? t_or : t_xor;
      if (expresion[1] == c) expresion++;
      break;
    case '<': case '>':
      if (expresion[1] != c) {
        token = t_error;
        return;
      }
      token = c == '<' ? t_shl : t_shr;
      expresion++;
      break;
    default:
      if (is_digit(c) || c == '.') return get_num();
      if (is_letter(c)) return get_word();
      token = t_error;
      return;
  }
  expresion++;
}

// One more level of nesting; false (and an error) past the limit.
bool deeper() {
  if (++depth <= max_depth) return true;
  token = t_error;
  return false;
}

// Binding level of each two-operand token (0: not one), loosest first:
// and/or/xor, shifts, sums, products.
constexpr int level[t_sqrt + 1] = {0, 0, 0, 0, 0, 0, 3, 3, 4, 4, 4, 2, 2, 1, 1, 1, 0, 0};

double apply(int op, double a, double b) {
  switch (op) {
    case t_add: return a + b;
    case t_sub: return a - b;
    case t_mul: return a * b;
    case t_div:
      if (b == 0) failed = true;
      return b == 0 ? 0 : a / b;
  }
  int32_t ia = calc_int(a), ib = calc_int(b);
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

double expres0();

double expres5() {
  if (token == t_number) {
    double v = tnumero;
    get_token();
    return v;
  }
  if (token == t_open) {
    if (!deeper()) return 0;
    get_token();
    double v = expres0();
    depth--;
    if (token != t_close) {
      token = t_error;
      return 0;
    }
    get_token();
    return v;
  }
  if (token == t_sqrt) {
    if (!deeper()) return 0;
    get_token();
    double v = expres5();
    depth--;
    if (v < 0 || v >= 2147483648.0) failed = true;
    return failed ? 0 : std::sqrt(v);
  }
  token = t_error;
  return 0;
}

double expres4() {
  while (token == t_add) get_token();
  if (token != t_sub && token != t_not) return expres5();
  int op = token;
  if (!deeper()) return 0;
  get_token();
  double v = expres4();
  depth--;
  return op == t_sub ? -v : ~calc_int(v);
}

// The two-operand levels from `min` up, each left-associative. Recursion
// only climbs the levels.
double binary(int min) {
  double a = expres4();
  for (int l; (l = level[token]) >= min;) {
    int op = token;
    get_token();
    double b = binary(l + 1);
    a = apply(op, a, b);
  }
  return a;
}

double expres0() { return binary(1); }

void calcular() {
  token = t_start;
  depth = 0;
  failed = false;
  get_token();
  double v = expres0();
  if (token == t_end && !failed) {
    tnumero = v;
    token = t_number;
  } else {
    token = t_error;
  }
}

}  // namespace

int calcular_texto(const char *text) {
  expresion = text;
  calcular();
  return token == t_number ? calc_int(tnumero) : 0;
}

void bif::calculate() { retorna(1, calcular_texto(string_at(arg(1, 1)))); }
