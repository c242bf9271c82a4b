// calculate: precedence, number forms, errors and bounds.
#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/builtins_fixture.h"

using CalcTest = BuiltinsTest;

TEST_F(CalcTest, Answers) {
  struct {
    const char *text;
    int32_t want;
  } cases[] = {
      {"2+3*4", 14}, {"(2+3)*4", 20}, {"7/2", 3}, {"7/2*2", 7}, {"-7 mod 3", -1}, {"-7 % 3", -1},
      {"1<<40", 0}, {"1<<31", INT32_MIN}, {"-8>>1", -4}, {"-8>>40", -1}, {"6 and 3", 2}, {"6 xor 3", 5},
      {"6 or 3", 7}, {"6&&3", 2}, {"6^^3", 5}, {"6||1", 7}, {"not 0", -1}, {"!5", -6}, {"sqrt 16+9", 13},
      {"sqrt(16+9)", 5}, {"sqrt(-1)", 0}, {"sqrt 2147483648", 0}, {"0x1F", 31}, {"0XfF", 255}, {"0x", 0},
      {"0xg", 0}, {".5*4", 2}, {"5.", 0}, {"1.25*4", 5}, {"pi*1000", 3141}, {"PI", 3}, {"Mod", 0},
      {"2 3", 0}, {"1<2", 0}, {"(1+2", 0}, {"1+2)", 0}, {"\t1", 0}, {"", 0}, {"   ", 0}, {"+ + 4", 4},
      {"- -4", 4}, {"2*-3", -6}, {"1-2-3", -4}, {"8/2/2", 2}, {"1+2<<3", 24}, {"1|2+4", 7},
      {"5/0", 0}, {"5 mod 0", 0}, {"-2147483648 mod -1", 0}, {"1e5", 0}, {"abc", 0},
      {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"0.99999", 0}, {"-0.5", 0},
      {"1 2 + 3", 0}, {"()", 0}, {"sqrt", 0},
      // numbers of 15, 16 and 20 digits, fractions, spaces and letters after them
      {"123456789012345/100000", 1234567890}, {"1234567890123456/1000000", 1234567890},
      {"12345678901234567890/10000000000", 1234567890}, {"2.5*2+1", 6}, {"7 *2", 14}, {"12x", 0}, {"5.+1", 0},
      {"0x10*2", 32}, {"(3)*(4)", 12}, {" (3)*2", 6}, {"1*(2*(3*(4)))", 24},
  };
  for (auto &c : cases) EXPECT_EQ(call(builtin_calculate, {cstr(c.text)}), c.want) << '"' << c.text << '"';
}

TEST_F(CalcTest, LongAndDeepInputIsBounded) {
  // Long lists evaluate; very deep nesting answers 0.
  std::string sum = "1";
  for (int i = 0; i < 999; i++) sum += "+1";
  EXPECT_EQ(evaluate_expression(sum.c_str()), 1000);
  std::string nested = std::string(100, '(') + "7" + std::string(100, ')');
  EXPECT_EQ(evaluate_expression(nested.c_str()), 7);
  std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(evaluate_expression(deep.c_str()), 0);
  std::string minus = std::string(100000, '-') + "1";
  EXPECT_EQ(evaluate_expression(minus.c_str()), 0);
  std::string huge;
  for (int i = 0; i < 100000; i++) huge += "1+";
  huge += "1";
  EXPECT_EQ(evaluate_expression(huge.c_str()), 100001);
  EXPECT_EQ(evaluate_expression(std::string(100000, '9').c_str()), INT32_MAX);
  std::string letters(1000, 'a');
  EXPECT_EQ(evaluate_expression(letters.c_str()), 0);
  // After an error the evaluator works as before.
  EXPECT_EQ(evaluate_expression("2+2"), 4);
}

// ---- answers over generated texts, pinned by a checksum of every answer ----

