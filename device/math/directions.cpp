/*
 * Rotation helpers that stay defined when vectors are parallel or zero. When the cross product of
 * two directions is too small to give an axis, safe_axis takes the supplied fallback if it is not
 * parallel to the vector, and otherwise any perpendicular direction.
 */
#include "device/math/directions.h"

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"

namespace mossvale {

namespace {

constexpr float kParallel = 1e-6f;

// Some unit direction perpendicular to v.
Vec3 any_perpendicular(const Vec3& v) {
  Vec3 p = vec_cross(v, Vec3(0.0f, 0.0f, 1.0f));
  if (vec_length_sq(p) < kParallel) p = vec_cross(v, Vec3(1.0f, 0.0f, 0.0f));
  return vec_normalized(p);
}

Vec3 safe_axis(const Vec3& v, const Vec3& w, const Vec3& fallback) {
  const Vec3 axis = vec_cross(v, w);
  // The threshold is scaled by both squared lengths, so the test compares the squared sine of the
  // angle with 1e-6, about 0.001 radians, whatever the lengths.
  if (vec_length_sq(axis) >= kParallel * vec_length_sq(v) * vec_length_sq(w)) return axis;
  if (vec_length_sq(fallback) > 0.0f && vec_length_sq(vec_cross(v, fallback)) > kParallel)
    return fallback;
  return any_perpendicular(v);
}

}  // namespace

Vec3 perpendicular_towards(const Vec3& v, const Vec3& towards) {
  const Vec3 axis = vec_cross(v, towards);
  if (vec_length_sq(axis) < kParallel * vec_length_sq(v) * vec_length_sq(towards))
    return any_perpendicular(v);
  Vec3 r = v;
  rotate_about_axis(r, kHalfPi, axis);
  return vec_normalized(r);
}

Vec3 turn_towards(const Vec3& v, const Vec3& target, float max_angle, const Vec3& fallback_axis) {
  const float a = angle_between_directions(v, target);
  // Within one step the result snaps exactly onto the target direction.
  if (a <= max_angle) return vec_normalized(target);
  Vec3 r = v;
  rotate_about_axis(r, max_angle, safe_axis(v, target, fallback_axis));
  return vec_normalized(r);
}

Matrix4 rotation_between(const Vec3& from, const Vec3& to, const Vec3& fallback_axis) {
  const float a = angle_between_directions(from, to);
  if (a == 0.0f) return Matrix4();
  return matrix_rotation_axis(safe_axis(from, to, fallback_axis), a);
}

void turn_about(Vec3& v, float angle, const Vec3& axis, const Vec3& fallback) {
  if (vec_length(axis) > kParallel) {
    rotate_about_axis(v, angle, axis);
    return;
  }
  // Without a usable axis, angles under 1e-5 are ignored, and the rest turn about the fallback
  // when it has length.
  if (angle < 1e-5f) return;
  if (vec_length(fallback) > kParallel) rotate_about_axis(v, angle, fallback);
}

}  // namespace mossvale
