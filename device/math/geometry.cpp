#include "device/math/geometry.h"

#include "device/math/elementary.h"
#include "device/math/matrix_builders.h"
#include "device/math/plane.h"
#include "device/math/vec_transform.h"

namespace mossvale {

float angle_between(const Vec3& u, const Vec3& v) {
  float d = vec_dot(u, v);
  // Rounding can push the dot product of unit vectors just outside [-1, 1],
  // where the arc cosine is undefined.
  if (d > 1.0f) d = 1.0f;
  if (d < -1.0f) d = -1.0f;
  return float_acos(d);
}

float angle_between_directions(const Vec3& a, const Vec3& b) {
  return angle_between(vec_normalized(a), vec_normalized(b));
}

float projection_length(const Vec3& v, const Vec3& dir) { return vec_dot(v, vec_normalized(dir)); }

Vec3 project_onto(const Vec3& v, const Vec3& dir) {
  return vec_normalized(dir) * projection_length(v, dir);
}

bool within_sector(const Vec3& p, const Vec3& d1, const Vec3& d2) {
  const Vec3 b = vec_normalized(d1) + vec_normalized(d2);
  if (b == Vec3{0.0f, 0.0f, 0.0f}) return true;
  return angle_between(vec_normalized(b), vec_normalized(p)) <=
         angle_between_directions(d1, d2) / 2.0f;
}

float closest_point_on_segment(const Vec3& a, const Vec3& b, const Vec3& p, Vec3* closest) {
  float t = projection_length(p - a, b - a);
  if (t < 0.0f) t = 0.0f;
  const float length = vec_distance(a, b);
  if (t > length) t = length;
  const Vec3 point = a + vec_normalized(b - a) * t;
  if (closest != nullptr) *closest = point;
  return vec_distance(point, p);
}

bool segment_hits_triangle(const Segment& segment, const Vec3& t0, const Vec3& t1, const Vec3& t2,
                           Vec3& hit) {
  if (segment.is_degenerate()) return false;
  const Plane plane = plane_from_points(t0, t1, t2);
  // A segment parallel to the plane (or a triangle without area) has no
  // crossing point at all.
  if (!plane_intersect_line(plane, segment.start, segment.end, hit)) return false;
  const float along = projection_length(hit - segment.start, segment.direction());
  if (!(along > 0.0f) || along > segment.length()) return false;
  const Vec3 c0 = vec_normalized(vec_cross(t1 - t0, hit - t0));
  const Vec3 c1 = vec_normalized(vec_cross(t2 - t1, hit - t1));
  const Vec3 c2 = vec_normalized(vec_cross(t0 - t2, hit - t2));
  return angle_between(c0, c1) <= kHalfPi && angle_between_directions(c0, c2) <= kHalfPi;
}

void rotate_about_axis(Vec3& v, float angle, const Vec3& axis) {
  v = vec3_transform_coord(v, matrix_rotation_axis(axis, angle));
}

float snap_to_step(float value, float step) {
  // Multiples of -s are those of s; work with the magnitude of the step.
  const float s = float_fabs(step);
  const float d = float_fmod(value, s);
  if (d != d) return value;  // step 0 or NaN, or an infinite value: nothing to snap to
  const float half = s / 2.0f;
  if (d > 0.0f) {
    if (d < half) return value - d;
    return value + (s - d);  // also the exact half step: away from zero
  }
  if (d > -half) return value - d;
  // value - step - d, grouped like the positive branch so that the result is
  // the exact multiple (left to right it can miss it by a rounding step).
  return value - (s + d);  // also the exact half step: away from zero
}

Vec3 snap_to_step(const Vec3& v, const Vec3& steps) {
  return {snap_to_step(v.x, steps.x), snap_to_step(v.y, steps.y), snap_to_step(v.z, steps.z)};
}

Vec3 transform_point(const Vec3& p, const Matrix4& m) { return vec3_transform_coord(p, m); }

void transform_point_in_place(Vec3& p, const Matrix4& m) { p = vec3_transform_coord(p, m); }

Matrix4 rotation_part(const Matrix4& m) {
  Matrix4 r = m;
  r(0, 3) = 0.0f;
  r(1, 3) = 0.0f;
  r(2, 3) = 0.0f;
  r(3, 0) = 0.0f;
  r(3, 1) = 0.0f;
  r(3, 2) = 0.0f;
  return r;
}

Matrix4 matrix_inverse(const Matrix4& m) {
  Matrix4 r;  // identity, kept when m has no inverse
  matrix_inverse(m, r, nullptr);
  return r;
}

Matrix4 inverse_rotation(const Matrix4& m) { return matrix_inverse(rotation_part(m)); }

Quaternion quaternion_from_matrix(const Matrix4& m) { return quaternion_rotation_matrix(m); }

}  // namespace mossvale
