// The drop update: catching on threads (speed, side, ends), the impact on the
// thread, the return from below, the nearest points between a drop's path
// and a link, and the surface build.
#include <gtest/gtest.h>

#include <cmath>

#include "device/math/random.h"
#include "drops/drop_system.h"
#include "tests/drops/drop_fixtures.h"

namespace mossvale {
namespace {

using testing::add_thread;
using testing::attachment_of;
using testing::move_drop;

constexpr float kDt = 1.0f / 50.0f;

// A horizontal thread along x at the origin; the drop falls past it at
// `offset` beside it (along y) from 0.5 above to 0.5 below.
struct PassCase {
  const char* what;
  float speed;
  float offset;
  float x;
  bool caught;
  float t;      // expected link parameter when caught
  bool glides;  // the drawn drop glides from the contact to its place on the thread
};

class ThreadPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(ThreadPass, CatchDependsOnSpeedSideAndPlace) {
  const PassCase& c = GetParam();
  Cobweb web;
  const Vec3 normal = vec_normalized(Vec3(0.0f, 0.6f, 0.8f));
  const std::int32_t link = add_thread(web, Vec3(-10, 0, 0), Vec3(10, 0, 0), normal);
  DropSystem drops(web);
  drops.add_drop(Vec3(c.x, c.offset, 0.5f), 2.1f, 1.0f);
  const Drop& drop = drops.drops()[0];
  const Vec3 v(0.0f, 0.0f, -c.speed);
  move_drop(web, drop, Vec3(c.x, c.offset, -0.5f), v);
  drops.step(kDt);

  const WebAttachment& at = attachment_of(web, drop);
  if (c.caught) {
    EXPECT_EQ(at.link, link) << c.what;
    EXPECT_FLOAT_EQ(at.t, c.t) << c.what;
    EXPECT_EQ(drops.counters().thread_catches, 1);
    EXPECT_EQ(drop.lag_a_active, c.glides ? 1 : 0) << c.what;
    if (c.glides) {
      EXPECT_NEAR(drop.lag_a.z, 0.0f, 1e-4f) << c.what;  // starts at the contact
    }
  } else {
    EXPECT_EQ(at.link, -1) << c.what;
    EXPECT_EQ(drops.counters().thread_catches, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, ThreadPass,
    ::testing::Values(PassCase{"0.9 beside at 30: caught", 30.0f, 0.9f, 0.0f, true, 0.5f, true},
                      PassCase{"0.1 beside at 30: caught in place", 30.0f, 0.1f, 0.0f, true, 0.5f, false},
                      PassCase{"0.9 beside at 50: too fast", 50.0f, 0.9f, 0.0f, false, 0.0f, false},
                      PassCase{"1.1 beside: too far", 30.0f, 1.1f, 0.0f, false, 0.0f, false},
                      PassCase{"near the start: t 0.01", 30.0f, 0.05f, -9.999f, true, 0.01f, true},
                      PassCase{"near the end: t 0.99", 30.0f, 0.05f, 9.999f, true, 0.99f, true},
                      PassCase{"beyond the end: t 0.99", 30.0f, 0.05f, 10.3f, true, 0.99f, true}));

TEST(DropCatch, TooFastIsDeflectedAndTheThreadTakesTheImpact) {
  Cobweb web;
  const Vec3 normal = vec_normalized(Vec3(0.0f, 0.6f, 0.8f));
  const std::int32_t link = add_thread(web, Vec3(-10, 0, 0), Vec3(10, 0, 0), normal);
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.9f, 0.5f), 2.1f, 1.0f);
  const Drop& drop = drops.drops()[0];
  const Vec3 v(0.0f, 0.0f, -50.0f);
  move_drop(web, drop, Vec3(0.0f, 0.9f, -0.5f), v);
  drops.step(kDt);