namespace {

// Every draw is a statement of its own: the order in which a compiler
// evaluates the operands of + or a call's arguments differs between
// processors. The draws run in the order the pinned checksums were taken in.
struct text_maker {
  uint64_t state;
  uint32_t next() {  // xorshift64*
    state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
    return uint32_t((state * 0x2545F4914F6CDD1Dull) >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }
  const char *pick(std::initializer_list<const char *> words) { return words.begin()[below(uint32_t(words.size()))]; }

  std::string number() {
    switch (below(8)) {
      case 0: return std::to_string(below(10));
      case 1: return std::string("0x") + pick({"1F", "ff", "7fffffff", "80000000", "FFFFFFFFF", "g", "", "0"});
      case 2: {
        const uint32_t fraction = below(1000), whole = below(1000);
        return std::to_string(whole) + "." + std::to_string(fraction);
      }
      case 3: return pick({"pi", "PI", ".5", "5.", "0.25", "1e5", ".", "00012"});
      case 4: {  // up to 20 digits: past 2^49 and 2^53
        const uint32_t digit = below(9), length = 1 + below(20);
        return std::string(length, char('1' + digit));
      }
      default: return std::to_string(below(100000));
    }
  }
  std::string infix() {
    return pick({"+", "-", "*", "/", "%", " mod ", "<<", ">>", "&", "|", "^", "&&", "||", "^^", " and ", " or ",
                 " xor ", " AND ", " Xor ", "<", ">"});
  }
  std::string prefix() { return pick({"-", "!", "not ", "sqrt ", "+", "- ", "SQRT", "sqrt("}); }

  // A text of the grammar with every operator, or a near miss of it.
  std::string expression(int depth) {
    std::string s;
    const int terms = 1 + int(below(5));
    for (int t = 0; t < terms; t++) {
      if (t) s += infix();
      while (below(4) == 0) s += prefix();
      if (depth < 6 && below(4) == 0) {
        const bool closed = below(20) != 0;
        s += "(" + expression(depth + 1) + (closed ? ")" : "");
      }
      else s += number();
      if (below(30) == 0) s += pick({" ", "  ", "\t", ")", "(", "x", "$"});
    }
    return s;
  }
  // The benchmark's kind of text: numbers, + - * / and brackets.
  std::string arithmetic(int tokens) {
    std::string s;
    int open = 0;
    for (int i = 0; i < tokens; i++) {
      if (below(8) == 0) s += '(', open++;
      s += std::to_string(below(1000));
      if (open && below(5) == 0) s += ')', open--;
      s += "+-*/"[below(4)];
    }
    s += "7";
    while (open--) s += ')';
    return s;
  }
  // Characters the tokenizer looks at, in any order.
  std::string soup() {
    static const char chars[] = "0123456789.xXaAdDfFmMoOnNtTrRsSqQpPiI ()+-*/%<>&|^!\t#";
    std::string s;
    for (int n = int(below(24)); n > 0; n--) s += chars[below(sizeof chars - 1)];
    return s;
  }
  // Nesting and prefix chains on both sides of the evaluator's bound.
  std::string deep() {
    const int n = 240 + int(below(30));
    const std::string open = pick({"(", "-", "!", "sqrt ", "-(", "sqrt(", "+"});
    std::string s;
    for (int i = 0; i < n; i++) s += open;
    s += number();
    if (below(2)) {
      const std::string right = number();
      s += infix() + right;
    }
    s += std::string(size_t(n) * size_t(std::count(open.begin(), open.end(), '(')), ')');
    return s;
  }
};

uint64_t answers_checksum(int family, int count) {
  text_maker m{0x9E3779B97F4A7C15ull + uint64_t(family)};
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the answers' bytes
  for (int i = 0; i < count; i++) {
    const std::string text = family == 0 ? m.expression(0)
                             : family == 1 ? m.arithmetic(1 + int(m.below(m.below(2) ? 12 : 300)))
                             : family == 2 ? m.soup()
                                           : m.deep();
    const uint32_t answer = uint32_t(evaluate_expression(text.c_str()));
    for (int b = 0; b < 4; b++) h = (h ^ ((answer >> (8 * b)) & 255)) * 1099511628211ull;
  }
  return h;
}

}  // namespace

TEST_F(CalcTest, GeneratedTextsAnswerAsPinned) {
  // The checksums were taken from the evaluator as it was first written
  // (operator stack, whole-string tokens); any change of any answer shows.
  struct {
    const char *family;
    int count;
    uint64_t checksum;
  } families[] = {
      {"every operator, number form and near miss", 40000, 15001612200837303546ull},
      {"numbers, + - * / and brackets", 3000, 15097524201749792579ull},
      {"character soup", 40000, 14000928294849693915ull},
      {"nesting and prefix chains around the bound", 2000, 16455340225769260773ull},
  };
  for (int f = 0; f < 4; f++)
    EXPECT_EQ(answers_checksum(f, families[f].count), families[f].checksum) << families[f].family;
}
