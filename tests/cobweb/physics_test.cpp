// The physics step: time clamp, forces, wind, integration and attached nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"
#include "device/math/geometry.h"
#include "tests/cobweb/web_fixtures.h"

namespace mossvale {
namespace {

using testing::add_attachment;
using testing::add_link;
using testing::quiet;

// Each case steps one demo web with the raw dt and a twin with the clamped value, five times, and
// compares wind_time and every position exactly. Values above 0.06 act as 0.06, and negative or
// NaN values act as zero.
TEST(WebStep, TimeStepIsClampedToTheWebLimit) {
  struct Case {
    float dt;
    float simulated;
  };
  const Case cases[] = {{0.1f, 0.06f},
                        {1.0f, 0.06f},
                        {0.06f, 0.06f},
                        {0.02f, 0.02f},
                        {-0.5f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    PlainProtoFrame fa, fb;
    Cobweb a, b;
    webdemo::DemoOptions options;
    options.radii = 6;
    options.spiral_turns = 2;
    webdemo::build_demo_web(a, fa, options);
    webdemo::build_demo_web(b, fb, options);
    for (int i = 0; i < 5; ++i) {
      a.step(c.dt);
      b.step(c.simulated);
    }
    EXPECT_EQ(a.wind_time, b.wind_time);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (std::size_t n = 0; n < a.nodes.size(); ++n) ASSERT_EQ(a.nodes[n].position, b.nodes[n].position) << n;
  }
}

// Over ten seconds of steps, the fixed ends take a thread pull, a drop link pull and whatever the
// two attachments on their thread pass on. Still they keep their place and zero velocity, while
// the free hanging end moves.
TEST(WebStep, FixedNodesNeverMove) {
  Cobweb web;
  const std::int32_t f1 = web.add_node(Vec3(0, 0, 0), 1.0f, 1);
  const std::int32_t f2 = web.add_node(Vec3(10, 0, 0), 1.0f, 1);
  const std::int32_t hang = web.add_node(Vec3(0, 0, -1), 2.0f, 0);
  const std::int32_t body = web.add_node(Vec3(3, 0, 0), 0.5f, 0);
  const std::int32_t drop = web.add_node(Vec3(6, 0, 0), 1.4f, 0);
  const std::int32_t thread = add_link(web, f1, f2, 9.0f, 80.0f, 2.1f, ThreadLink);
  add_link(web, f1, hang, 1.0f, 10.0f, 0.5f, DropLink);  // the drop pull lands on f1 too
  add_attachment(web, thread, 0.3f, body, true, 1.0f);
  add_attachment(web, thread, 0.6f, drop, false, 0.2f);
  web.rebuild_adjacency();
  for (int i = 0; i < 600; ++i) web.step(1.0f / 60.0f);
  EXPECT_EQ(web.nodes[static_cast<std::size_t>(f1)].position, Vec3(0, 0, 0));
  EXPECT_EQ(web.nodes[static_cast<std::size_t>(f2)].position, Vec3(10, 0, 0));
  EXPECT_EQ(web.nodes[static_cast<std::size_t>(f1)].velocity, Vec3(0, 0, 0));
  EXPECT_LT(web.nodes[static_cast<std::size_t>(hang)].position.z, -1.0f);  // the free end did move
}

// Worked cases: length 3 against rest 2 at stiffness 8 gives (3 - 2) * 8 / 2 = 4, pulling b back.
// Length 1 gives -4, cut to a quarter, pushing b out by 1. At rest length, b moving away at 2 with
// damping 0.5 adds -1.
TEST(LinkForce, CompressionPushesAQuarterAsHardAsTensionPulls) {
  struct Case {
    float length;
    float velocity;  // of end b, along the link
    float force;     // on end b, along the link
  };
  // rest 2, stiffness 8, damping 0.5: (length - 2) * 4, a quarter of that when negative, plus drag.
  const Case cases[] = {{3.0f, 0.0f, -4.0f}, {1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f}, {2.0f, 2.0f, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Cobweb web;
    quiet(web);
    web.add_node(Vec3(0, 0, 0), 1.0f, 1);
    web.add_node(Vec3(c.length, 0, 0), 1.0f, 0);
    web.nodes[1].velocity = Vec3(c.velocity, 0, 0);
    add_link(web, 0, 1, 2.0f, 8.0f, 0.5f, ThreadLink);
    web.force_pass();
    // The moving end also carries a drag of 0.002 times its own velocity, added to b's
    // expectation. The fixed end at rest gets exactly the opposite link force.
    const float own_drag = -0.002f * c.velocity;
    EXPECT_FLOAT_EQ(web.nodes[1].force.x, c.force + own_drag);
    EXPECT_FLOAT_EQ(web.nodes[0].force.x, -(c.force));
  }
}

// Stretched from rest 1 to length 5 at stiffness 2, a pulling link gives (5 - 1) * 2 / 2 = 4 on b.
// Leaf, drop path and frame links leave b's force at zero.
TEST(LinkForce, OnlyDropAndThreadLinksPull) {
  for (std::int32_t kind : {DropLink, LeafLink, DropPathLink, ThreadLink, FrameLink}) {
    Cobweb web;
    quiet(web);
    web.add_node(Vec3(0, 0, 0), 1.0f, 1);
    web.add_node(Vec3(5, 0, 0), 1.0f, 0);
    add_link(web, 0, 1, 1.0f, 2.0f, 0.0f, kind);
    web.force_pass();
    const bool pulls = kind == DropLink || kind == ThreadLink;
    EXPECT_EQ(web.nodes[1].force.x, pulls ? -4.0f : 0.0f) << kind;
  }
}

// With both ends at one point there is no direction to pull along. The expected result is zero
// force and a node left exactly where it was.
TEST(LinkForce, CoincidingEndsExertNoForce) {
  Cobweb web;
  quiet(web);
  web.add_node(Vec3(1, 1, 1), 1.0f, 0);
  web.add_node(Vec3(1, 1, 1), 1.0f, 0);
  add_link(web, 0, 1, 1.0f, 80.0f, 2.0f, ThreadLink);
  web.step(0.05f);
  EXPECT_EQ(web.nodes[0].force, Vec3(0, 0, 0));
  EXPECT_EQ(web.nodes[1].position, Vec3(1, 1, 1));
}

TEST(NodeForce, DropPullGravityWindAndDampingAsSwitched) {
  Cobweb web;
  quiet(web);
  web.gravity_enabled = 1;
  web.wind_enabled = 1;
  web.damping_enabled = 1;
  web.wind_force = Vec3(0.1f, 0.2f, 0.0f);
  web.add_node(Vec3(0, 0, 0), 2.0f, 0);
  web.add_node(Vec3(0, 0, -1), 1.0f, 1);
  web.nodes[0].velocity = Vec3(0, 0, 1);
  add_link(web, 0, 1, 1.0f, 10.0f, 0.0f, DropLink);  // at rest length: only the pull acts
  web.force_pass();
  // wind (not scaled by mass) + gravity * 2 + drop pull * 2 - 0.5 * velocity
  EXPECT_FLOAT_EQ(web.nodes[0].force.x, 0.1f);
  EXPECT_FLOAT_EQ(web.nodes[0].force.y, 0.2f);
  // In numbers: gravity -0.3 * 2 = -0.6, damping -0.5 * 1 = -0.5 and the drop pull -25 * 2 = -50.
  // The spring adds nothing at rest length.
  EXPECT_FLOAT_EQ(web.nodes[0].force.z, -0.6f - 0.5f - 50.0f);
  EXPECT_EQ(web.nodes[1].force, Vec3(0, 0, -25.0f));  // a fixed end gets the pull but never moves
}

TEST(Integration, MassScalesTheVelocityChangeAsWellAsGravity) {
  Cobweb web;
  quiet(web);
  web.gravity_enabled = 1;
  web.add_node(Vec3(0, 0, 0), 2.0f, 0);
  web.step(0.02f);  // one step (longer frames are split into sub-steps)
  // force = -0.3 * 2; velocity = force * dt * mass
  EXPECT_FLOAT_EQ(web.nodes[0].velocity.z, -0.6f * 0.02f * 2.0f);
  // The position moves by the updated velocity times dt, -0.024 * 0.02 = -0.00048, so velocity is
  // integrated before position.
  EXPECT_FLOAT_EQ(web.nodes[0].position.z, -0.6f * 0.02f * 2.0f * 0.02f);
}

TEST(Wind, StrengthIsNeverNegativeAndDirectionStaysWithinARadian) {
  Cobweb web;
  const Vec3 base = vec_normalized(Vec3(-1, 1, 0));
  bool calm_seen = false, wind_seen = false;
  // The sweep covers nearly the whole wind period. Where s is zero or below, the wind stops
  // entirely. Otherwise it has length s, no vertical part, and lies within one radian of the
  // normalised (-1, 1, 0).
  for (float tau = 0.0f; tau < 3140.0f; tau += 0.37f) {
    web.wind_time = tau;
    // A zero dt makes the pass recompute wind_force without advancing the clock. wind_time is read
    // back so the formula is checked at the time the pass used.
    web.integration_pass(0.0f);
    const float t = web.wind_time;
    const float s = 0.2f * (0.3f * std::sin(t) + 0.7f * std::sin(t / 5.5f));
    if (s <= 0.0f) {
      ASSERT_EQ(web.wind_force, Vec3(0, 0, 0)) << t;
      calm_seen = true;
      continue;
    }
    wind_seen = true;
    ASSERT_NEAR(vec_length(web.wind_force), s, 1e-5f) << t;
    ASSERT_EQ(web.wind_force.z, 0.0f);
    ASSERT_LE(angle_between_directions(web.wind_force, base), 1.0f + 1e-4f) << t;
  }
  EXPECT_TRUE(calm_seen);
  EXPECT_TRUE(wind_seen);
}

TEST(Wind, ClockRestartsAfterItsPeriodAndWindActsOnTheNextStep) {
  Cobweb web;
  web.wind_time = 3141.55f;
  // 3141.55 plus 0.06 crosses the period, and the clock restarts at exactly zero rather than
  // keeping the remainder.
  web.step(0.06f);
  EXPECT_EQ(web.wind_time, 0.0f);
  web.wind_time = 1.0f;
  web.step(0.0f);
  // At t = 1 the strength is 0.2 * (0.3 * sin 1 + 0.7 * sin(1 / 5.5)), about 0.076, so step(0)
  // leaves a nonzero wind.
  EXPECT_GT(vec_length(web.wind_force), 0.0f);
  web.add_node(Vec3(), 3.0f, 0);
  quiet(web);
  web.wind_enabled = 1;
  const Vec3 wind = web.wind_force;
  // The force pass adds the stored wind_force unchanged, even to a node of mass 3.
  web.force_pass();
  EXPECT_EQ(web.nodes[0].force, wind);
}

TEST(RigidAttachment, BodyNodeSitsExactlyAtItsParameter) {
  Cobweb web;
  const std::int32_t anchor_a = web.add_node(Vec3(-10, 0, 5), 1.0f, 1);
  const std::int32_t anchor_b = web.add_node(Vec3(10, 0, 5), 1.0f, 1);
  const std::int32_t a = web.add_node(Vec3(-3, 0, 5), 0.2f, 0);
  const std::int32_t b = web.add_node(Vec3(3, 0, 5), 0.2f, 0);
  const std::int32_t body = web.add_node(Vec3(0, 0, 5), 0.5f, 0);
  add_link(web, anchor_a, a, 6.5f, 80.0f, 2.1f, ThreadLink);
  const std::int32_t l = add_link(web, a, b, 5.8f, 80.0f, 2.1f, ThreadLink);
  add_link(web, b, anchor_b, 6.5f, 80.0f, 2.1f, ThreadLink);
  add_attachment(web, l, 0.3f, body, true, 1.0f);
  web.rebuild_adjacency();
  // Each step puts the body node exactly at a + (b - a) * 0.3 with zero velocity. It follows the
  // link rather than integrating on its own, and its parameter never changes.
  for (int i = 0; i < 200; ++i) {
    web.step(1.0f / 60.0f);
    const Vec3 pa = web.nodes[static_cast<std::size_t>(a)].position;
    const Vec3 pb = web.nodes[static_cast<std::size_t>(b)].position;
    ASSERT_EQ(web.nodes[static_cast<std::size_t>(body)].position, pa + (pb - pa) * 0.3f);
    ASSERT_EQ(web.nodes[static_cast<std::size_t>(body)].velocity, Vec3(0, 0, 0));
  }
  EXPECT_EQ(web.attachments[0].t, 0.3f);
  EXPECT_LT(web.nodes[static_cast<std::size_t>(a)].position.z, 5.0f);  // the weight bends the thread
}

TEST(RigidAttachment, WeightPullsTheLinkEndsInRatioDividedByThree) {
  Cobweb web;
  quiet(web);
  web.gravity_enabled = 1;
  web.add_node(Vec3(0, 0, 0), 0.2f, 0);
  web.add_node(Vec3(4, 0, 0), 0.2f, 0);
  web.add_node(Vec3(1, 0, 0), 0.5f, 0);
  add_link(web, 0, 1, 4.0f, 80.0f, 2.1f, ThreadLink);
  add_attachment(web, 0, 0.25f, 2, true, 1.0f);
  web.force_pass();
  const float weight = -0.3f * 0.5f;
  // The body weighs -0.3 * 0.5 = -0.15. At t = 0.25, end a takes -0.15 * 0.75 / 3 = -0.0375 and b
  // takes -0.15 * 0.25 / 3 = -0.0125, each on top of its own gravity of -0.06.
  EXPECT_FLOAT_EQ(web.nodes[0].force.z, -0.3f * 0.2f + weight * 0.75f / 3.0f);
  EXPECT_FLOAT_EQ(web.nodes[1].force.z, -0.3f * 0.2f + weight * 0.25f / 3.0f);
}

// A drop node sliding down a thread towards junction J at the origin.
struct SlideCase {
  const char* name;
  std::vector<Vec3> others;  // far ends of the further links at J
  std::int32_t next_link;    // expected link afterwards (-1: fell off)
  float next_t;              // expected t on it (checked when >= 0)
};

TEST(SlidingAttachment, PassesJunctionsAlongTheBentMotionOrFallsOffFreeEnds) {
  // Links at J are numbered from 1 in the order given. In the first case link 2 runs to (10, 0,
  // -10), continuing the slide's direction exactly, while the others point backwards or up.
  const SlideCase cases[] = {
      {"best aligned of two", {Vec3(-10, 0, -8), Vec3(10, 0, -10), Vec3(0, 0, 10)}, 2, -1.0f},
      {"only links pointing up", {Vec3(0, 0, 10), Vec3(-10, 0, 1)}, -1, -1.0f},
      {"free end", {}, -1, -1.0f},
      {"next link shorter than the move", {Vec3(0.07f, 0, -0.07f)}, 1, 0.95f},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    Cobweb web;
    quiet(web);
    web.gravity_enabled = 1;
    const std::int32_t start = web.add_node(Vec3(-10, 0, 10), 1.0f, 1);
    const std::int32_t junction = web.add_node(Vec3(0, 0, 0), 1.0f, 1);
    const std::int32_t first = add_link(web, start, junction, 14.0f, 80.0f, 2.1f, ThreadLink);
    for (const Vec3& p : c.others) add_link(web, junction, web.add_node(p, 1.0f, 1), 10.0f, 80.0f, 2.1f, ThreadLink);
    const std::int32_t drop = web.add_node(web.point_on_link(first, 0.9f), 1.0f, 0);
    // The speed is about 30 along a link about 14.14 long. In 0.06 s that covers about 1.8, more
    // than the 1.41 left after t 0.9, so the drop reaches J within the step.
    web.nodes[static_cast<std::size_t>(drop)].velocity = Vec3(21.2f, 0, -21.2f);
    add_attachment(web, first, 0.9f, drop, false, 0.2f);
    web.rebuild_adjacency();

    web.step(0.06f);
    const WebAttachment& at = web.attachments[0];
    ASSERT_EQ(at.link, c.next_link);
    const Vec3 p = web.nodes[static_cast<std::size_t>(drop)].position;
    // While attached, the node lies on its new link's segment and t stays within (0, 1].
    if (at.link >= 0) {
      const WebLink& l = web.links[static_cast<std::size_t>(at.link)];
      Vec3 closest;
      EXPECT_LT(closest_point_on_segment(web.nodes[static_cast<std::size_t>(l.a)].position,
                                         web.nodes[static_cast<std::size_t>(l.b)].position, p, &closest),
                1e-4f);
      EXPECT_GT(at.t, 0.0f);
      EXPECT_LE(at.t, 1.0f);
      // In the short-link case the leftover travel, about 0.39, exceeds that link's length of
      // about 0.1, yet the drop stays on it at t 0.95.
      if (c.next_t >= 0.0f) {
        EXPECT_NEAR(at.t, c.next_t, 1e-5f);
      }
    } else {
      // Off the end, it keeps falling freely from now on.
      EXPECT_GT(p.x, 0.0f);
      // For thirty more steps it keeps sinking and its attachment stays at -1, so it does not
      // rejoin a link.
      float z = p.z;
      for (int i = 0; i < 30; ++i) {
        web.step(0.06f);
        EXPECT_LT(web.nodes[static_cast<std::size_t>(drop)].position.z, z);
        z = web.nodes[static_cast<std::size_t>(drop)].position.z;
      }
      EXPECT_EQ(web.attachments[0].link, -1);
    }
  }
}

// The link runs downhill from (0, 0, 10) to (10, 0, 0). Under gravity and its start velocity, the
// drop's t grows every step while it stays on link 0.
TEST(SlidingAttachment, StaysOnItsLinkBetweenTheEnds) {
  Cobweb web;
  quiet(web);
  web.gravity_enabled = 1;
  web.add_node(Vec3(0, 0, 10), 1.0f, 1);
  web.add_node(Vec3(10, 0, 0), 1.0f, 1);
  add_link(web, 0, 1, 14.0f, 80.0f, 2.1f, ThreadLink);
  web.add_node(web.point_on_link(0, 0.2f), 1.0f, 0);
  web.nodes[2].velocity = Vec3(2, 0, -2);
  add_attachment(web, 0, 0.2f, 2, false, 0.2f);
  web.rebuild_adjacency();
  float t = 0.2f;
  for (int i = 0; i < 10; ++i) {
    web.step(1.0f / 60.0f);
    ASSERT_EQ(web.attachments[0].link, 0);
    EXPECT_GT(web.attachments[0].t, t);  // it slides on down the slope
    t = web.attachments[0].t;
  }
}

// A zero-length link gives no direction to slide along. The expectation is that t stays 0.4 and
// the node's position stays finite.
TEST(SlidingAttachment, ZeroLengthLinkKeepsItsParameter) {
  Cobweb web;
  web.add_node(Vec3(2, 0, 0), 1.0f, 1);
  web.add_node(Vec3(2, 0, 0), 1.0f, 1);
  add_link(web, 0, 1, 1.0f, 80.0f, 2.1f, ThreadLink);
  web.add_node(Vec3(2, 0, 0), 1.0f, 0);
  add_attachment(web, 0, 0.4f, 2, false, 0.2f);
  web.rebuild_adjacency();
  web.step(0.05f);
  EXPECT_EQ(web.attachments[0].link, 0);
  EXPECT_EQ(web.attachments[0].t, 0.4f);
  EXPECT_TRUE(std::isfinite(web.nodes[2].position.x));
}

}  // namespace
}  // namespace mossvale
