#include "shell/scene_motion.h"

#include <cmath>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"

namespace mossvale {

float clamp_frame_time(double raw_seconds) {
  auto dt = static_cast<float>(raw_seconds);
  if (!(dt > 0.0f)) dt = 0.0f;
  if (dt > kMaxFrameStep) dt = kMaxFrameStep;
  return dt;
}

float smooth_step(StepHistory& history, float dt) {
  const float s = ((history.h2 + history.h1) / 2.0f + dt) / 2.0f;
  history.h2 = history.h1;
  history.h1 = s;
  return s;
}

RockingAngles rocking_angles(float t) {
  const auto base = static_cast<float>((std::sin(t / 7.0f + 7.0f) + 0.7f) / 1.7f);
  const auto a = static_cast<float>(std::pow(static_cast<double>(base), 2.0) * 0.9 + 0.1);
  return {std::sin(t / 0.5f + 4.0f) * a / 135.0f, std::sin(t / 0.3f) * a / 155.0f};
}

CameraPose scene_camera(float scene_time, bool rocking) {
  Vec3 e = kSceneEye;
  Vec3 d(0.0f, -100.0f, 0.0f);
  Vec3 u(0.0f, 0.0f, 1.0f);
  d = transform_point(d, matrix_rotation_x(0.0142799672f));
  if (rocking) {
    const RockingAngles angles = rocking_angles(scene_time);
    const Matrix4 m1 = matrix_rotation_about_center(
        Vec3(0.0f, 0.0f, 200.0f), quaternion_rotation_axis(Vec3(0.0f, 1.0f, 0.0f), angles.about_y));
    e = transform_point(e, m1);
    const Matrix4 m2 = matrix_rotation_about_center(
        Vec3(0.0f, 0.0f, 120.0f), quaternion_rotation_axis(Vec3(1.0f, 0.0f, 0.0f), angles.about_x));
    e = transform_point(e, m2);
    d = transform_point(d, m2);
    u = transform_point(u, m2);
  }
  return {e, e + d, u};
}

Matrix4 scene_projection() { return matrix_perspective_fov_rh(kSceneFieldOfView, 1.3333334f, 20.0f, 600.0f); }

Matrix4 widest_view_projection(float widest_aspect) {
  // The rocking camera turns by less than 1/135 radian either way.
  constexpr float kSway = 0.02f;
  const CameraPose pose = scene_camera(0.0f, false);
  const float fov = kSceneFieldOfView + 2.0f * kSway;
  const float aspect = std::tan(std::atan(widest_aspect * std::tan(kSceneFieldOfView / 2.0f)) + kSway) /
                       std::tan(fov / 2.0f);
  return matrix_look_at_lh(pose.eye, pose.look_at, pose.up) * matrix_perspective_fov_rh(fov, aspect, 20.0f, 600.0f);
}

Light scene_light() {
  Light light;
  light.type = D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.specular = {0.99f, 0.99f, 0.99f, 0.0f};
  light.ambient = {0.35f, 0.35f, 0.35f, 0.0f};
  light.position = Vec3(0.0f, 1.0f, 0.0f);
  light.direction = vec_normalized(Vec3(0.0f, 1.0f, 0.0f));
  light.range = 1000.0f;
  return light;
}

}  // namespace mossvale
