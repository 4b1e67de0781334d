#pragma once
// The viewer: eye, look-at point and up direction, with the view matrix the
// renderer sets each frame and an own perspective projection.
//
// Construction: set_view((0,0,0), (0,0,1), (0,1,0)) then
// set_projection(kQuarterPi, 1.0, 1.0, 1000.0); every matrix is the identity
// before that, so a fresh camera's view is the identity.
//
// set_view(eye, look_at, up) stores the three vectors, then
//   direction = normalise(look_at - eye)
//   side      = cross(direction, up)             (not normalised)
//   view      = matrix_look_at_lh(eye, look_at, up)
//   inverse_view_rotation = inverse of view with elements 12, 13, 14 set to 0
//                (turns camera-space directions into world directions)
// set_projection(fov, aspect, near, far) stores the four values and builds the
//   left-handed perspective: all zero except (0,0) = c/aspect, (1,1) = c,
//   (2,2) = far/(far-near), (2,3) = 1, (3,2) = -near*far/(far-near) with
//   c = cos(fov/2)/sin(fov/2).
// The projection is the camera's own; the scene driver sets the device's
// projection itself.
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

class Camera {
 public:
  Camera();

  void set_view(const Vec3& eye, const Vec3& look_at, const Vec3& up);
  void set_projection(float fov, float aspect, float near, float far);
  Matrix4 view_matrix() const { return view; }

  Vec3 eye;
  Vec3 look_at;
  Vec3 up;
  Vec3 direction;
  Vec3 side;
  Matrix4 view;
  Matrix4 inverse_view_rotation;
  float fov = 0.0f;
  float aspect = 0.0f;
  float near = 0.0f;
  float far = 0.0f;
  Matrix4 projection;
};

}  // namespace mossvale
