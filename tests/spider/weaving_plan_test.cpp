// The weaving plan: the first thread and its cut at the hub, radii into the
// widest gaps, refused candidates and anchors, the spiral.
#include <gtest/gtest.h>

#include "tests/spider/spider_fixture.h"

namespace mossvale {
namespace {

using testing::kBody;
using testing::kDt;
using testing::radians;
using testing::SpiderWeb;

// For seeds 1 to 20, a fresh web is built each time. The points where a ray from the centre upward
// (+z) and the opposite ray meet the frame threads are computed first. PlanRadius on a web with no
// radii must plan its first thread from the upper point to the opposite one.
TEST(WeavingPlan, FirstThreadRunsFromAboveTheCentreToTheOppositeSide) {
  int jittered = 0;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SpiderWeb w;
    w.spider->attach_body(w.web.frame_threads[0], 0.5f);
    Vec3 above;
    std::int32_t k1 = -1;
    const float t_above = w.web.find_attach_point_in_list(w.web.centre, Vec3(0.0f, 0.0f, 1.0f), Vec3(), Vec3(),
                                                          w.web.frame_threads, above, k1);
    Vec3 opposite;
    std::int32_t k2 = -1;
    // The direction centre − above points from the upper frame point through the centre, so the
    // second hit lies on the far side.
    const float t_opposite = w.web.find_attach_point_in_list(w.web.centre, w.web.centre - above, Vec3(), Vec3(),
                                                             w.web.frame_threads, opposite, k2);
    ASSERT_GE(t_above, 0.0f);
    ASSERT_GE(t_opposite, 0.0f);
    EXPECT_GT(above.z, w.web.centre.z);
    EXPECT_LT(opposite.z, w.web.centre.z);

    // The seed is set after the frame lookups and right before planning, so only the plan's own
    // random jitter changes with the seed.
    seed_random(seed);
    w.spider->push_task(PlanRadius);
    w.spider->step(kDt);
    EXPECT_EQ(w.spider->lay_from_thread.index, k1);
    // The start may be jittered along its frame thread by up to 0.05, while the far end must match
    // exactly.
    EXPECT_LE(std::fabs(w.spider->lay_from_t - t_above), 0.05f + 1e-6f);
    jittered += w.spider->lay_from_t != t_above ? 1 : 0;
    EXPECT_EQ(w.spider->lay_to_thread.index, k2);
    EXPECT_FLOAT_EQ(w.spider->lay_to_t, t_opposite);
    EXPECT_EQ(w.spider->lay_list, &w.web.radii);
    EXPECT_EQ(w.spider->lay_index, 0);
  }
  // More than half of the 20 seeds must actually move the start, so the jitter is not always zero.
  EXPECT_GT(jittered, 10);
}

struct CutCase {
  float projection;  // where the centre projects onto the first thread
  float cut;         // where the hub goes
};

class WeavingPlanCut : public ::testing::TestWithParam<CutCase> {};

// The first thread is built by hand, 60 units long along −z, placed so the centre projects at
// fraction projection along it. For example, with 0.3, a lies 18 units above the centre and b 42
// below. One side node per radius is pushed so the side lists match the single radius.
TEST_P(WeavingPlanCut, TheFirstThreadIsCutIntoTwoRadiiAtTheHub) {
  SpiderWeb w;
  w.spider->attach_body(w.web.frame_threads[0], 0.5f);
  const float length = 60.0f;
  const Vec3 dir(0.0f, 0.0f, -1.0f);
  const Vec3 a = w.web.centre - dir * (length * GetParam().projection);
  const Vec3 b = a + dir * length;
  w.web.radii.emplace_back();
  w.web.add_thread_between_points(w.web.radii[0], a, b, 0, 0.2f, 80.0f, 2.1f, 0, 1.0f);
  w.web.radius_next_side_node.push_back(w.web.radii[0].nodes.back());
  w.web.radius_prev_side_node.push_back(w.web.radii[0].nodes.back());
  w.web.rebuild_adjacency();
  const std::int32_t first = w.web.radii[0].nodes.front();
  const std::int32_t last = w.web.radii[0].nodes.back();

  // 4 radians is wider than the largest sector two radii can leave (half a circle, about 3.14), so
  // planning stops after the cut.
  w.spider->radius_angle = 4.0f;  // no radius after the cut in this run
  w.spider->push_task(PlanRadius);
  w.spider->step(kDt);
  ASSERT_EQ(w.web.radii.size(), 2u);
  // After the cut, both radii start at the hub: radius 0 runs on to the old last node and radius 1
  // back to the old first node. The side and anchor lists then hold one entry per radius.
  const std::int32_t hub = w.web.radii[0].nodes.front();
  EXPECT_EQ(w.web.radii[1].nodes.front(), hub);
  EXPECT_EQ(w.web.radii[0].nodes.back(), last);
  EXPECT_EQ(w.web.radii[1].nodes.back(), first);
  EXPECT_LT(vec_distance(w.node(hub), a + dir * (length * GetParam().cut)), 1e-3f);
  EXPECT_EQ(w.web.radius_next_side_node, (std::vector<std::int32_t>{last, first}));
  EXPECT_EQ(w.web.sector_anchor_thread, (std::vector<std::int32_t>{-1, -1}));
  EXPECT_EQ(w.web.sector_anchored, (std::vector<std::uint8_t>{0, 0}));
}

// Projections of 0.12, 0.3 and 0.5 keep the hub at the projection. Those near or past an end
// (0.05, −0.2, 0.97, 1.4) put it at the thread's middle.
INSTANTIATE_TEST_SUITE_P(Projections, WeavingPlanCut,
                         ::testing::Values(CutCase{0.5f, 0.5f}, CutCase{0.3f, 0.3f}, CutCase{0.12f, 0.12f},
                                           CutCase{0.05f, 0.5f}, CutCase{-0.2f, 0.5f},
                                           CutCase{0.97f, 0.5f}, CutCase{1.4f, 0.5f}));

TEST(WeavingPlan, TheWidestSectorGetsTheNextRadius) {
  // Radii down, +x, up and at 45 degrees: sectors 90, 45, 45 and 180 degrees.
  SpiderWeb w;
  w.add_radii_at({0.0f, 45.0f});
  ASSERT_EQ(w.web.radii.size(), 4u);
  w.spider->attach_body(w.web.radii[0], 0.5f);
  w.spider->push_task(PlanRadius);
  w.spider->step(kDt);
  EXPECT_EQ(w.spider->lay_list, &w.web.radii);
  // Index 4 appends the new radius after radius 3. Its far end must lie more than 20 units left of
  // the centre, on the open side of the 180-degree sector.
  EXPECT_EQ(w.spider->lay_index, 4);  // after radius 3, in sector 3 (up round to down)
  Vec3 target;
  w.web.locate_on_thread(*resolve(w.spider->lay_to_thread), w.spider->lay_to_t, target);
  EXPECT_LT(target.x, w.web.centre.x - 20.0f);  // on the left, the open side
}

struct ThresholdCase {
  float threshold_degrees;
  bool planned;
};

class WeavingPlanThreshold : public ::testing::TestWithParam<ThresholdCase> {};

// Thresholds of 30 and 23 degrees exceed the 22.5-degree gap, so no radius is laid; 20 and 15 lie
// below it, so one is.
TEST_P(WeavingPlanThreshold, ACandidateCloserThanTheThresholdToANeighbourIsNotLaid) {
  // Eight radii 45 degrees apart: a new one lies at most 22.5 degrees from a neighbour.
  SpiderWeb w;
  w.add_radii_at({-45.0f, 0.0f, 45.0f, 135.0f, 180.0f, 225.0f});
  ASSERT_EQ(w.web.radii.size(), 8u);
  w.spider->attach_body(w.web.radii[0], 0.5f);
  w.spider->radius_angle = radians(GetParam().threshold_degrees);
  w.spider->push_task(PlanRadius);
  w.spider->step(kDt);
  const bool planned = w.spider->lay_list == &w.web.radii;
  EXPECT_EQ(planned, GetParam().planned);
  // A refused radius may still leave another list planned (an anchor), so the shrink is checked
  // only when nothing was planned at all. In that case the threshold is divided by 1.3, for
  // example 30 degrees to about 23.1, and PlanRadius stays on top to try again.
  if (w.spider->lay_list == nullptr) {  // nothing at all: the threshold shrinks
    EXPECT_FLOAT_EQ(w.spider->radius_angle, radians(GetParam().threshold_degrees) / 1.3f);
    EXPECT_EQ(w.spider->top_task(), PlanRadius);
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, WeavingPlanThreshold,
                         ::testing::Values(ThresholdCase{30.0f, false}, ThresholdCase{23.0f, false},
                                           ThresholdCase{20.0f, true}, ThresholdCase{15.0f, true}));

TEST(WeavingPlan, RadiusPhaseEndsAfterARunAtTheMinimumThatPlansNothing) {
  SpiderWeb w;
  w.add_radii_at({-45.0f, 0.0f, 45.0f, 135.0f, 180.0f, 225.0f});
  w.spider->attach_body(w.web.radii[0], 0.5f);
  w.spider->radius_angle = w.spider->min_radius_angle;
  // Nothing wider than 45 degrees, with every sector anchored: no anchor either.
  std::fill(w.web.sector_anchored.begin(), w.web.sector_anchored.end(), 1);
  // The minimum and the current threshold are both 25 degrees, above the 22.5 degrees a new radius
  // would leave. With every sector already anchored, the run plans nothing at the minimum, so the
  // radius phase ends: Idle is on top and radius_phase_end is set.
  w.spider->min_radius_angle = radians(25.0f);
  w.spider->radius_angle = radians(25.0f);
  w.spider->push_task(PlanRadius);
  w.spider->step(kDt);
  EXPECT_EQ(w.spider->top_task(), Idle);
  EXPECT_GE(w.spider->radius_phase_end, 0.0f);
}

struct ConflictCase {
  const char* what;
  Vec3 node;  // a node of another frame thread
  bool conflicts;
};

class WeavingPlanAnchorConflict : public ::testing::TestWithParam<ConflictCase> {};

// Each case's node starts a 0.5-unit thread in its own list. anchor_conflicts is asked whether the
// anchor between the far ends (t = 1) of the two end threads passes near it. The inside cases lie
// about 38.9, 36.8, 53.2 and 21.2 units from the centre, against 40 for the anchor's ends.
TEST_P(WeavingPlanAnchorConflict, AnAnchorMayNotPassNearAnotherFrameNode) {
  // The anchor runs from 40 units right of the centre to 40 units above it.
  SpiderWeb w;
  const Vec3 c = w.web.centre;
  WebThreadList ends(2);
  w.web.add_thread_between_points(ends[0], c, c + Vec3(40.0f, 0.0f, 0.0f), 0, 1.0f, 80.0f, 2.1f, 1, 1.0f);
  w.web.add_thread_between_points(ends[1], c, c + Vec3(0.0f, 0.0f, 40.0f), 0, 1.0f, 80.0f, 2.1f, 1, 1.0f);
  WebThreadList others(1);
  const Vec3 n = c + GetParam().node;
  w.web.add_thread_between_points(others[0], n, n + Vec3(0.0f, 0.0f, 0.5f), 0, 1.0f, 80.0f, 2.1f, 1, 1.0f);
  EXPECT_EQ(w.spider->anchor_conflicts(ThreadRef{&ends, 0}, 1.0f, ThreadRef{&ends, 1}, 1.0f, others),
            GetParam().conflicts)
      << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, WeavingPlanAnchorConflict,
    ::testing::Values(ConflictCase{"inside the angle at the same distance", Vec3(28.0f, 0.0f, 27.0f), true},
                      ConflictCase{"inside, nearer than one body", Vec3(27.0f, 0.0f, 25.0f), true},
                      ConflictCase{"inside, well beyond", Vec3(40.0f, 0.0f, 35.0f), false},
                      ConflictCase{"inside, well short", Vec3(15.0f, 0.0f, 15.0f), false},
                      ConflictCase{"outside the angle", Vec3(-28.0f, 0.0f, 27.0f), false},
                      ConflictCase{"at the anchor's own end", Vec3(39.0f, 0.0f, 1.0f), false}));

// Eight radii 45 degrees apart are built, and the body sits at the start of radius 0, at the hub.
// The shortest radius length sets where the spiral begins.
TEST(WeavingPlan, EightRadiiGiveAtMostFortyEightSpiralSegmentsFromASixthOfTheShortest) {
  SpiderWeb w;
  w.add_radii_at({-45.0f, 0.0f, 45.0f, 135.0f, 180.0f, 225.0f});
  ASSERT_EQ(w.web.radii.size(), 8u);
  w.spider->attach_body(w.web.radii[0], 0.0f);
  float shortest = 1e9f;
  for (const WebThread& r : w.web.radii) shortest = std::min(shortest, w.web.thread_length(r));
  const Vec3 hub = w.node(w.web.radii[0].nodes.front());

  w.spider->push_task(PlanSpiral);
  w.step_until([&] { return w.web.spiral_threads.size() == 1; }, 20000);
  ASSERT_EQ(w.web.spiral_threads.size(), 1u);
  const auto& r0 = w.web.radii[0].nodes;
  const std::int32_t start = w.web.spiral_threads[0].nodes.front();
  EXPECT_NE(std::find(r0.begin(), r0.end(), start), r0.end());
  // The first spiral segment starts on radius 0, a sixth of the shortest radius length from the
  // hub.
  EXPECT_NEAR(vec_distance(w.node(start), hub), shortest / 6.0f, 0.01f);

  // Allows up to 108000 steps (30 minutes at 60 steps a second) for the spiral phase to finish and
  // leave Idle on top.
  w.step_until([&] { return w.spider->top_task() == Idle; }, 60 * 60 * 30);
  const std::size_t segments = w.web.spiral_threads.size();
  EXPECT_LE(segments, 48u);
  EXPECT_GE(segments, 46u);
  // Each segment begins at the node where the one before ended, so the segments form one unbroken
  // spiral.
  for (std::size_t c = 1; c < segments; ++c)
    EXPECT_EQ(w.web.spiral_threads[c].nodes.front(), w.web.spiral_threads[c - 1].nodes.back()) << c;
  EXPECT_GE(w.spider->spiral_phase_end, 0.0f);
}

TEST(WeavingPlan, ADegenerateFrameEndsThePlanInsteadOfLooping) {
  // Every frame point in one place: the first thread has no length and no hub.
  Cobweb web;
  PlainProtoFrame frame;
  frame.vertices = webdemo::proto_vertices_from_polygon(
      {Vec3(5.0f, 0.0f, 5.0f), Vec3(5.0f, 0.0f, 5.0f), Vec3(5.0f, 0.0f, 5.0f)});
  web.set_placing_frame(frame);
  Spider spider(web, "no_such_spider.x");
  spider.set_display_radius(kBody);
  spider.place_on_web();
  spider.push_task(PlanSpiral);
  spider.push_task(PlanRadius);
  // Steps up to 36000 times (ten minutes at 60 steps a second), stopping early once Idle is on
  // top. The web is stepped too, as in the scene.
  for (int i = 0; i < 60 * 600 && spider.top_task() != Idle; ++i) {
    web.step(kDt);
    spider.step(kDt);
  }
  EXPECT_EQ(spider.top_task(), Idle);
  EXPECT_GE(spider.radius_phase_end, 0.0f);
  EXPECT_GE(spider.spiral_phase_end, 0.0f);
}

}  // namespace
}  // namespace mossvale

namespace mossvale {
namespace {

TEST(WeavingPlan, APlanThatLaysNothingGivesUpInsteadOfRepeatingForever) {
  // The spiral continues from its last segment; one without links cannot be
  // laid from, so the same plan would come back every frame.
  testing::SpiderWeb w;
  w.add_radii_at({-45.0f, 0.0f, 45.0f, 135.0f, 180.0f, 225.0f});
  w.spider->attach_body(w.web.radii[0], 0.0f);
  // An empty spiral segment is added before PlanSpiral runs. The plan must reach Idle within 20000
  // steps without adding a segment, and still record spiral_phase_end.
  w.web.spiral_threads.emplace_back();
  w.spider->push_task(PlanSpiral);
  const int steps = w.step_until([&] { return w.spider->top_task() == Idle; }, 20000);
  EXPECT_LT(steps, 20000);
  EXPECT_EQ(w.web.spiral_threads.size(), 1u);
  EXPECT_GE(w.spider->spiral_phase_end, 0.0f);
}

}  // namespace
}  // namespace mossvale
