#pragma once
// Plane: a*x + b*y + c*z + d = 0 with (a, b, c) the normal.
//
//   plane_from_points(p1, p2, p3)   normal = normalise(cross(p2 - p1, p3 - p1)),
//                                   d = -dot(normal, p1); collinear points give
//                                   the zero normal (and d = 0)
//   plane_intersect_line(plane, p1, p2, out)
//                                   the point where the infinite line through
//                                   p1 and p2 meets the plane:
//                                   out = p1 - dir * (d + dot(n, p1)) / dot(n, dir)
//                                   with dir = p2 - p1; returns false and leaves
//                                   `out` untouched when dot(n, dir) == 0
//                                   (line parallel to the plane, or degenerate)
//   plane_dot_coord(plane, p)       a*x + b*y + c*z + d
//   plane_dot_normal(plane, v)      a*x + b*y + c*z
//   plane_normalize(plane)          all four divided by |(a, b, c)|; a zero
//                                   normal gives (0, 0, 0, 0)
#include "device/math/vec3.h"

namespace mossvale {

struct Plane {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
};

Plane plane_from_points(const Vec3& p1, const Vec3& p2, const Vec3& p3);
bool plane_intersect_line(const Plane& plane, const Vec3& p1, const Vec3& p2, Vec3& out);
float plane_dot_coord(const Plane& plane, const Vec3& p);
float plane_dot_normal(const Plane& plane, const Vec3& v);
Plane plane_normalize(const Plane& plane);

}  // namespace mossvale
