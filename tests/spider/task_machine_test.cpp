// The task stack: order of pushed tasks, turning in place, and the cases
// where the spider has nothing to do.
#include <gtest/gtest.h>

#include "tests/spider/spider_fixture.h"

namespace mossvale {
namespace {

using testing::kDt;
using testing::SpiderWeb;

TEST(SpiderTasks, TasksPushedInOneHandlerRunLastPushedFirst) {
  // Finishing a radius pushes Rest and then the walk back to the hub: the
  // spider walks first and rests at the hub.
  SpiderWeb w;
  w.add_radii_at({});
  w.spider->attach_body(w.web.radii[0], 0.5f);
  Vec3 unused;
  std::int32_t k = -1;
  const float t = w.web.find_attach_point_in_list(w.web.centre, Vec3(1.0f, 0.0f, 0.0f), Vec3(), Vec3(),
                                                  w.web.frame_threads, unused, k);
  ASSERT_GE(t, 0.0f);
  w.spider->plan_lay(ThreadRef{&w.web.radii, 0}, 0.0f, ThreadRef{&w.web.frame_threads, k}, t,
                     &w.web.radii, 1, 0.98f);
  w.step_until([&] { return w.web.radii.size() == 3; }, 20000);
  ASSERT_EQ(w.web.radii.size(), 3u);
  const std::vector<std::int32_t> expected{Idle, Rest, Walk};
  EXPECT_EQ(w.spider->task_stack, expected);

  w.step_until([&] { return w.spider->top_task() == Rest; }, 20000);
  ASSERT_EQ(w.spider->top_task(), Rest);
  EXPECT_LT(vec_distance(w.body_point(), w.node(w.web.radii[1].nodes.front())), 0.2f);
}

TEST(SpiderTasks, UnknownTaskStaysAndDoesNothing) {
  SpiderWeb w;
  w.spider->attach_body(w.web.frame_threads[0], 0.5f);
  w.spider->push_task(3);
  const Vec3 before = w.body_point();
  for (int i = 0; i < 10; ++i) w.spider->step(kDt);
  EXPECT_EQ(w.spider->top_task(), 3);
  EXPECT_EQ(w.body_point(), before);
}

struct TurnCase {
  float degrees;    // heading away from the walk's direction
  bool turns_in_place;
};

class SpiderTurnInPlace : public ::testing::TestWithParam<TurnCase> {};

TEST_P(SpiderTurnInPlace, AboveAThirdOfACircleTheSpiderStopsAndTurnsFirst) {
  SpiderWeb w;
  w.add_radii_at({0.0f});
  // On the radius pointing +x, walking outwards along +x.
  const WebThread& r = w.web.radii[1];
  w.spider->attach_body(r, 0.3f);
  Vec3 heading(1.0f, 0.0f, 0.0f);
  rotate_about_axis(heading, testing::radians(GetParam().degrees), w.web.normal);
  w.spider->heading = heading;
  w.spider->up = w.web.normal;
  w.spider->walk_to(ThreadRef{&w.web.radii, 1}, 0.9f);
  ASSERT_EQ(w.spider->top_task(), Walk);
  const Vec3 start = w.body_point();
  w.spider->step(kDt);
  EXPECT_EQ(w.spider->top_task() == Turn, GetParam().turns_in_place);
  if (!GetParam().turns_in_place) return;
  // While it turns the body stays where it is; it walks on once the thread
  // lies within a third of a circle ahead.
  const Vec3 at_turn = w.body_point();
  const int steps = w.step_until([&] { return w.spider->top_task() != Turn; }, 1000);
  EXPECT_LT(steps, 1000);
  EXPECT_EQ(w.body_point(), at_turn);
  EXPECT_LT(vec_distance(start, at_turn), 0.2f);
  EXPECT_LE(angle_between_directions(w.spider->heading, Vec3(1.0f, 0.0f, 0.0f)), 1.0471976f);
}

INSTANTIATE_TEST_SUITE_P(Headings, SpiderTurnInPlace,
                         ::testing::Values(TurnCase{100.0f, false}, TurnCase{119.0f, false},
                                           TurnCase{125.0f, true}, TurnCase{180.0f, true},
                                           TurnCase{-150.0f, true}));

TEST(SpiderTasks, TurnTowardsTheUpAxisEndsAfterOneCircle) {
  // Turning about `up` can never bring the heading near a target along `up`;
  // the turn gives up after a full circle and faces the target.
  SpiderWeb w;
  w.spider->attach_body(w.web.frame_threads[0], 0.5f);
  w.spider->heading = Vec3(1.0f, 0.0f, 0.0f);
  w.spider->up = Vec3(0.0f, 0.0f, 1.0f);
  w.spider->push_turn(Vec3(0.0f, 0.0f, 1.0f), Vec3());
  const int steps = w.step_until([&] { return w.spider->top_task() != Turn; }, 2000);
  EXPECT_LE(steps, static_cast<int>(2.0f * kPi / (w.spider->turn_rate * kDt)) + 3);
  EXPECT_LT(angle_between_directions(w.spider->heading, Vec3(0.0f, 0.0f, 1.0f)), 1e-3f);
  EXPECT_NEAR(vec_dot(w.spider->heading, w.spider->up), 0.0f, 1e-4f);
}

TEST(SpiderTasks, WebWithoutFrameLeavesTheSpiderIdle) {
  Cobweb web;
  Spider spider(web, "no_such_spider.x");
  spider.place_on_web();
  EXPECT_EQ(spider.body_attachment, -1);
  EXPECT_TRUE(web.nodes.empty());
  spider.push_task(PlanSpiral);
  spider.push_task(PlanRadius);
  for (int i = 0; i < 5; ++i) spider.step(kDt);
  EXPECT_EQ(spider.task_stack.front(), Idle);
  for (const std::int32_t task : spider.task_stack) {
    EXPECT_NE(task, PlanRadius);
    EXPECT_NE(task, PlanSpiral);
  }
  EXPECT_TRUE(web.nodes.empty());
}

TEST(SpiderTasks, IdleWandersOnTheFinishedWebAndNeverLeaves) {
  SpiderWeb w;
  w.add_radii_at({-30.0f, 30.0f, 150.0f, 210.0f});
  webdemo::lay_spiral(w.web, 3);
  w.spider->attach_body(w.web.radii[0], 0.0f);
  bool walked = false, turned = false;
  for (int i = 0; i < 60 * 120; ++i) {
    w.web.step(kDt);
    w.spider->step(kDt);
    walked = walked || w.spider->top_task() == Walk;
    turned = turned || w.spider->top_task() == Turn;
    ASSERT_FALSE(w.spider->task_stack.empty());
    ASSERT_EQ(w.spider->task_stack.front(), Idle);
    ASSERT_TRUE(std::isfinite(w.spider->position.x) && std::isfinite(w.spider->position.z));
  }
  EXPECT_TRUE(walked);
  EXPECT_TRUE(turned);
}

}  // namespace
}  // namespace mossvale
