/*
 * Plane helpers on coefficients (a, b, c, d), where a point p lies on the plane when a*p.x + b*p.y
 * + c*p.z + d is 0.
 */
#include "device/math/plane.h"

#include "device/math/elementary.h"

namespace mossvale {

Plane plane_from_points(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const Vec3 n = vec_normalized(vec_cross(p2 - p1, p3 - p1));
  return {n.x, n.y, n.z, -vec_dot(n, p1)};
}

bool plane_intersect_line(const Plane& plane, const Vec3& p1, const Vec3& p2, Vec3& out) {
  const Vec3 n{plane.a, plane.b, plane.c};
  const Vec3 dir = p2 - p1;
  const float along = vec_dot(n, dir);
  // The whole line through p1 and p2 is tested, not just the segment. Only a direction exactly
  // parallel to the plane gives false.
  if (along == 0.0f) return false;
  const float t = (plane.d + vec_dot(n, p1)) / along;
  out = p1 - dir * t;
  return true;
}

float plane_dot_coord(const Plane& plane, const Vec3& p) {
  return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

float plane_dot_normal(const Plane& plane, const Vec3& v) {
  return plane.a * v.x + plane.b * v.y + plane.c * v.z;
}

Plane plane_normalize(const Plane& plane) {
  const float length = float_sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
  // A zero normal has no length to divide by.
  if (length == 0.0f) return {};
  return {plane.a / length, plane.b / length, plane.c / length, plane.d / length};
}

}  // namespace mossvale
