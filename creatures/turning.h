#pragma once
// Rotations of direction vectors that never turn about a zero axis. The
// creatures turn headings about cross products; when the two vectors are
// parallel the cross product vanishes, and a rotation about it would give
// NaN or nothing sensible.
#include "device/math/vec3.h"

namespace mossvale {

// Turns v in place by angle about axis. When the axis has (almost) no length
// the two directions it came from are parallel: with a negligible angle
// nothing needs to turn; otherwise they are opposite and v turns about
// `fallback` (the individual's up direction) instead.
void turn_about(Vec3& v, float angle, const Vec3& axis, const Vec3& fallback);

// `from` turned by a right angle towards `towards`: the unit direction of
// towards' part perpendicular to from. When the two are parallel there is no
// such part, and `towards` (normalised) is returned unchanged.
Vec3 perpendicular_towards(const Vec3& from, const Vec3& towards);

}  // namespace mossvale
