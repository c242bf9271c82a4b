// calculate: precedence, number forms, errors and bounds.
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
