// A bare memory image and evaluation stack for tests that call display,
// palette and input routines directly, with SDL's video started once.
#pragma once

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "graphics/graphics.h"
#include "core/core.h"

class IoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_Init(SDL_INIT_VIDEO);
  }

  void SetUp() override {
    words.assign(8192 + tail_words + 16, 0);
    stack.assign(eval_stack_len + 8, 0);
    mem = words.data();
    memb = reinterpret_cast<uint8_t *>(words.data());
    memw = reinterpret_cast<uint16_t *>(words.data());
    record_area_end = 8192;
    mem_words = record_area_end + tail_words;
    eval_stack = stack.data();
    sp = 0;
    ignore_errors = 0;
    ignored_error_count = 0;
  }

  void TearDown() override {
    mem = nullptr;
    eval_stack = nullptr;
  }

  // Calls a built-in with the given arguments; returns its one result.
  int32_t call(void (*fn)(), std::initializer_list<int32_t> args) {
    int before = sp;
    for (int32_t a : args) eval_stack[++sp] = a;
    fn();
    EXPECT_EQ(sp, before + 1) << "a built-in leaves exactly one result";
    return eval_stack[sp--];
  }

  std::vector<int32_t> words, stack;
};
