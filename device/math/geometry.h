#pragma once
// Geometry utilities over Vec3, Matrix4 and Quaternion used by the simulation.
// All are pure functions in float arithmetic; angles are radians.
//
// Angles and projections
//   angle_between(u, v)            for unit vectors: acos(dot(u, v)) with the
//                                  dot clamped to [-1, 1] first (so rounding
//                                  never gives NaN)
//   angle_between_directions(a, b) angle_between of normalised copies
//   projection_length(v, dir)      dot(v, normalise(dir)), signed
//   project_onto(v, dir)           normalise(dir) * projection_length(v, dir)
//   within_sector(p, d1, d2)       whether direction p lies in the wedge
//                                  spanned by d1 and d2: b = n(d1) + n(d2);
//                                  true when b is exactly (0,0,0) (opposite
//                                  directions); otherwise
//                                  angle_between(n(b), n(p)) <=
//                                  angle_between_directions(d1, d2) / 2
// Closest points and intersections
//   closest_point_on_segment(a, b, p, closest)
//                                  distance from p to the nearest point of the
//                                  segment a-b; that point is written to
//                                  *closest when closest is not null. The
//                                  parameter along the segment is clamped to
//                                  [0, |b - a|]; a degenerate segment gives a.
//   segment_hits_triangle(segment, t0, t1, t2, hit)
//                                  whether the segment crosses triangle
//                                  t0 t1 t2: the line meets the triangle's
//                                  plane at `hit` with 0 < distance along the
//                                  segment from start <= segment length, and
//                                  the point is inside the triangle (edge
//                                  normals agree within pi/2). False for a
//                                  degenerate segment and for a segment
//                                  parallel to the plane (hit untouched then).
//   rotate_about_axis(v, angle, axis)
//                                  rotates v in place about axis (through the
//                                  origin, normalised) by angle:
//                                  v = v * matrix_rotation_axis(axis, angle)
// Grid snapping
//   snap_to_step(value, step)      the multiple of step nearest to value;
//                                  an exact half step rounds away from zero
//                                  (0.25 with step 0.5 gives 0.5, -0.25 gives
//                                  -0.5), so the result is always a multiple.
//                                  A step of 0 (or NaN) leaves value as it is.
//   snap_to_step(v, steps)         each component snapped with its own step
// Matrices and quaternions
//   transform_point(p, m)          vec3_transform_coord(p, m) (with the
//                                  perspective divide) as a new value
//   transform_point_in_place(p, m) the same, overwriting p
//   rotation_part(m)               copy of m with entries (0,3), (1,3), (2,3)
//                                  and (3,0), (3,1), (3,2) set to 0, (3,3) kept
//   matrix_inverse(m)              the inverse as a new value; a singular
//                                  matrix gives the identity
//   inverse_rotation(m)            matrix_inverse(rotation_part(m))
//   quaternion_from_matrix(m)      quaternion_rotation_matrix(m)
#include "device/math/matrix4.h"
#include "device/math/quaternion.h"
#include "device/math/segment.h"
#include "device/math/vec3.h"

namespace mossvale {

float angle_between(const Vec3& u, const Vec3& v);
float angle_between_directions(const Vec3& a, const Vec3& b);
float projection_length(const Vec3& v, const Vec3& dir);
Vec3 project_onto(const Vec3& v, const Vec3& dir);
bool within_sector(const Vec3& p, const Vec3& d1, const Vec3& d2);

float closest_point_on_segment(const Vec3& a, const Vec3& b, const Vec3& p,
                               Vec3* closest = nullptr);
bool segment_hits_triangle(const Segment& segment, const Vec3& t0, const Vec3& t1, const Vec3& t2,
                           Vec3& hit);
void rotate_about_axis(Vec3& v, float angle, const Vec3& axis);

float snap_to_step(float value, float step);
Vec3 snap_to_step(const Vec3& v, const Vec3& steps);

Vec3 transform_point(const Vec3& p, const Matrix4& m);
void transform_point_in_place(Vec3& p, const Matrix4& m);
Matrix4 rotation_part(const Matrix4& m);
Matrix4 matrix_inverse(const Matrix4& m);
Matrix4 inverse_rotation(const Matrix4& m);
Quaternion quaternion_from_matrix(const Matrix4& m);

}  // namespace mossvale
