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

}  // namespace
}  // namespace mossvale
