/*
 * Turns a raw frame time into a bounded, smoothed step, places the camera either fixed or swayed
 * by two sinusoids of the scene time, and builds a projection whose vertical angle depends on the
 * screen's shape. The view-projection helpers reuse scene_field_of_view and the fixed camera pose,
 * widening each half-angle by kSway so the frustum they describe holds whatever the rocking camera
 * can show. Everything here is pure computation except smooth_step, which updates the caller's
 * StepHistory and so is meant to run once per frame, in order.
 */
#include "shell/scene_motion.h"

#include <algorithm>
#include <cmath>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"

namespace mossvale {

float clamp_frame_time(double raw_seconds) {
  auto dt = static_cast<float>(raw_seconds);
  // The negated comparison also catches NaN, since every comparison with NaN is false; e.g. -0.5
  // and NaN give 0, and 0.2 is cut to 0.08.
  if (!(dt > 0.0f)) dt = 0.0f;
  if (dt > kMaxFrameStep) dt = kMaxFrameStep;
  return dt;
}

float smooth_step(StepHistory& history, float dt) {
  // The new step weighs one half, each of the two previous smoothed steps one quarter. From an
  // empty history with dt 0.08: s = 0.04, then ((0.04 + 0) / 2 + 0.08) / 2 = 0.05; a constant dt
  // settles at s = dt.
  const float s = ((history.h2 + history.h1) / 2.0f + dt) / 2.0f;
  history.h2 = history.h1;
  history.h1 = s;
  return s;
}

RockingAngles rocking_angles(float t) {
  // base lies in about -0.18 ... 1, so base squared lies in 0 ... 1 and a in 0.1 ... 1; the sway
  // amplitudes therefore stay at most 1/135 and 1/155 radian. The sine periods are 14 pi, pi and
  // 0.6 pi seconds.
  const auto base = static_cast<float>((std::sin(t / 7.0f + 7.0f) + 0.7f) / 1.7f);
  const auto a = static_cast<float>(std::pow(static_cast<double>(base), 2.0) * 0.9 + 0.1);
  return {std::sin(t / 0.5f + 4.0f) * a / 135.0f, std::sin(t / 0.3f) * a / 155.0f};
}

CameraPose scene_camera(float scene_time, bool rocking) {
  Vec3 e = kSceneEye;
  Vec3 d(0.0f, -100.0f, 0.0f);
  Vec3 u(0.0f, 0.0f, 1.0f);
  // The look direction starts as 100 units along -y and gets a fixed small tilt about x before any
  // sway.
  d = transform_point(d, matrix_rotation_x(0.0142799672f));
  if (rocking) {
    const RockingAngles angles = rocking_angles(scene_time);
    const Matrix4 m1 = matrix_rotation_about_center(
        Vec3(0.0f, 0.0f, 200.0f), quaternion_rotation_axis(Vec3(0.0f, 1.0f, 0.0f), angles.about_y));
    // The eye is turned about y around (0, 0, 200) first; only the second turn, about x around (0,
    // 0, 120), is applied to the direction and the up vector as well.
    e = transform_point(e, m1);
    const Matrix4 m2 = matrix_rotation_about_center(
        Vec3(0.0f, 0.0f, 120.0f), quaternion_rotation_axis(Vec3(1.0f, 0.0f, 0.0f), angles.about_x));
    e = transform_point(e, m2);
    d = transform_point(d, m2);
    u = transform_point(u, m2);
  }
  // The target is eye plus direction, so it moves with the swayed eye.
  return {e, e + d, u};
}

float picture_aspect(std::uint32_t width, std::uint32_t height) {
  // A zero side would divide by zero or give 0, so it falls back to the composed 4:3 shape.
  if (width == 0 || height == 0) return kSceneAspect;
  return static_cast<float>(width) / static_cast<float>(height);
}

float scene_field_of_view(float aspect) {
  // Zero, negative, NaN and infinite aspects all get the 45-degree default.
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) return kSceneFieldOfView;
  if (aspect >= kSceneAspect && aspect <= kWidestSceneAspect) return kSceneFieldOfView;
  // Example at 1:1: seen = tan(pi / 8) * 4/3 / 1 = 0.552, so the angle is 2 * atan(0.552) = 1.009
  // rad, about 58 degrees, keeping 4:3's width. At 9:16 it is about 1.55 rad.
  const double half_height = std::tan(static_cast<double>(kSceneFieldOfView) / 2.0);
  // Wider than the widest: as wide as it, less high. Taller than 4:3: as
  // wide as 4:3 (as high as the tallest at most).
  const double seen = aspect > kWidestSceneAspect ? half_height * kWidestSceneAspect / aspect
                                                  : half_height * kSceneAspect / std::max(aspect, kTallestSceneAspect);
  return static_cast<float>(2.0 * std::atan(seen));
}

Matrix4 scene_projection(float aspect) {
  // The same invalid aspects as in scene_field_of_view are replaced, so the angle and the matrix
  // use one shape.
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = kSceneAspect;
  return matrix_perspective_fov_rh(scene_field_of_view(aspect), aspect, 20.0f, 600.0f);
}

namespace {

// The rocking camera turns by less than 1/135 radian either way.
constexpr float kSway = 0.02f;

// view x projection for a picture whose half-angles are given, each widened
// by the sway.
Matrix4 swayed_view_projection(float half_width_angle, float half_height_angle) {
  const CameraPose pose = scene_camera(0.0f, false);
  // Each half-angle grows by kSway; the aspect is then derived so the horizontal half-angle comes
  // out as half_width_angle + kSway: tan(hw + sway) / tan(hh + sway).
  const float fov = 2.0f * (half_height_angle + kSway);
  const float aspect = std::tan(half_width_angle + kSway) / std::tan(fov / 2.0f);
  // The view is the fixed pose at time 0, not rocking; the sway is covered only by the widened
  // angles.
  return matrix_look_at_lh(pose.eye, pose.look_at, pose.up) * matrix_perspective_fov_rh(fov, aspect, 20.0f, 600.0f);
}

float half_width_angle(float aspect) {
  // tan of the horizontal half-angle is aspect times tan of the vertical one; at 4:3, atan(1.333 *
  // 0.414) = 0.505 rad.
  return std::atan(aspect * std::tan(scene_field_of_view(aspect) / 2.0f));
}

}  // namespace

Matrix4 sight_view_projection(float aspect) {
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = kSceneAspect;
  return swayed_view_projection(half_width_angle(aspect), scene_field_of_view(aspect) / 2.0f);
}

Matrix4 widest_view_projection() {
  // The widest screen's horizontal half-angle combined with the tallest screen's vertical one
  // gives one frustum that encloses every shape from 32:9 to 9:16.
  return swayed_view_projection(half_width_angle(kWidestSceneAspect),
                                scene_field_of_view(kTallestSceneAspect) / 2.0f);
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
