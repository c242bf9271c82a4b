// A scratch image for tests that call display, palette and input routines
// directly, with SDL's video started once.
#pragma once

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "core/core.h"
#include "graphics/graphics.h"
#include "tests/scratch_image.h"

class IoTest : public ::testing::Test, public scratch_image {
 protected:
  static void SetUpTestSuite() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_Init(SDL_INIT_VIDEO);
  }
  IoTest() : scratch_image(8192) {}
  void TearDown() override { EXPECT_EQ(unbalanced, 0) << "a built-in leaves exactly one result"; }
};
