// Shared set-up of the scroll-plane and mode-7 tests: the idle game of the
// sprite tests, built-ins called directly, and a check of the game errors
// they raise.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "tests/sprite_fixture.h"

namespace planes {

// Pushes the arguments, runs the built-in and answers its result.
inline int32_t call(void (*routine)(), std::initializer_list<int32_t> args) {
  const int base = vm_sp;
  for (int32_t a : args) vm_eval_stack[++vm_sp] = a;
  routine();
  const int32_t r = vm_eval_stack[vm_sp];
  vm_sp = base;
  return r;
}

// The call stops the game with error n.
inline void expect_error(int n, void (*routine)(), std::initializer_list<int32_t> args) {
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        call(routine, args);
        std::exit(0);
      },
      ::testing::ExitedWithCode(26), "Error " + std::to_string(n) + " ")
      << "error " << n;
}

// One bad call: the error it raises, the built-in and its arguments.
struct error_case {
  int error;
  void (*routine)();
  std::initializer_list<int32_t> args;
};
inline void expect_errors(std::initializer_list<error_case> cases) {
  for (const error_case &c : cases) expect_error(c.error, c.routine, c.args);
}

// Scroll block word i of plane n, mode-7 block word i of plane n.
inline game_word &scroll_word(int n, int i) { return vm_mem[gw::scroll + 10 * n + i]; }
inline game_word &m7_word(int n, int i) { return vm_mem[gw::m7 + 7 * n + i]; }

}  // namespace planes
