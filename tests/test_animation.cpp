// The animation built-ins: nothing can be opened, so a playing loop ends at once.
#include "tests/builtins_fixture.h"

namespace {

TEST_F(BuiltinsTest, AnimationsNeverOpenAndFrameFliAnswersZero) {
  const int name = 6000;
  std::strcpy(reinterpret_cast<char *>(mem + name), "intro.fli");
  EXPECT_EQ(call(builtin_start_fli, {name, 0, 0}), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(call(builtin_frame_fli, {}), 0);
  EXPECT_EQ(call(builtin_reset_fli, {}), 0);
  EXPECT_EQ(call(builtin_end_fli, {}), 0);
}

}  // namespace
