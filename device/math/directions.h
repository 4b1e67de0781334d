#pragma once
// Direction helpers for turning creatures and the spider, safe where two
// directions are parallel or opposite (where a cross product gives no axis).
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

// v turned by a right angle towards `towards` (unit result). When the two are
// parallel any direction perpendicular to v is taken.
Vec3 perpendicular_towards(const Vec3& v, const Vec3& towards);

// v turned towards target by at most max_angle; when within max_angle it
// becomes the (unit) target. Exactly opposite directions turn about
// `fallback_axis`.
Vec3 turn_towards(const Vec3& v, const Vec3& target, float max_angle, const Vec3& fallback_axis);

// The rotation taking direction `from` to direction `to` (about their cross
// product); opposite directions turn by pi about `fallback_axis`.
Matrix4 rotation_between(const Vec3& from, const Vec3& to, const Vec3& fallback_axis);

// Turns v in place by angle about axis. When the axis has (almost) no length
// the two directions it came from are parallel: with a negligible angle
// nothing needs to turn; otherwise they are opposite and v turns about
// `fallback` (the turning body's up direction) instead.
void turn_about(Vec3& v, float angle, const Vec3& axis, const Vec3& fallback);

}  // namespace mossvale
