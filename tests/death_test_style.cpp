// Tests that expect the program to stop (EXPECT_EXIT) run the stopping call
// in a child process. The run-time has threads of its own by then (the audio
// mixer, the watch for frames that run long); a child forked while one of
// them held an allocator lock would wait for it for ever. So every such child
// is started afresh from the test program instead of being forked from the
// running tests.
#include <gtest/gtest.h>

namespace {

struct FreshChildrenForDeathTests : ::testing::Environment {
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[maybe_unused]] ::testing::Environment *const fresh_children =
    ::testing::AddGlobalTestEnvironment(new FreshChildrenForDeathTests);

}  // namespace
