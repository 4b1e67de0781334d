/*
 * Holds the viewer's pose and perspective; set_view recomputes the derived direction, side, view
 * and inverse rotation, and set_projection rebuilds the projection.
 */
#include "device/math/camera.h"

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"

namespace mossvale {

Camera::Camera() {
  set_view({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  set_projection(kQuarterPi, 1.0f, 1.0f, 1000.0f);
}

void Camera::set_view(const Vec3& eye_, const Vec3& look_at_, const Vec3& up_) {
  eye = eye_;
  look_at = look_at_;
  up = up_;
  direction = vec_normalized(look_at - eye);
  side = vec_cross(direction, up);
  view = matrix_look_at_lh(eye, look_at, up);
  inverse_view_rotation = matrix_inverse(view);
  // Zeroing the translation row leaves only the rotation, so the matrix turns directions without
  // moving them.
  inverse_view_rotation[12] = 0.0f;
  inverse_view_rotation[13] = 0.0f;
  inverse_view_rotation[14] = 0.0f;
}

void Camera::set_projection(float fov_, float aspect_, float near_, float far_) {
  fov = fov_;
  aspect = aspect_;
  near = near_;
  far = far_;
  const float half = fov * 0.5f;
  // c is the cotangent of half the field of view; a quarter-pi fov gives half = pi/8 and c of
  // about 2.414.
  const float c = float_cos(half) / float_sin(half);
  for (float& e : projection.m) e = 0.0f;
  projection(0, 0) = c / aspect;
  projection(1, 1) = c;
  projection(2, 2) = far / (far - near);
  projection(2, 3) = 1.0f;
  projection(3, 2) = -near * far / (far - near);
}

}  // namespace mossvale
