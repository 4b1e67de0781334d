/*
 * Checks Matrix4 storage and arithmetic and the matrix builders. The tests fix the conventions the
 * math relies on: row-major storage, row vectors so a product applies its left factor first, and
 * translation in row 3. They also cover the left- and right-handed view and projection builders
 * and the inverse's behaviour on singular input.
 */
#include <gtest/gtest.h>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/matrix4.h"
#include "device/math/matrix_builders.h"
#include "device/math/vec_transform.h"
#include "tests/math/math_test_support.h"

namespace mossvale {
namespace {

using test::expect_matrix_near;
using test::expect_vec_near;
using test::matrix_from_rows;

TEST(Matrix4, DefaultIsIdentityAndElementsAreRowMajor) {
  Matrix4 m;
  EXPECT_EQ(m, matrix_identity());
  m(3, 1) = 7.0f;
  // Element (3, 1) is index 3 * 4 + 1 = 13 of the flat array.
  EXPECT_EQ(m.m[13], 7.0f);
}

TEST(Matrix4, ProductComposesLeftToRight) {
  // First scale by 2, then move by (1, 0, 0): (1, 1, 1) -> (3, 2, 2).
  const Matrix4 m = matrix_scaling(2, 2, 2) * matrix_translation(1, 0, 0);
  EXPECT_EQ(vec3_transform_coord(Vec3(1, 1, 1), m), Vec3(3, 2, 2));
  // The other order moves first: (1, 1, 1) -> (4, 2, 2).
  const Matrix4 n = matrix_translation(1, 0, 0) * matrix_scaling(2, 2, 2);
  EXPECT_EQ(vec3_transform_coord(Vec3(1, 1, 1), n), Vec3(4, 2, 2));
}

TEST(Matrix4, TransposeAndDeterminant) {
  // The matrix is upper triangular, so its determinant is the product of the diagonal, 1 * 1 * 1 *
  // 2 = 2; the transpose moves (0, 3) = 4 to (3, 0).
  const Matrix4 m = matrix_from_rows({1, 2, 3, 4, 0, 1, 5, 6, 0, 0, 1, 7, 0, 0, 0, 2});
  EXPECT_EQ(matrix_transpose(m)(0, 3), 0.0f);
  EXPECT_EQ(matrix_transpose(m)(3, 0), 4.0f);
  EXPECT_EQ(matrix_determinant(m), 2.0f);
}

TEST(Matrix4, InverseOfScaleThenTranslate) {
  const Matrix4 m = matrix_scaling(2, 4, 8) * matrix_translation(1, 2, 3);
  Matrix4 inv;
  float det = 0.0f;
  ASSERT_TRUE(matrix_inverse(m, inv, &det));
  // The scale's determinant is 2 * 4 * 8 = 64. The inverse scales by the reciprocals and moves by
  // -(1/2, 2/4, 3/8).
  EXPECT_EQ(det, 64.0f);
  expect_matrix_near(inv, matrix_from_rows({0.5f, 0, 0, 0,     //
                                            0, 0.25f, 0, 0,    //
                                            0, 0, 0.125f, 0,   //
                                            -0.5f, -0.5f, -0.375f, 1}));
}

TEST(Matrix4, InverseOfGeneralMatrixMultipliesToIdentity) {
  const Matrix4 m = matrix_from_rows({2, -1, 0, 0.5f,  //
                                      1, 3, -2, 0,     //
                                      0, 1, 4, 1,      //
                                      5, -2, 1, 3});
  Matrix4 inv;
  ASSERT_TRUE(matrix_inverse(m, inv));
  // Both orders must give the identity, and the two determinants must be reciprocal.
  expect_matrix_near(m * inv, matrix_identity(), 1e-5f);
  expect_matrix_near(inv * m, matrix_identity(), 1e-5f);
  EXPECT_NEAR(matrix_determinant(m) * matrix_determinant(inv), 1.0f, 1e-5f);
}

TEST(Matrix4, SingularInverseFailsAndLeavesOutputAlone) {
  const Matrix4 singular = matrix_scaling(1, 0, 1);
  Matrix4 out = matrix_translation(9, 9, 9);
  float det = 42.0f;
  // Scaling y by 0 gives a zero determinant; on failure neither the output matrix nor the
  // determinant is written.
  EXPECT_FALSE(matrix_inverse(singular, out, &det));
  EXPECT_EQ(out, matrix_translation(9, 9, 9));
  EXPECT_EQ(det, 42.0f);
  // The value-returning form gives the identity rather than garbage.
  EXPECT_EQ(matrix_inverse(singular), matrix_identity());
}

TEST(MatrixBuilders, AxisRotationsTurnTheSameWay) {
  const float a = kHalfPi;
  // x -> y under rotation about z, y -> z about x, z -> x about y.
  expect_vec_near(vec3_transform_coord(Vec3(1, 0, 0), matrix_rotation_z(a)), Vec3(0, 1, 0));
  expect_vec_near(vec3_transform_coord(Vec3(0, 1, 0), matrix_rotation_x(a)), Vec3(0, 0, 1));
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 1), matrix_rotation_y(a)), Vec3(1, 0, 0));
}

