// The expression evaluator behind calculate: text to tokens, recursive
// descent to a postfix list, then a stack of doubles. The text may come from
// a player, so nesting and the list are bounded and every error answers 0.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "builtins/builtins.h"
#include "runtime/builtin_table.h"
#include "runtime/mox.h"

namespace {

enum : int {
  t_start, t_end, t_error, t_number, t_open, t_close, t_add, t_sub, t_mul, t_div, t_mod,
  t_shl, t_shr, t_xor, t_or, t_and, t_not, t_sqrt, t_neg
};

constexpr int max_expres = 4096;  // entries of the postfix list
constexpr int max_depth = 256;    // nesting of brackets and unary operators

struct calc_entry {
  int code;
  double value;
};

int token;               // last token read
double tnumero;          // value of the last number, and the result
const char *expresion;   // reading position
calc_entry expres[max_expres];
int iexpres;
int depth;
double calc_stack[max_expres];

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

void get_token() {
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

void emit(int code, double value = 0) {
  if (token == t_error) return;
  if (iexpres == max_expres) {
    token = t_error;
    return;
  }
  expres[iexpres++] = {code, value};
}

// One more level of nesting; false (and an error) past the limit.
bool deeper() {
  if (++depth <= max_depth) return true;
  token = t_error;
  return false;
}

void expres0();

void expres5() {
  if (token == t_open) {
    if (!deeper()) return;
    get_token();
    expres0();
    depth--;
    if (token != t_close) {
      token = t_error;
      return;
    }
    get_token();
  } else if (token == t_sqrt) {
    if (!deeper()) return;
    get_token();
    expres5();
    depth--;
    emit(t_sqrt);
  } else if (token == t_number) {
    emit(t_number, tnumero);
    get_token();
  } else {
    token = t_error;
  }
}

void expres4() {
  while (token == t_add) get_token();
  if (token == t_sub || token == t_not) {
    int op = token == t_sub ? t_neg : t_not;
    if (!deeper()) return;
    get_token();
    expres4();
    depth--;
    emit(op);
  } else {
    expres5();
  }
}

// One left-associative level: operands from `next`, operators from `ops`.
template <void (*next)(), int... ops>
void binary_level() {
  next();
  while (((token == ops) || ...)) {
    int op = token;
    get_token();
    next();
    emit(op);
  }
}

void expres3() { binary_level<expres4, t_mul, t_div, t_mod>(); }
void expres2() { binary_level<expres3, t_add, t_sub>(); }
void expres1() { binary_level<expres2, t_shl, t_shr>(); }
void expres0() { binary_level<expres1, t_and, t_or, t_xor>(); }

bool evaluar() {
  double *top = calc_stack - 1;  // one below the first value
  for (int i = 0; i < iexpres; i++) {
    int code = expres[i].code;
    if (code == t_number) {
      *++top = expres[i].value;
      continue;
    }
    if (code == t_not) {
      *top = ~calc_int(*top);
      continue;
    }
    if (code == t_neg) {
      *top = -*top;
      continue;
    }
    if (code == t_sqrt) {
      if (*top < 0 || *top >= 2147483648.0) return false;
      *top = std::sqrt(*top);
      continue;
    }
    double b = *top--;
    double &a = *top;
    int32_t ia = calc_int(a), ib = calc_int(b);
    switch (code) {
      case t_add: a += b; break;
      case t_sub: a -= b; break;
      case t_mul: a *= b; break;
      case t_div:
        if (b == 0) return false;
        a /= b;
        break;
      case t_mod:
        if (ib == 0) return false;
        a = ib == -1 ? 0 : ia % ib;
        break;
      case t_shl: {
        int n = ib & 255;
        a = n >= 32 ? 0 : int32_t(uint32_t(ia) << n);
        break;
      }
      case t_shr: a = ia >> ((ib & 255) >= 32 ? 31 : (ib & 255)); break;
      case t_xor: a = ia ^ ib; break;
      case t_or: a = ia | ib; break;
      case t_and: a = ia & ib; break;
    }
  }
  if (top != calc_stack) return false;
  tnumero = *top;
  return true;
}

void calcular() {
  token = t_start;
  iexpres = 0;
  depth = 0;
  get_token();
  expres0();
  if (token == t_end && evaluar())
    token = t_number;
  else
    token = t_error;
}

}  // namespace

int calcular_texto(const char *text) {
  expresion = text;
  calcular();
  return token == t_number ? calc_int(tnumero) : 0;
}

void bif::calculate() { retorna(1, calcular_texto(string_at(arg(1, 1)))); }
