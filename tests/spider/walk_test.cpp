// Walking on the web: the path search, a target on the spider's own link, the
// slow-down at the target.
#include <gtest/gtest.h>

#include "tests/spider/spider_fixture.h"

namespace mossvale {
namespace {

using testing::kBody;
using testing::kDt;
using testing::SpiderWeb;

// from and to are fractions along radius 1, where the walk starts and where it must end.
struct SameLinkCase {
  float from;
  float to;
};

class SpiderWalkOnItsLink : public ::testing::TestWithParam<SameLinkCase> {};

// Radius 1, laid at 0 degrees, has a single link (asserted below), so start and target lie on the
// body's own link and the path must hold only that link.
TEST_P(SpiderWalkOnItsLink, ThePathIsThatLinkAndTheWalkEndsAtThePoint) {
  SpiderWeb w;
  w.add_radii_at({0.0f});
  const WebThread& r = w.web.radii[1];
  ASSERT_EQ(r.links.size(), 1u);
  w.spider->attach_body(r, GetParam().from);
  w.spider->walk_to(ThreadRef{&w.web.radii, 1}, GetParam().to);
  ASSERT_EQ(w.spider->top_task(), Walk);
  EXPECT_EQ(w.spider->path.links.size(), 1u);
  const Vec3 target = w.point_on(r, GetParam().to);
  const int steps = w.step_until([&] { return w.spider->top_task() != Walk; }, 20000);
  EXPECT_LT(steps, 20000);
  EXPECT_LT(vec_distance(w.body_point(), target), 1e-3f);
  // An exact zero speed shows the walk ended at the target point.
  EXPECT_EQ(w.spider->speed, 0.0f);  // arrived, not lost at a node
}

// Covers walking outward, walking inward, a target at the start point (0.5 to 0.5) and a walk from
// near one end to near the other.
INSTANTIATE_TEST_SUITE_P(Directions, SpiderWalkOnItsLink,
                         ::testing::Values(SameLinkCase{0.3f, 0.8f}, SameLinkCase{0.8f, 0.3f},
                                           SameLinkCase{0.5f, 0.5f}, SameLinkCase{0.1f, 0.95f}));

// Setting min_speed, max_speed and speed all to 6 fixes the pace at 6/60 = 0.1 units a step.
// Within half a body size (2 units) of the target, a step shrinks to pace × (d/2 + 0.5)/1.5. That
// is the full pace at d = 2, 0.067 at d = 1, and a third of the pace at d = 0. Each expected step
// is capped at d, so the last step lands on the target.
TEST(SpiderWalk, SlowsLinearlyToAThirdOfThePaceAtTheTarget) {
  SpiderWeb w;
  w.add_radii_at({0.0f});
  const WebThread& r = w.web.radii[1];
  w.spider->attach_body(r, 0.1f);
  w.spider->min_speed = w.spider->max_speed = 6.0f;
  w.spider->speed = 6.0f;
  w.spider->walk_to(ThreadRef{&w.web.radii, 1}, 0.9f);
  const Vec3 target = w.point_on(r, 0.9f);
  const float pace = 6.0f * kDt;
  int slowed = 0;
  while (w.spider->top_task() == Walk) {
    const Vec3 before = w.body_point();
    const float d = vec_distance(before, target);
    w.spider->step(kDt);
    const float moved = vec_distance(before, w.body_point());
    float expected = pace;
    if (d < kBody / 2.0f) {
      expected = pace * (d / (kBody / 2.0f) + 0.5f) / 1.5f;
      ++slowed;
    }
    expected = std::min(expected, d);
    ASSERT_NEAR(moved, expected, 1e-4f) << "at distance " << d;
  }
  // More than 10 steps fall inside the slow-down zone, so the linear shrink is exercised and not
  // only the final cap.
  EXPECT_GT(slowed, 10);
  EXPECT_LT(vec_distance(w.body_point(), target), 1e-4f);
}

// The first radii plus radii at 0 and 180 degrees give four radii; two spiral turns are laid
// across them, and the target is the middle of the first link of spiral segment 5.
TEST(SpiderWalk, PathRunsFromTheBodysLinkToTheTargetAlongConnectedLinks) {
  SpiderWeb w;
  w.add_radii_at({0.0f, 180.0f});
  webdemo::lay_spiral(w.web, 2);
  w.spider->attach_body(w.web.radii[0], 0.7f);
  const int result = w.spider->find_path(w.web.spiral_threads[5].links[0], 0.5f);
  ASSERT_GT(result, 0);
  const WebThread& p = w.spider->path;
  ASSERT_EQ(p.nodes.size(), p.links.size() + 1);
  EXPECT_EQ(p.links.front(), w.spider->body_link());
  EXPECT_EQ(p.links.back(), w.web.spiral_threads[5].links[0]);
  // Consecutive links must share a node, checked in either orientation because a link's a and b
  // ends need not follow the walking direction.
  for (std::size_t k = 0; k < p.links.size(); ++k) {
    const WebLink& l = w.web.links[static_cast<std::size_t>(p.links[k])];
    EXPECT_TRUE((l.a == p.nodes[k] && l.b == p.nodes[k + 1]) || (l.b == p.nodes[k] && l.a == p.nodes[k + 1]))
        << "link " << k;
  }
}

// The loose thread runs 200 to 220 units along x, in a separate thread list that no web node
// joins. After the adjacency rebuild, walk_to finds no path and leaves Idle on top, with no Walk
// pushed.
TEST(SpiderWalk, NoPathToAnUnconnectedThreadPushesNothing) {
  SpiderWeb w;
  w.add_radii_at({});
  WebThreadList loose(1);
  w.web.add_thread_between_points(loose[0], Vec3(200.0f, 0.0f, 0.0f), Vec3(220.0f, 0.0f, 0.0f), 0, 1.0f,
                                  80.0f, 2.1f, 0, 1.0f);
  w.web.rebuild_adjacency();
  w.spider->attach_body(w.web.radii[0], 0.5f);
  w.spider->walk_to(ThreadRef{&loose, 0}, 0.5f);
  EXPECT_EQ(w.spider->top_task(), Idle);
}

TEST(SpiderWalk, CornersAreRoundedWithinOneBodySize) {
  // Walking down one radius and out along the next, the drawn position leaves
  // the threads only near the hub, and never by more than a body size.
  SpiderWeb w;
  w.add_radii_at({0.0f});
  w.spider->attach_body(w.web.radii[0], 0.5f);
  w.spider->walk_to(ThreadRef{&w.web.radii, 1}, 0.5f);
  const Vec3 hub = w.node(w.web.radii[0].nodes.front());
  float largest = 0.0f;
  bool rounded = false;
  // The loop runs through any Turn steps pushed during the walk and stops once neither Walk nor
  // Turn is on top.
  while (w.spider->top_task() == Walk || w.spider->top_task() == Turn) {
    w.spider->step(kDt);
    // off measures how far the drawn position strays from the body's point on its link. Each time
    // it exceeds 1e-3, the body point must lie within one body size of the hub.
    const float off = vec_distance(w.spider->position, w.body_point());
    largest = std::max(largest, off);
    if (off > 1e-3f) {
      rounded = true;
      EXPECT_LT(vec_distance(w.body_point(), hub), kBody + 1e-3f);
    }
  }
  EXPECT_TRUE(rounded);
  EXPECT_LT(largest, kBody);
}

}  // namespace
}  // namespace mossvale
