// A demo web left to the wind for a long simulated time stays finite, within
// its frame and close to the shape it settled in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"

namespace mossvale {
namespace {

// Simulated seconds; MOSSVALE_WEB_SOAK_SECONDS shortens or lengthens the run.
float soak_seconds() {
  if (const char* s = std::getenv("MOSSVALE_WEB_SOAK_SECONDS")) {
    const float v = std::strtof(s, nullptr);
    if (v > 0.0f) return v;
  }
  return 3600.0f;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(WebStability, DemoWebStaysFiniteBoundedAndNearItsRestShapeForAnHour) {
  PlainProtoFrame frame;
  Cobweb web;
  webdemo::build_demo_web(web, frame, webdemo::DemoOptions{});
  ASSERT_GT(web.spiral_threads.size(), 20u);

  // The web's own nodes (not the drops').
  std::vector<bool> thread_node(web.nodes.size(), false);
  for (const WebThreadList* list : {&web.frame_threads, &web.radii, &web.spiral_threads})
    for (const WebThread& t : *list)
      for (const std::int32_t n : t.nodes) thread_node[static_cast<std::size_t>(n)] = true;
  std::vector<Vec3> built;
  for (const WebNode& n : web.nodes) built.push_back(n.position);

  constexpr int kRate = 60;
  const float dt = 1.0f / kRate;
  const long total = std::lround(soak_seconds() * kRate);
  const long settle = std::min<long>(total, 60 * kRate);
  std::vector<Vec3> settled;
  float largest_sway = 0.0f;
  for (long s = 1; s <= total; ++s) {
    web.step(dt);
    if (s == settle)
      for (const WebNode& n : web.nodes) settled.push_back(n.position);
    if (s % kRate != 0 && s != total) continue;
    for (std::size_t i = 0; i < web.nodes.size(); ++i) {
      const WebNode& n = web.nodes[i];
      ASSERT_TRUE(finite(n.position) && finite(n.velocity)) << "node " << i << " at step " << s;
      if (!thread_node[i]) continue;
      // Within the frame's reach, and never far from the shape it was built in.
      ASSERT_LT(vec_distance(n.position, built[i]), 6.0f) << "node " << i << " at step " << s;
      if (s > settle) largest_sway = std::max(largest_sway, vec_distance(n.position, settled[i]));
    }
  }
  EXPECT_LT(largest_sway, 3.0f);
  for (std::size_t i = 0; i < web.nodes.size(); ++i) {
    if (thread_node[i]) {
      EXPECT_LT(vec_length(web.nodes[i].velocity), 5.0f) << i;
    }
  }
}

TEST(WebSubSteps, FramesAreSplitIntoEqualStepsOfAtMostTwoHundredths) {
  EXPECT_EQ(Cobweb::sub_steps(0.0f), 1);
  EXPECT_EQ(Cobweb::sub_steps(1.0f / 60.0f), 1);
  EXPECT_EQ(Cobweb::sub_steps(0.02f), 1);
  EXPECT_EQ(Cobweb::sub_steps(0.0201f), 2);
  EXPECT_EQ(Cobweb::sub_steps(0.04f), 2);
  EXPECT_EQ(Cobweb::sub_steps(1.0f / 17.0f), 3);
  EXPECT_EQ(Cobweb::sub_steps(0.06f), 3);
  EXPECT_EQ(Cobweb::sub_steps(0.5f), 3);  // clamped to 0.06 first
}

TEST(WebSubSteps, AFrameOfTwoHundredthsOrLessIsExactlyOneStepAndLongerFramesAreEqualSubSteps) {
  webdemo::DemoOptions options;
  options.radii = 8;
  options.spiral_turns = 1;
  options.drops = 1;
  for (const float dt : {0.01f, 1.0f / 60.0f, 0.02f}) {
    SCOPED_TRACE(dt);
    PlainProtoFrame fa, fb;
    Cobweb a, b;
    webdemo::build_demo_web(a, fa, options);
    webdemo::build_demo_web(b, fb, options);
    for (int i = 0; i < 20; ++i) {
      a.step(dt);
      b.SpringSystem::step(dt);  // one force and integration pass
    }
    for (std::size_t n = 0; n < a.nodes.size(); ++n) ASSERT_EQ(a.nodes[n].position, b.nodes[n].position) << n;
  }
  // 0.05 s is two and a half hundredths: three equal sub-steps of 1/60 s.
  PlainProtoFrame fa, fb;
  Cobweb a, b;
  webdemo::build_demo_web(a, fa, options);
  webdemo::build_demo_web(b, fb, options);
  for (int i = 0; i < 10; ++i) {
    a.step(0.05f);
    for (int k = 0; k < 3; ++k) b.SpringSystem::step(0.05f / 3.0f);
  }
  for (std::size_t n = 0; n < a.nodes.size(); ++n) ASSERT_EQ(a.nodes[n].position, b.nodes[n].position) << n;
}

// A hub carrying 40 radii (no spiral, no drops: the cheapest web that blew up
// with one explicit step per frame) stays finite for an hour of frames at
// low frame rates.
TEST(WebSubSteps, FortyRadiiStayFiniteForAnHourAtFiveTenAndSeventeenFramesASecond) {
  for (const int rate : {5, 10, 17}) {
    SCOPED_TRACE(rate);
    PlainProtoFrame frame;
    Cobweb web;
    webdemo::DemoOptions options;
    options.radii = 40;
    options.spiral_turns = 0;
    options.drops = 0;
    webdemo::build_demo_web(web, frame, options);
    ASSERT_EQ(web.radii.size(), 40u);
    const float dt = 1.0f / static_cast<float>(rate);
    const long frames = 3600L * rate;
    for (long f = 1; f <= frames; ++f) {
      web.step(dt);
      if (f % (60L * rate) != 0 && f != frames) continue;
      for (std::size_t i = 0; i < web.nodes.size(); ++i)
        ASSERT_TRUE(finite(web.nodes[i].position) && finite(web.nodes[i].velocity))
            << "node " << i << " after " << f << " frames";
    }
  }
}

}  // namespace
}  // namespace mossvale
