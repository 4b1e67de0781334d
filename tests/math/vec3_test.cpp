/*
 * Checks Vec3 arithmetic, lengths and products, normalisation, interpolation and the two matrix
 * transforms, comparing exactly where the inputs give exact float results.
 */
#include "device/math/vec3.h"

#include <cmath>

#include <gtest/gtest.h>

#include "device/math/vec_transform.h"
#include "tests/math/math_test_support.h"

namespace mossvale {
namespace {

using test::expect_vec_near;

TEST(Vec3, DefaultIsZeroAndOperatorsAreComponentWise) {
  EXPECT_EQ(Vec3(), Vec3(0, 0, 0));
  const Vec3 a{1, 2, 3};
  const Vec3 b{4, -5, 6};
  EXPECT_EQ(a + b, Vec3(5, -3, 9));
  EXPECT_EQ(a - b, Vec3(-3, 7, -3));
  EXPECT_EQ(a * 2.0f, Vec3(2, 4, 6));
  EXPECT_EQ(2.0f * a, Vec3(2, 4, 6));
  EXPECT_EQ(-a, Vec3(-1, -2, -3));
  // Equality is exact per component, so a difference of 0.0001 makes the vectors unequal.
  EXPECT_NE(a, Vec3(1, 2, 3.0001f));
}

TEST(Vec3, DivisionMultipliesByOneReciprocal) {
  // 1/3 rounded once, then multiplied: differs from a true division for 1.0.
  const float inv = 1.0f / 3.0f;
  ASSERT_NE(7.0f / 3.0f, 7.0f * inv);  // the two ways round differently here
  const Vec3 v{1.0f, 7.0f, 10.0f};
  const Vec3 q = v / 3.0f;
  EXPECT_EQ(q.x, 1.0f * inv);
  EXPECT_EQ(q.y, 7.0f * inv);
  EXPECT_EQ(q.z, 10.0f * inv);
  Vec3 w = v;
  w /= 3.0f;
  EXPECT_EQ(w, q);
}

TEST(Vec3, LengthsDistancesAndProducts) {
  // (2, 3, 6) gives 4 + 9 + 36 = 49 and length 7; the distance test uses the same difference
  // (2,3,6).
  EXPECT_EQ(vec_length(Vec3(2, 3, 6)), 7.0f);
  EXPECT_EQ(vec_distance(Vec3(1, 1, 1), Vec3(3, 4, 7)), 7.0f);
  // 4 - 10 + 18 = 12.
  EXPECT_EQ(vec_dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0f);
  EXPECT_EQ(vec_cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
  EXPECT_EQ(vec_cross(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(-3, 6, -3));
  // The vec2 forms ignore z: 3 + 8 = 11 and sqrt(9 + 16) = 5.
  EXPECT_EQ(vec2_dot(Vec3(1, 2, 100), Vec3(3, 4, 100)), 11.0f);
  EXPECT_EQ(vec2_length(Vec3(3, 4, 100)), 5.0f);
}

TEST(Vec3, NormalizeGivesUnitLengthAndZeroStaysZero) {
  expect_vec_near(vec_normalized(Vec3(0, 3, 4)), Vec3(0, 0.6f, 0.8f));
  EXPECT_NEAR(vec_length(vec_normalized(Vec3(-7, 0.5f, 12))), 1.0f, 1e-6f);
  const Vec3 zero = vec_normalized(Vec3(0, 0, 0));
  EXPECT_EQ(zero, Vec3(0, 0, 0));  // never NaN
}

TEST(Vec3, Lerp) {
  // A quarter of the way: 0 + 0.25 * 4 = 1, 10 + 0.25 * 10 = 12.5 and -2 + 0.25 * 4 = -1.
  EXPECT_EQ(vec3_lerp(Vec3(0, 10, -2), Vec3(4, 20, 2), 0.25f), Vec3(1, 12.5f, -1));
}

TEST(VecTransform, CoordDividesByWAndNormalIgnoresTranslation) {
  Matrix4 m;  // translation (1, 2, 3), and w = 1 + x (column 3 of row 0 is 1)
  m(3, 0) = 1;
  m(3, 1) = 2;
  m(3, 2) = 3;
  m(0, 3) = 1;
  // (3, 4, 5) -> (4, 6, 8) with w = 4
  EXPECT_EQ(vec3_transform_coord(Vec3(3, 4, 5), m), Vec3(1, 1.5f, 2));
  // The normal transform uses only the upper 3x3 block, here the identity, so neither the
  // translation nor the w column changes it.
  EXPECT_EQ(vec3_transform_normal(Vec3(3, 4, 5), m), Vec3(3, 4, 5));
}

}  // namespace
}  // namespace mossvale