  // k = 1 - |v^ . n| = 0.2: the drop keeps a fifth, the thread's ends share
  // the rest as (1 - t) : t, divided by 3.
  const WebNode& a = web.nodes[static_cast<std::size_t>(drop.node_a)];
  EXPECT_EQ(attachment_of(web, drop).link, -1);
  EXPECT_NEAR(a.velocity.z, -50.0f * 0.2f, 1e-3f);
  const WebLink& l = web.links[static_cast<std::size_t>(link)];
  EXPECT_NEAR(web.nodes[static_cast<std::size_t>(l.a)].velocity.z, -40.0f * 0.5f / 3.0f, 1e-3f);
  EXPECT_NEAR(web.nodes[static_cast<std::size_t>(l.b)].velocity.z, -40.0f * 0.5f / 3.0f, 1e-3f);
}

TEST(DropCatch, FixedThreadEndsTakeNoImpact) {
  Cobweb web;
  add_thread(web, Vec3(-10, 0, 0), Vec3(10, 0, 0), Vec3(0.0f, 0.0f, 1.0f), 1);
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.5f, 0.5f), 2.1f, 1.0f);
  move_drop(web, drops.drops()[0], Vec3(0.0f, 0.5f, -0.5f), Vec3(0.0f, 0.0f, -30.0f));
  drops.step(kDt);
  EXPECT_EQ(web.nodes[0].velocity, Vec3());
  EXPECT_EQ(web.nodes[1].velocity, Vec3());
}

TEST(DropCatch, AThreadShrunkToAPointCatchesInItsMiddle) {
  Cobweb web;
  const std::int32_t link = add_thread(web, Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0.0f, 0.0f, 1.0f), 1);
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.5f, 0.5f), 2.1f, 1.0f);
  move_drop(web, drops.drops()[0], Vec3(0.0f, 0.5f, -0.5f), Vec3(0.0f, 0.0f, -30.0f));
  drops.step(kDt);
  const WebAttachment& at = attachment_of(web, drops.drops()[0]);
  EXPECT_EQ(at.link, link);
  EXPECT_EQ(at.t, 0.5f);
  for (const SurfaceVertex& v : drops.vertices()) ASSERT_TRUE(std::isfinite(v.position.x));
}

TEST(DropCatch, StraightDownThroughAThreadIsNotCaught) {
  Cobweb web;
  add_thread(web, Vec3(-10, 0, 0), Vec3(10, 0, 0), Vec3(0.0f, 0.0f, 1.0f));
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 1.0f), 2.1f, 1.0f);
  move_drop(web, drops.drops()[0], Vec3(0.0f, 0.0f, -3.0f), Vec3(0.0f, 0.0f, -30.0f));
  drops.step(kDt);
  EXPECT_EQ(attachment_of(web, drops.drops()[0]).link, -1);
  EXPECT_EQ(drops.counters().thread_catches, 0);
}

TEST(DropCatch, ComingFromBelowIsNotCaught) {
  Cobweb web;
  add_thread(web, Vec3(-10, 0, 0), Vec3(10, 0, 0), Vec3(0.0f, 0.0f, 1.0f));
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.5f, -0.5f), 2.1f, 1.0f);
  move_drop(web, drops.drops()[0], Vec3(0.0f, 0.5f, 0.5f), Vec3(0.0f, 0.0f, 30.0f));
  drops.step(kDt);
  EXPECT_EQ(attachment_of(web, drops.drops()[0]).link, -1);
}

TEST(DropCatch, DropLinksCatchNothing) {
  Cobweb web;
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 0.0f), 2.1f, 1.0f);   // a drop lying still ...
  drops.add_drop(Vec3(0.3f, -0.5f, 1.0f), 2.1f, 1.0f);  // ... and one falling past it
  move_drop(web, drops.drops()[1], Vec3(0.3f, -0.5f, -1.0f), Vec3(0.0f, 0.0f, -10.0f));
  drops.step(kDt);
  EXPECT_EQ(attachment_of(web, drops.drops()[1]).link, -1);
}

