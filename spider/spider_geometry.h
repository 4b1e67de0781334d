#pragma once
// Small direction helpers of the spider's orientation, safe where two
// directions are parallel or opposite (where a cross product gives no axis).
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

// v turned by a right angle towards `towards` (unit result). When the two are
// parallel any direction perpendicular to v is taken.
Vec3 perpendicular_towards_or_any(const Vec3& v, const Vec3& towards);

// v turned towards target by at most max_angle; when within max_angle it
// becomes the (unit) target. Exactly opposite directions turn about
// `fallback_axis`.
Vec3 turn_towards(const Vec3& v, const Vec3& target, float max_angle, const Vec3& fallback_axis);

// The rotation taking direction `from` to direction `to` (about their cross
// product); opposite directions turn by pi about `fallback_axis`.
Matrix4 rotation_between(const Vec3& from, const Vec3& to, const Vec3& fallback_axis);

}  // namespace mossvale
