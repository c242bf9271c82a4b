// The demo game runs headless and its captured frame shows the sprites.
#include "tests/harness.h"

namespace {

TEST(ComposeDemo, RunsHeadlessAndCapturesFrames) {
  harness::TempDir out;
  harness::Run r = harness::run_program({MOX_BINARY, MOX_BUILD_DIR "/examples/demo.img"},
                                        {{"MOX_FRAMES", "30"}, {"MOX_CAPTURE", out.path}, {"MOX_CAPTURE_FRAMES", "30"}},
                                        MOX_SOURCE_DIR "/examples");
  EXPECT_EQ(r.status, 26) << r.raw;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  std::vector<uint8_t> pcx = harness::read_file(out.file("frame00030.pcx"));
  ASSERT_GT(pcx.size(), 128u + 769u);
  // an all-black frame codes to a few bytes a line: the sprites and texts make it longer
  EXPECT_GT(pcx.size(), 4000u);
}

}  // namespace
