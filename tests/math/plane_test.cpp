/*
 * Checks Plane construction, evaluation and line intersection. plane_from_points gives a unit
 * normal whose direction follows the winding, plane_dot_coord and plane_dot_normal evaluate a
 * point with and without d, and plane_intersect_line treats its points as an unbounded line and
 * leaves the output alone on failure.
 */
#include "device/math/plane.h"

#include <gtest/gtest.h>

#include "tests/math/math_test_support.h"

namespace mossvale {
namespace {

using test::expect_vec_near;

TEST(Plane, FromPointsHasUnitNormalAndOffset) {
  const Plane p = plane_from_points(Vec3(0, 0, 2), Vec3(1, 0, 2), Vec3(0, 1, 2));
  EXPECT_EQ(p.a, 0.0f);
  EXPECT_EQ(p.b, 0.0f);
  EXPECT_EQ(p.c, 1.0f);
  EXPECT_EQ(p.d, -2.0f);
  // For the plane z = 2, the point (5,5,7) evaluates to 7 - 2 = 5 with the offset and to 7 from
  // the normal alone.
  EXPECT_EQ(plane_dot_coord(p, Vec3(5, 5, 7)), 5.0f);
  EXPECT_EQ(plane_dot_normal(p, Vec3(5, 5, 7)), 7.0f);
  // Opposite winding flips the normal.
  const Plane q = plane_from_points(Vec3(0, 0, 2), Vec3(0, 1, 2), Vec3(1, 0, 2));
  EXPECT_EQ(q.c, -1.0f);
  EXPECT_EQ(q.d, 2.0f);
}

TEST(Plane, IntersectLineMeetsThePlaneAnywhereOnTheLine) {
  const Plane p = plane_from_points(Vec3(0, 0, 2), Vec3(1, 0, 2), Vec3(0, 1, 2));
  const struct {
    Vec3 p1, p2, expected;
  } cases[] = {
      {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}},     // beyond the second point
      {{1, 1, 5}, {1, 1, 4}, {1, 1, 2}},     // from the other side
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},     // slanted
      {{3, 0, 2}, {3, 0, 9}, {3, 0, 2}},     // starting on the plane
  };
  // From (0,0,0) towards (1,1,1), the line reaches z = 2 at twice the given step, beyond both
  // points.
  for (const auto& c : cases) {
    Vec3 out;
    ASSERT_TRUE(plane_intersect_line(p, c.p1, c.p2, out));
    expect_vec_near(out, c.expected);
  }
}

TEST(Plane, ParallelOrDegenerateLineHasNoIntersection) {
  const Plane p = plane_from_points(Vec3(0, 0, 2), Vec3(1, 0, 2), Vec3(0, 1, 2));
  Vec3 out{7, 7, 7};
  EXPECT_FALSE(plane_intersect_line(p, Vec3(0, 0, 0), Vec3(1, 0, 0), out));
  EXPECT_FALSE(plane_intersect_line(p, Vec3(1, 1, 1), Vec3(1, 1, 1), out));
  EXPECT_EQ(out, Vec3(7, 7, 7));
  // Collinear points make no plane.
  const Plane none = plane_from_points(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2));
  EXPECT_FALSE(plane_intersect_line(none, Vec3(0, 0, 0), Vec3(0, 0, 1), out));
}

TEST(Plane, Normalize) {
  const Plane p = plane_normalize(Plane{0, 3, 4, 10});
  // The normal (0,3,4) has length 5, so every coefficient, including d = 10, is divided by 5.
  EXPECT_NEAR(p.b, 0.6f, 1e-7f);
  EXPECT_NEAR(p.c, 0.8f, 1e-7f);
  EXPECT_NEAR(p.d, 2.0f, 1e-6f);
}

}  // namespace
}  // namespace mossvale
