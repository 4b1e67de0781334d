// Laying a thread: the dragged thread while the spider walks, and fixing it
// at the target (the free end node goes, every index stays valid).
#include <gtest/gtest.h>

#include "tests/spider/spider_fixture.h"

namespace mossvale {
namespace {

using testing::kBody;
using testing::kDt;
using testing::SpiderWeb;

// Plans a radius from the hub to the frame point towards +x.
void plan_radius_to_the_right(SpiderWeb& w) {
  Vec3 unused;
  std::int32_t k = -1;
  const float t = w.web.find_attach_point_in_list(w.web.centre, Vec3(1.0f, 0.0f, 0.0f), Vec3(), Vec3(),
                                                  w.web.frame_threads, unused, k);
  ASSERT_GE(t, 0.0f);
  w.spider->plan_lay(ThreadRef{&w.web.radii, 0}, 0.0f, ThreadRef{&w.web.frame_threads, k}, t,
                     &w.web.radii, 1, 0.98f);
}

TEST(SpiderLaying, TheDraggedThreadHasOneLinkAndItsEndIsHeldAFifthOfABodyAboveTheSpider) {
  SpiderWeb w;
  w.add_radii_at({});
  w.spider->attach_body(w.web.frame_threads[0], 0.3f);
  plan_radius_to_the_right(w);
  int dragging = 0;
  for (int i = 0; i < 30000 && w.web.radii.size() < 3; ++i) {
    w.web.step(kDt);
    w.spider->step(kDt);
    const WebThread& lay = w.spider->lay_thread;
    ASSERT_LE(lay.links.size(), 1u);
    if (lay.links.empty()) continue;
    ++dragging;
    const Vec3 end = w.node(lay.nodes.back());
    ASSERT_LT(vec_distance(end, w.spider->position + w.spider->up * (kBody / 5.0f)), 1e-3f) << "step " << i;
    // Taut while short, the final slack once longer than two body sizes.
    const WebLink& link = w.web.links[static_cast<std::size_t>(lay.links[0])];
    const float c = std::max(vec_distance(w.node(lay.nodes.front()), end), kBody / 4.0f);
    if (c < kBody) {
      EXPECT_FLOAT_EQ(link.rest_length, c);
    }
    if (c >= 2.0f * kBody) {
      EXPECT_FLOAT_EQ(link.rest_length, c * 0.98f);
    }
  }
  EXPECT_GT(dragging, 100);
  EXPECT_EQ(w.web.radii.size(), 3u);
}

TEST(SpiderLaying, FinishingRemovesTheFreeEndAndEndsTheThreadOnItsTarget) {
  SpiderWeb w;
  w.add_radii_at({});
  w.spider->attach_body(w.web.radii[0], 0.2f);
  const std::size_t nodes_before = w.web.nodes.size();
  const std::size_t links_before = w.web.links.size();
  plan_radius_to_the_right(w);
  w.step_until([&] { return w.web.radii.size() == 3; }, 20000);
  ASSERT_EQ(w.web.radii.size(), 3u);
  const WebThread& radius = w.web.radii[1];
  // Starts at the hub (no new node there), ends on a new node of the frame.
  EXPECT_EQ(radius.nodes.front(), w.web.radii[0].nodes.front());
  const auto& frame_nodes = w.web.frame_threads[0].nodes;
  EXPECT_NE(std::find(frame_nodes.begin(), frame_nodes.end(), radius.nodes.back()), frame_nodes.end());
  EXPECT_EQ(w.web.nodes.size(), nodes_before + 1);
  EXPECT_EQ(w.web.links.size(), links_before + 2);  // the radius and the frame's split
  EXPECT_EQ(w.web.radius_next_side_node[1], radius.nodes.back());
  EXPECT_EQ(w.web.radius_prev_side_node[1], radius.nodes.back());
  for (const WebLink& l : w.web.links) {
    ASSERT_LT(static_cast<std::size_t>(l.a), w.web.nodes.size());
    ASSERT_LT(static_cast<std::size_t>(l.b), w.web.nodes.size());
  }
}

TEST(SpiderLaying, ANodeAddedWhileLayingKeepsItsIndexAndTheFreeEndIsNotReused) {
  SpiderWeb w;
  w.add_radii_at({});
  w.spider->attach_body(w.web.radii[0], 0.2f);
  plan_radius_to_the_right(w);
  w.step_until([&] { return !w.spider->lay_thread.links.empty(); }, 20000);
  ASSERT_FALSE(w.spider->lay_thread.links.empty());
  const std::int32_t free_end = w.spider->lay_thread.nodes.back();
  // Something else appends a node while the thread is dragged (a drop, say).
  const Vec3 where(1.0f, 2.0f, 3.0f);
  const std::int32_t other = w.web.add_node(where, 0.7f, 0);
  w.step_until([&] { return w.web.radii.size() == 3; }, 20000);
  ASSERT_EQ(w.web.radii.size(), 3u);
  ASSERT_GT(w.web.nodes.size(), static_cast<std::size_t>(other));
  EXPECT_EQ(w.node(other), where);
  EXPECT_FLOAT_EQ(w.web.nodes[static_cast<std::size_t>(other)].mass, 0.7f);
  // The free end is out of the thread and out of every link; it stays fixed.
  for (const std::int32_t n : w.web.radii[1].nodes) EXPECT_NE(n, free_end);
  for (const WebLink& l : w.web.links) {
    EXPECT_NE(l.a, free_end);
    EXPECT_NE(l.b, free_end);
  }
  EXPECT_NE(w.web.nodes[static_cast<std::size_t>(free_end)].fixed, 0);
}

TEST(SpiderLaying, FinishingWithNoThreadLaidRemovesNothing) {
  // A thread that could not be started leaves nothing to fix: the last node
  // of the web (here the body's) must stay.
  SpiderWeb w;
  w.add_radii_at({});
  w.spider->attach_body(w.web.radii[0], 0.2f);
  const std::size_t nodes = w.web.nodes.size();
  w.spider->lay_list = &w.web.radii;
  w.spider->lay_to_thread = ThreadRef{&w.web.frame_threads, 0};
  w.spider->push_task(FinishThread);
  w.spider->step(kDt);
  EXPECT_EQ(w.web.nodes.size(), nodes);
  EXPECT_EQ(w.web.radii.size(), 2u);
  EXPECT_EQ(w.spider->top_task(), Idle);
}

TEST(SpiderLaying, AThreadFromAMissingStartIsNotLaid) {
  SpiderWeb w;
  w.add_radii_at({});
  w.spider->attach_body(w.web.radii[0], 0.2f);
  const std::size_t nodes = w.web.nodes.size();
  w.spider->plan_lay(ThreadRef{&w.web.spiral_threads, 4}, 0.5f, ThreadRef{&w.web.frame_threads, 0}, 0.5f,
                     &w.web.radii, 1, 0.98f);
  for (int i = 0; i < 10; ++i) w.spider->step(kDt);
  EXPECT_EQ(w.web.nodes.size(), nodes);
  EXPECT_TRUE(w.spider->lay_thread.links.empty());
  for (const std::int32_t task : w.spider->task_stack) {
    EXPECT_NE(task, StartThread);
    EXPECT_NE(task, FinishThread);
  }
}

}  // namespace
}  // namespace mossvale