TEST(MatrixBuilders, RotationAxisNormalisesTheAxis) {
  const struct {
    Vec3 axis;
    float angle;
    Matrix4 expected;
  } cases[] = {
      {{0, 0, 2}, kHalfPi, matrix_rotation_z(kHalfPi)},
      {{-3, 0, 0}, 0.7f, matrix_rotation_x(-0.7f)},
      {{0, 0.5f, 0}, 1.1f, matrix_rotation_y(1.1f)},
      // 120 degrees about the diagonal cycles the axes x -> y -> z -> x.
      {{1, 1, 1}, 2.0943952f, matrix_from_rows({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
  };
  // A negative axis reverses the turn, so -3 along x by 0.7 equals rotating about x by -0.7; the
  // axis lengths 2, 3 and 0.5 have no effect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    expect_matrix_near(matrix_rotation_axis(c.axis, c.angle), c.expected);
  }
}

TEST(MatrixBuilders, YawPitchRollAppliesRollThenPitchThenYaw) {
  // Pitch first turns +z to -y, then the yaw about y leaves it there; the
  // opposite order would give +x.
  const Matrix4 m = matrix_rotation_yaw_pitch_roll(kHalfPi, kHalfPi, 0.0f);
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 1), m), Vec3(0, -1, 0));
}

TEST(MatrixBuilders, LookAtLeftAndRightHanded) {
  // Eye on +x looking at the origin, y up.
  const Vec3 eye{3, 0, 0}, at{0, 0, 0}, up{0, 1, 0};
  // From (3,0,0) looking at the origin, view +z is world -x, and the translation row holds 3 in z,
  // the distance to the target.
  expect_matrix_near(matrix_look_at_lh(eye, at, up), matrix_from_rows({0, 0, -1, 0,  //
                                                                      0, 1, 0, 0,   //
                                                                      1, 0, 0, 0,   //
                                                                      0, 0, 3, 1}));
  // The right-handed form negates the view x and z axes, so the target lies at z = -3.
  expect_matrix_near(matrix_look_at_rh(eye, at, up), matrix_from_rows({0, 0, 1, 0,   //
                                                                      0, 1, 0, 0,   //
                                                                      -1, 0, 0, 0,  //
                                                                      0, 0, -3, 1}));
  // The looked-at point is straight ahead: +z in a left-handed view.
  expect_vec_near(vec3_transform_coord(at, matrix_look_at_lh(eye, at, up)), Vec3(0, 0, 3));
}

TEST(MatrixBuilders, PerspectiveFovRightHandedMapsNearAndFarToZeroAndOne) {
  const Matrix4 m = matrix_perspective_fov_rh(kHalfPi, 2.0f, 1.0f, 3.0f);
  // Worked values: the y scale is 1/tan(pi/4) = 1 and the x scale is 1/2 for aspect 2. Entry (2,2)
  // is far/(near-far) = 3/(1-3) = -1.5, and (3,2) is near*far/(near-far) = -1.5. The -1 in (2,3)
  // makes w = -z.
  expect_matrix_near(m, matrix_from_rows({0.5f, 0, 0, 0,   //
                                          0, 1, 0, 0,      //
                                          0, 0, -1.5f, -1,  //
                                          0, 0, -1.5f, 0}));
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, -1), m), Vec3(0, 0, 0));
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, -3), m), Vec3(0, 0, 1));
  // w = 2 divides everything.
  expect_vec_near(vec3_transform_coord(Vec3(2, 1, -2), m), Vec3(0.5f, 0.5f, 0.75f));
}

