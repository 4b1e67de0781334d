/*
 * Checks quaternion construction, conversion to and from matrices, multiplication order, inverse,
 * normalisation and slerp, mostly against the matrix builders. expect_same_rotation is used
 * wherever q and -q are both valid answers.
 */
#include "device/math/quaternion.h"

#include <cmath>

#include <gtest/gtest.h>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "tests/math/math_test_support.h"

namespace mossvale {
namespace {

using test::expect_matrix_near;
using test::expect_same_rotation;

TEST(Quaternion, RotationAxisIsHalfAngleSineAndCosine) {
  // The axis (0,0,5) is normalised and the angle halved, so a quarter turn gives sin and cos of 45
  // degrees, sqrt(0.5) each.
  const Quaternion q = quaternion_rotation_axis(Vec3(0, 0, 5), kHalfPi);
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(q.x, 0.0f, 1e-7f);
  EXPECT_NEAR(q.y, 0.0f, 1e-7f);
  EXPECT_NEAR(q.z, h, 1e-6f);
  EXPECT_NEAR(q.w, h, 1e-6f);
  EXPECT_EQ(Quaternion(), quaternion_identity());
  EXPECT_EQ(quaternion_identity(), Quaternion(0, 0, 0, 1));
}

// One case for each way the extraction can go: through the trace, or through
// the largest of the three diagonal entries when the trace is not positive.
TEST(Quaternion, FromMatrixCoversTraceAndEachDiagonalBranch) {
  // Half of the 2.5 turn angle, as the quaternion stores it.
  const float s = float_sin(1.25f), c = float_cos(1.25f);
  const struct {
    const char* name;
    Vec3 axis;
    float angle;
    Quaternion expected;
  } cases[] = {
      {"trace", {0, 0, 1}, kHalfPi, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}},
      {"x largest", {1, 0, 0}, 2.5f, {s, 0, 0, c}},
      {"y largest", {0, 1, 0}, 2.5f, {0, s, 0, c}},
      {"z largest", {0, 0, 1}, 2.5f, {0, 0, s, c}},
      {"half turn about x", {1, 0, 0}, kPi, {1, 0, 0, 0}},
      {"general", {0.48f, 0.6f, 0.64f}, 2.9f,
       {0.48f * float_sin(1.45f), 0.6f * float_sin(1.45f), 0.64f * float_sin(1.45f),
        float_cos(1.45f)}},
  };
  // The half turn about x has diagonal 1, -1, -1, a negative sum, so only the x entry can lead.
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const Matrix4 m = matrix_rotation_axis(t.axis, t.angle);
    const Quaternion q = quaternion_from_matrix(m);
    expect_same_rotation(q, t.expected);
    // Rebuilding the matrix checks the result whichever sign was chosen.
    expect_matrix_near(matrix_rotation_quaternion(q), m);
  }
}

TEST(Quaternion, FromMatrixIgnoresTranslation) {
  const Matrix4 m = matrix_rotation_y(0.4f) * matrix_translation(5, 6, 7);
  expect_same_rotation(quaternion_from_matrix(m), quaternion_rotation_axis(Vec3(0, 1, 0), 0.4f));
}

TEST(Quaternion, MultiplyIsFirstThenSecond) {
  const Quaternion q1 = quaternion_rotation_axis(Vec3(1, 0, 0), kHalfPi);
  const Quaternion q2 = quaternion_rotation_axis(Vec3(0, 1, 0), kHalfPi);
  // q1 times q2 matches the row-vector product rot_x * rot_y, so q1's turn is applied first.
  expect_matrix_near(matrix_rotation_quaternion(quaternion_multiply(q1, q2)),
                     matrix_rotation_x(kHalfPi) * matrix_rotation_y(kHalfPi));
}

TEST(Quaternion, InverseUndoesAndZeroStaysFinite) {
  const Quaternion q{0.2f, -0.4f, 0.1f, 0.8f};  // not of unit length
  // q is not of unit length, so the conjugate alone would not undo it; the product must still come
  // out as the identity.
  const Quaternion p = quaternion_multiply(q, quaternion_inverse(q));
  expect_same_rotation(p, quaternion_identity());
  // A zero quaternion has no inverse, and the result is zero, with no NaN.
  EXPECT_EQ(quaternion_inverse(Quaternion(0, 0, 0, 0)), Quaternion(0, 0, 0, 0));
  EXPECT_EQ(quaternion_conjugate(q), Quaternion(-0.2f, 0.4f, -0.1f, 0.8f));
}

TEST(Quaternion, Normalize) {
  const Quaternion q = quaternion_normalize(Quaternion(0, 3, 0, 4));
  EXPECT_NEAR(q.y, 0.6f, 1e-7f);
  EXPECT_NEAR(q.w, 0.8f, 1e-7f);
  EXPECT_EQ(quaternion_normalize(Quaternion(0, 0, 0, 0)), Quaternion(0, 0, 0, 0));
}

TEST(Quaternion, SlerpFollowsTheShorterArc) {
  const Quaternion a = quaternion_identity();
  const Quaternion b = quaternion_rotation_axis(Vec3(0, 0, 1), kHalfPi);
  // A 45-degree turn about z has z = sin(pi/8) and w = cos(pi/8).
  const Quaternion eighth{0, 0, float_sin(kPi / 8), float_cos(kPi / 8)};  // 45 degrees
  expect_same_rotation(quaternion_slerp(a, b, 0.5f), eighth);
  expect_same_rotation(quaternion_slerp(a, b, 0.0f), a);
  expect_same_rotation(quaternion_slerp(a, b, 1.0f), b);
  // -b is the same rotation as b: the path must still be the 90-degree one.
  const Quaternion minus_b{-b.x, -b.y, -b.z, -b.w};
  const Quaternion mid = quaternion_slerp(a, minus_b, 0.5f);
  expect_same_rotation(mid, eighth);
  EXPECT_NEAR(quaternion_length(mid), 1.0f, 1e-6f);
}

TEST(Quaternion, SlerpOfNearlyEqualInputsIsFinite) {
  const Quaternion a = quaternion_rotation_axis(Vec3(0, 1, 0), 0.3f);
  // Angles 0.0001 apart leave only a tiny arc between the inputs. The blend must stay finite and
  // land on the midpoint angle 0.30005, and slerp of a with itself must give a.
  const Quaternion b = quaternion_rotation_axis(Vec3(0, 1, 0), 0.3001f);
  const Quaternion r = quaternion_slerp(a, b, 0.5f);
  EXPECT_TRUE(std::isfinite(r.w));
  expect_same_rotation(r, quaternion_rotation_axis(Vec3(0, 1, 0), 0.30005f));
  expect_same_rotation(quaternion_slerp(a, a, 0.7f), a);
}

}  // namespace
}  // namespace mossvale
