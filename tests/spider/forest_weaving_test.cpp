// The spider weaves from scratch on the real forest's frame, headless, at 60
// frames a second (a few seeds; `mossvale-tool spider` runs twenty with a soak).
#include <gtest/gtest.h>

#include "tools/weaving/weaving_run.h"

namespace mossvale {
namespace {

class ForestWeaving : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ForestWeaving, FromScratchToAFinishedOrbWeb) {
  weaving::WeavingRun run;
  ASSERT_TRUE(run.ok()) << run.error();
  run.start(GetParam());
  ASSERT_NE(run.spider->body_attachment, -1);
  const float dt = 1.0f / 60.0f;
  ASSERT_TRUE(run.run_until_woven(dt, 3600.0f));
  EXPECT_GT(run.spider->spiral_phase_end, run.spider->radius_phase_end);
  for (int i = 0; i < 60 * 30 && run.spider->top_task() != Idle; ++i) run.step(dt);
  EXPECT_EQ(run.spider->top_task(), Idle);
  const weaving::Figures f = run.figures();
  EXPECT_GE(f.radii, 12u);
  EXPECT_LE(f.widest_at_hub_degrees, 40.0f);
  EXPECT_GE(f.spiral_segments, 5 * f.radii);
  EXPECT_LE(f.spiral_segments, 6 * f.radii);
  // An orb web: the hub near the centre (within two body sizes), not
  // pulled against one side of the frame, and the capture spiral reaching
  // most of the way out along the radii.
  EXPECT_LT(f.hub_offset, 2.0f * run.spider->display_radius);
  EXPECT_GT(f.spiral_reach, 0.6f);
  for (int i = 0; i < 60 * 60; ++i) run.step(dt);  // a minute on the finished web
  EXPECT_TRUE(run.figures().finite);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ForestWeaving, ::testing::Values(1u, 2u));

}  // namespace
}  // namespace mossvale