TEST(MatrixBuilders, PerspectiveFovRightHandedOfTheScene) {
  // The scene's projection: 45 degrees, 4:3, near 20, far 600.
  const Matrix4 m = matrix_perspective_fov_rh(0.7853982f, 1.3333334f, 20.0f, 600.0f);
  // The x scale is 1/tan(22.5 degrees) / 1.3333 ≈ 2.4142 / 1.3333 ≈ 1.8107. The z column uses
  // 600/(20-600) ≈ -1.0345 and 20*600/(20-600) ≈ -20.690.
  EXPECT_FLOAT_EQ(m(0, 0), 1.8106601f);
  EXPECT_FLOAT_EQ(m(1, 1), 2.4142137f);
  EXPECT_FLOAT_EQ(m(2, 2), -1.0344827f);
  EXPECT_EQ(m(2, 3), -1.0f);
  EXPECT_FLOAT_EQ(m(3, 2), -20.689655f);
  EXPECT_EQ(m(3, 3), 0.0f);
}

TEST(MatrixBuilders, PerspectiveFovLeftHandedAndOrtho) {
  const Matrix4 lh = matrix_perspective_fov_lh(kHalfPi, 2.0f, 1.0f, 3.0f);
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 1), lh), Vec3(0, 0, 0));
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 3), lh), Vec3(0, 0, 1));
  const Matrix4 olh = matrix_ortho_lh(4, 2, 1, 3);
  // An ortho box 4 wide, 2 high and spanning depths 1 to 3 maps its corner (2,1,3) to (1,1,1).
  expect_vec_near(vec3_transform_coord(Vec3(2, 1, 3), olh), Vec3(1, 1, 1));
  const Matrix4 orh = matrix_ortho_rh(4, 2, 1, 3);
  expect_vec_near(vec3_transform_coord(Vec3(-2, -1, -3), orh), Vec3(-1, -1, 1));
  // Left 0, right 640, bottom 480 and top 0 map pixel coordinates with y down, so the top-left
  // corner goes to (-1,1).
  const Matrix4 off = matrix_ortho_off_center_lh(0, 640, 480, 0, 0, 1);
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 0), off), Vec3(-1, 1, 0));
  expect_vec_near(vec3_transform_coord(Vec3(640, 480, 1), off), Vec3(1, -1, 1));
}

TEST(MatrixBuilders, TransformationRotatesAboutCentre) {
  const Quaternion q = quaternion_rotation_axis(Vec3(0, 1, 0), kHalfPi);
  const Matrix4 m = matrix_rotation_about_center(Vec3(0, 0, 200), q);
  // One unit along +z from the centre turns onto +x about the centre, which itself stays put. The
  // looser tolerance covers rounding at distance 200.
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 201), m), Vec3(1, 0, 200), 1e-4f);
  expect_vec_near(vec3_transform_coord(Vec3(0, 0, 200), m), Vec3(0, 0, 200), 1e-4f);
}

TEST(MatrixBuilders, TransformationScalesAlongRotatedAxesAboutCentreThenMoves) {
  // The scaling rotation turns x onto y, so a scaling of x by 2 stretches along y.
  const Vec3 centre{1, 1, 1};
  const Quaternion along_y = quaternion_rotation_axis(Vec3(0, 0, 1), kHalfPi);
  const Vec3 scaling{2, 1, 1};
  const Vec3 move{0, 0, 10};
  const Matrix4 m = matrix_transformation(&centre, &along_y, &scaling, nullptr, nullptr, &move);
  // (1,2,1) is one unit along y from the centre, the direction the scaling rotation lines up with
  // the scaled axis. It is stretched to 2 units, then moved by 10 in z.
  expect_vec_near(vec3_transform_coord(Vec3(1, 2, 1), m), Vec3(1, 3, 11));
  expect_vec_near(vec3_transform_coord(Vec3(2, 1, 1), m), Vec3(2, 1, 11));
  expect_vec_near(vec3_transform_coord(centre, m), Vec3(1, 1, 11));
  // Nothing given: the identity.
  EXPECT_EQ(matrix_transformation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            matrix_identity());
}

TEST(MatrixBuilders, QuaternionMatrixMatchesAxisMatrix) {
  const Vec3 axis{0.3f, -1.0f, 2.0f};
  // The axis is not of unit length, so the quaternion path must treat its length as the matrix
  // path does.
  expect_matrix_near(matrix_rotation_quaternion(quaternion_rotation_axis(axis, 0.9f)),
                     matrix_rotation_axis(axis, 0.9f));
}

}  // namespace
}  // namespace mossvale
