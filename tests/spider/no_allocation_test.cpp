// Walking and planning steps allocate nothing once the spider's scratch
// lists have grown; only starting a new walk does (its path).
#include <gtest/gtest.h>

#include "tests/support/counting_new.h"

#include "tests/spider/spider_fixture.h"

namespace mossvale {
namespace {

using testing::kDt;
using testing::SpiderWeb;

long allocations_during(const std::function<void()>& work) {
  g_allocations = 0;
  g_counting = true;
  work();
  g_counting = false;
  return g_allocations.load();
}

TEST(SpiderAllocation, WalkingStepsAllocateNothing) {
  SpiderWeb w;
  w.add_radii_at({-30.0f, 30.0f, 150.0f, 210.0f});
  webdemo::lay_spiral(w.web, 3);
  w.spider->attach_body(w.web.radii[0], 0.9f);
  w.spider->walk_to(ThreadRef{&w.web.radii, 3}, 0.9f);
  ASSERT_EQ(w.spider->top_task(), Walk);
  const long n = allocations_during([&] {
    for (int i = 0; i < 600 && w.spider->top_task() == Walk; ++i) {
      w.web.step(kDt);
      w.spider->step(kDt);
    }
  });
  EXPECT_EQ(n, 0);
}

TEST(SpiderAllocation, APlanThatFindsNoGapAllocatesNothing) {
  SpiderWeb w;
  w.add_radii_at({-45.0f, 0.0f, 45.0f, 135.0f, 180.0f, 225.0f});
  w.spider->attach_body(w.web.radii[0], 0.5f);
  std::fill(w.web.sector_anchored.begin(), w.web.sector_anchored.end(), 1);
  w.spider->timer = 1e9f;
  w.spider->push_task(PlanRadius);
  w.spider->step(kDt);  // the scratch lists grow here
  ASSERT_EQ(w.spider->top_task(), PlanRadius);
  const long n = allocations_during([&] { w.spider->step(kDt); });
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace mossvale
