/*
 * Checks Camera's default state and the matrices it derives. A default camera has an identity view
 * looking down +z, set_projection builds its projection with the left-handed perspective builder,
 * and set_view fills direction, side and an inverse view rotation with no translation.
 */
#include "device/math/camera.h"

#include <gtest/gtest.h>

#include "device/math/elementary.h"
#include "device/math/matrix_builders.h"
#include "tests/math/math_test_support.h"

namespace mossvale {
namespace {

using test::expect_matrix_near;
using test::expect_vec_near;

TEST(Camera, FreshCameraLooksDownZWithIdentityView) {
  const Camera camera;
  EXPECT_EQ(camera.view_matrix(), matrix_identity());
  EXPECT_EQ(camera.direction, Vec3(0, 0, 1));
  EXPECT_EQ(camera.side, Vec3(-1, 0, 0));
  EXPECT_EQ(camera.inverse_view_rotation, matrix_identity());
}

TEST(Camera, ConstructedProjection) {
  const Camera camera;
  const Matrix4& p = camera.projection;
  // The default fov is pi/4, so both axes scale by 1/tan(pi/8) ≈ 2.4142; equal x and y scales mean
  // an aspect of 1.
  EXPECT_FLOAT_EQ(p(0, 0), 2.4142137f);
  EXPECT_FLOAT_EQ(p(1, 1), 2.4142137f);
  // The values fit near 1 and far 1000: far/(far-near) = 1000/999 and -near*far/(far-near) =
  // -1000/999.
  EXPECT_FLOAT_EQ(p(2, 2), 1000.0f / 999.0f);
  EXPECT_FLOAT_EQ(p(3, 2), -1000.0f / 999.0f);
  EXPECT_EQ(p(2, 3), 1.0f);
  EXPECT_EQ(p(3, 3), 0.0f);
  EXPECT_EQ(camera.fov, 0.7853982f);
  EXPECT_EQ(camera.far, 1000.0f);
}

TEST(Camera, ProjectionUsesAspect) {
  Camera camera;
  camera.set_projection(kHalfPi, 2.0f, 1.0f, 3.0f);
  expect_matrix_near(camera.projection, matrix_perspective_fov_lh(kHalfPi, 2.0f, 1.0f, 3.0f));
}

TEST(Camera, InverseViewRotationHasNoTranslation) {
  Camera camera;
  camera.set_view(Vec3(5, 0, 0), Vec3(5, 0, 1), Vec3(0, 1, 0));
  expect_matrix_near(camera.inverse_view_rotation, matrix_identity());
  // Looking straight down +z from x = 5, the view's translation row holds -5 in x.
  EXPECT_EQ(camera.view(3, 0), -5.0f);
  // A turned camera: camera-space +z maps back to the world direction.
  camera.set_view(Vec3(3, 4, 0), Vec3(0, 4, 0), Vec3(0, 1, 0));
  expect_vec_near(camera.direction, Vec3(-1, 0, 0));
  expect_vec_near(camera.side, Vec3(0, 0, -1));
  const Matrix4& r = camera.inverse_view_rotation;
  EXPECT_EQ(r(3, 0), 0.0f);
  EXPECT_EQ(r(3, 1), 0.0f);
  EXPECT_EQ(r(3, 2), 0.0f);
  expect_vec_near(Vec3(r(2, 0), r(2, 1), r(2, 2)), Vec3(-1, 0, 0));
}

}  // namespace
}  // namespace mossvale