TEST(SegmentDistance, NearestPointsOfPathAndLink) {
  Vec3 c1, c2;
  // Path straight down beside a link along x: nearest points side by side.
  float d = segment_distance(Vec3(0, 1, 1), Vec3(0, 1, -1), Vec3(-5, 0, 0), Vec3(5, 0, 0), c1, c2);
  EXPECT_NEAR(d, 1.0f, 1e-5f);
  EXPECT_NEAR(c1.z, 0.0f, 1e-5f);
  EXPECT_NEAR(c2.x, 0.0f, 1e-5f);
  // Path ending straight above the link: both ends see the link at the same
  // angle, so the path's start stands for the path.
  d = segment_distance(Vec3(0, 0, 3), Vec3(0, 0, 1), Vec3(-5, 0, 0), Vec3(5, 0, 0), c1, c2);
  EXPECT_NEAR(d, 3.0f, 1e-5f);
  EXPECT_EQ(c1, Vec3(0, 0, 3));
  // Path stopping short beside the link: its end is nearest.
  d = segment_distance(Vec3(0, 1, 3), Vec3(0, 1, 1), Vec3(-5, 0, 0), Vec3(5, 0, 0), c1, c2);
  EXPECT_NEAR(d, std::sqrt(2.0f), 1e-5f);
  EXPECT_EQ(c1, Vec3(0, 1, 1));
  // A path that did not move: its one point.
  d = segment_distance(Vec3(1, 2, 0), Vec3(1, 2, 0), Vec3(-5, 0, 0), Vec3(5, 0, 0), c1, c2);
  EXPECT_NEAR(d, 2.0f, 1e-5f);
  EXPECT_EQ(c1, Vec3(1, 2, 0));
  EXPECT_TRUE(std::isfinite(c2.x));
}

TEST(DropReturn, BelowTheSceneComesBackAbove) {
  Cobweb web;
  add_thread(web, Vec3(-10, 4, 0), Vec3(10, 4, 2), Vec3());
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 0.0f), 2.1f, 1.0f);
  const Drop& drop = drops.drops()[0];
  move_drop(web, drop, Vec3(3.0f, 1.0f, -100.5f), Vec3(1.0f, 2.0f, -40.0f));
  drops.step(kDt);  // takes the position below -100
  drops.step(kDt);  // brings the drop back

  const WebNode& a = web.nodes[static_cast<std::size_t>(drop.node_a)];
  const WebNode& b = web.nodes[static_cast<std::size_t>(drop.node_b)];
  EXPECT_EQ(a.position.z, 150.0f);
  EXPECT_EQ(b.position, a.position + Vec3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(a.velocity, Vec3());
  EXPECT_EQ(b.velocity, Vec3());
  EXPECT_EQ(drop.age, 0.0f);
  EXPECT_EQ(drop.pos_a, a.position);
  EXPECT_EQ(drop.prev_a, a.position);
  EXPECT_EQ(attachment_of(web, drop).link, -1);
  EXPECT_EQ(drop.lag_a_active, 0);
  EXPECT_EQ(drop.lag_b_active, 0);
  EXPECT_EQ(drops.counters().returns, 1);
  // Over the middle of one of the web's two links (the thread or the drop's own).
  const bool over_thread = a.position.x == 0.0f && a.position.y == 4.0f;
  const bool over_drop = a.position.x == 3.0f && a.position.y == 1.0f;
  EXPECT_TRUE(over_thread || over_drop) << a.position.x << " " << a.position.y;
}

TEST(DropReturn, WithoutLinksTheDropStaysWhereItIs) {
  Cobweb web;
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 0.0f), 2.1f, 1.0f);
  const Drop& drop = drops.drops()[0];
  move_drop(web, drop, Vec3(0.0f, 0.0f, -120.0f), Vec3());
  drops.step(kDt);
  web.links.clear();
  drops.step(kDt);
  EXPECT_EQ(web.nodes[static_cast<std::size_t>(drop.node_a)].position.z, -120.0f);
  EXPECT_EQ(drops.counters().returns, 0);
}

