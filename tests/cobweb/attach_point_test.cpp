// Scoring attach points on threads.
#include <gtest/gtest.h>

#include "cobweb/cobweb.h"
#include "tests/cobweb/web_fixtures.h"

namespace mossvale {
namespace {

using testing::make_thread;

const Vec3 kNoSide(0, 0, 0);

TEST(FindAttachPoint, PrefersTheNearPointInTheWantedDirection) {
  Cobweb web;
  // Every sample has y = 0: the height term is normalised to 0, not divided by zero.
  const WebThread t = make_thread(web, {Vec3(-10, 0, 10), Vec3(10, 0, 10)});
  Vec3 p(99, 99, 99);
  const float f = web.find_attach_point(Vec3(0, 0, 0), Vec3(0, 0, 1), kNoSide, kNoSide, t, p);
  EXPECT_NEAR(f, 0.5f, 1e-5f);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(p.z, 10.0f);
}

TEST(FindAttachPoint, EqualSamplesScoreZeroAndTheFirstWins) {
  Cobweb web;
  // All samples lie at one point: equal angle, distance and height everywhere.
  const WebThread t = make_thread(web, {Vec3(3, 1, 4), Vec3(3, 1, 4), Vec3(3, 1, 4)});
  Vec3 p;
  EXPECT_EQ(web.find_attach_point(Vec3(0, 0, 0), Vec3(1, 0, 0), kNoSide, kNoSide, t, p), 0.0f);
  EXPECT_EQ(p, Vec3(3, 1, 4));
}

TEST(FindAttachPoint, KeepsOnlySamplesOnTheSameSideOfTheSectorAsTheWantedDirection) {
  struct Case {
    Vec3 wanted;
    float expected;
  };
  // Sides span the upper quarter; the thread lies below the origin.
  const Case cases[] = {{Vec3(0, 0, 1), -1.0f}, {Vec3(0, 0, -1), 0.5f}};
  for (const Case& c : cases) {
    Cobweb web;
    const WebThread t = make_thread(web, {Vec3(-10, 0, -10), Vec3(10, 0, -10)});
    Vec3 p;
    EXPECT_NEAR(web.find_attach_point(Vec3(0, 0, 0), c.wanted, Vec3(1, 0, 1), Vec3(-1, 0, 1), t, p),
                c.expected, 1e-5f);
  }
}

TEST(FindAttachPointInList, ChoosesTheThreadWhosePointLiesClosestToTheWantedDirection) {
  Cobweb web;
  WebThreadList list;
  list.push_back(WebThread{});  // no links: no point
  list.push_back(make_thread(web, {Vec3(-10, 0, 10), Vec3(10, 0, 10)}));
  list.push_back(make_thread(web, {Vec3(10, 0, -10), Vec3(10, 0, 10)}));
  struct Case {
    Vec3 wanted;
    std::int32_t index;
    Vec3 point;
  };
  const Case cases[] = {{Vec3(0, 0, 1), 1, Vec3(0, 0, 10)}, {Vec3(1, 0, 0), 2, Vec3(10, 0, 0)}};
  for (const Case& c : cases) {
    Vec3 p;
    std::int32_t index = 99;
    const float f = web.find_attach_point_in_list(Vec3(0, 0, 0), c.wanted, kNoSide, kNoSide, list, p, index);
    EXPECT_NEAR(f, 0.5f, 1e-5f);
    EXPECT_EQ(index, c.index);
    EXPECT_NEAR(vec_distance(p, c.point), 0.0f, 1e-3f);
  }
  Vec3 p;
  std::int32_t index = 99;
  EXPECT_EQ(web.find_attach_point_in_list(Vec3(), Vec3(0, 0, 1), kNoSide, kNoSide, WebThreadList{}, p, index), -1.0f);
  EXPECT_EQ(index, -1);
}

}  // namespace
}  // namespace mossvale
