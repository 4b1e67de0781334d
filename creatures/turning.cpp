/*
 * Rotates direction vectors about cross products while guarding the case where the axis vanishes
 * because the two directions are parallel.
 */
#include "creatures/turning.h"

#include "device/math/geometry.h"

namespace mossvale {

namespace {
// Cross products shorter than this count as parallel directions.
constexpr float kParallel = 1e-6f;
constexpr float kNegligibleAngle = 1e-5f;
}  // namespace

void turn_about(Vec3& v, float angle, const Vec3& axis, const Vec3& fallback) {
  if (vec_length(axis) > kParallel) {
    rotate_about_axis(v, angle, axis);
    return;
  }
  // Any angle below kNegligibleAngle, negative ones included, leaves v unchanged.
  if (angle < kNegligibleAngle) return;
  if (vec_length(fallback) > kParallel) rotate_about_axis(v, angle, fallback);
}

Vec3 perpendicular_towards(const Vec3& from, const Vec3& towards) {
  const Vec3 axis = vec_cross(from, towards);
  if (vec_length(axis) <= kParallel) return vec_normalized(towards);
  Vec3 v = from;
  // A right angle (pi/2 radians) about from × towards turns from onto towards' side.
  rotate_about_axis(v, 1.5707964f, axis);
  return vec_normalized(v);
}

}  // namespace mossvale