TEST(DropSystem, AddDropMakesNodesLinkAndSlidingAttachment) {
  Cobweb web;
  DropSystem drops(web);
  drops.add_drop(Vec3(1.0f, 2.0f, 3.0f), 2.1f, 1.5f);
  ASSERT_EQ(drops.drops().size(), 1u);
  const Drop& d = drops.drops()[0];
  const WebNode& a = web.nodes[static_cast<std::size_t>(d.node_a)];
  const WebNode& b = web.nodes[static_cast<std::size_t>(d.node_b)];
  EXPECT_FLOAT_EQ(a.mass, 1.4f);
  EXPECT_FLOAT_EQ(b.mass, 0.7f);
  EXPECT_EQ(b.position, Vec3(1.0f, 0.5f, 3.0f));
  const WebLink& l = web.links.back();
  EXPECT_EQ(l.kind, DropLink);
  EXPECT_EQ(l.rest_length, 1.5f);
  EXPECT_EQ(l.stiffness, 10.0f);
  EXPECT_EQ(l.damping, 0.5f);
  const WebAttachment& at = attachment_of(web, d);
  EXPECT_EQ(at.link, -1);
  EXPECT_EQ(at.node, d.node_a);
  EXPECT_EQ(at.rigid, 0);
  EXPECT_FLOAT_EQ(at.slide_factor, 0.2f);
  EXPECT_EQ(d.pos_b, Vec3(1.0f, 2.0f, 3.0f));
}

// A drop hanging behind its thread (its lower end on the far side of the node
// normal) folds to the front: flattened along the normal and pushed forward.
TEST(DropSurface, HangingBehindTheThreadFoldsToTheFront) {
  Cobweb web;
  web.gravity_enabled = 0;
  web.wind_enabled = 0;
  const std::int32_t link = add_thread(web, Vec3(-10, 0, 0), Vec3(10, 0, 0), Vec3(0.0f, -1.0f, 0.0f), 1);
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 0.0f), 2.1f, 1.0f);
  Drop& drop = drops.drops()[0];
  web.nodes[static_cast<std::size_t>(drop.node_b)].position = Vec3(0.0f, 0.7f, -0.7f);  // behind: +y
  web.attachments[static_cast<std::size_t>(drop.attachment)].link = link;
  web.attachments[static_cast<std::size_t>(drop.attachment)].t = 0.5f;
  for (int i = 0; i < 200; ++i) {
    web.nodes[static_cast<std::size_t>(drop.node_a)].normal = Vec3(0.0f, -1.0f, 0.0f);
    web.nodes[static_cast<std::size_t>(drop.node_b)].position = Vec3(0.0f, 0.7f, -0.7f);
    drops.step(kDt);
  }
  EXPECT_NEAR(drop.squash, 0.65f, 1e-3f);
  EXPECT_NEAR(drop.offset, 0.5f, 0.02f);
  ASSERT_EQ(drops.surface().balls().size(), 2u);
  // The upper ball sits in front of the thread (towards the normal, -y) and
  // is flattened along it.
  const MetaballBall& upper = drops.surface().balls()[0];
  EXPECT_LT(upper.centre.y, -0.4f);
  EXPECT_NEAR(upper.field_matrix(1, 1), 1.0f / 0.65f, 0.01f);
  EXPECT_FALSE(drops.vertices().empty());
}

TEST(DropSurface, FreeDropIsTwoRoundBallsWithinReach) {
  Cobweb web;
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 0.0f), 2.1f, 1.0f);
  web.nodes[1].position = Vec3(0.0f, 0.0f, -3.0f);  // stretched far: the lower ball stays within 0.7
  drops.step(kDt);
  drops.step(kDt);
  const auto& balls = drops.surface().balls();
  ASSERT_EQ(balls.size(), 2u);
  EXPECT_FLOAT_EQ(balls[0].radius, 0.5f);
  EXPECT_FLOAT_EQ(balls[1].radius, 1.0f / 3.4f);
  EXPECT_NEAR(vec_distance(balls[0].centre, balls[1].centre), 0.7f, 1e-4f);
  EXPECT_FLOAT_EQ(drops.drops()[0].squash, 1.0f);
  EXPECT_FALSE(drops.vertices().empty());
  EXPECT_EQ(drops.vertices().size() % 3, 0u);
}

TEST(DropSystem, DropsWhoseNodesAreGoneAreSkipped) {
  Cobweb web;
  DropSystem drops(web);
  drops.add_drop(Vec3(0.0f, 0.0f, 0.0f), 2.1f, 1.0f);
  web.nodes.clear();
  web.links.clear();
  web.attachments.clear();
  drops.step(kDt);
  EXPECT_TRUE(drops.vertices().empty());
  EXPECT_TRUE(drops.surface().balls().empty());
}

}  // namespace
}  // namespace mossvale
