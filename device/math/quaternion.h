#pragma once
// Quaternion: four 32-bit floats x, y, z, w in that order. A rotation by angle
// a about the unit axis n is (n * sin(a/2), cos(a/2)). Default construction
// gives the identity rotation (0, 0, 0, 1).
//
//   quaternion_identity()              (0, 0, 0, 1)
//   quaternion_rotation_axis(axis, a)  rotation by a about axis; the axis is
//                                      normalised first (a zero axis gives
//                                      (0, 0, 0, cos(a/2)))
//   quaternion_rotation_matrix(m)      the rotation held in the upper 3x3 of m
//                                      (row-vector convention, m assumed to
//                                      be a pure rotation); largest-of-trace-
//                                      and-diagonal method
//   quaternion_multiply(q1, q2)        the rotation "first q1, then q2"
//                                      (the Hamilton product q2 * q1), so that
//                                      matrix_rotation_quaternion(
//                                        quaternion_multiply(q1, q2)) ==
//                                      R(q1) * R(q2)
//   quaternion_inverse(q)              conjugate / |q|^2; a zero quaternion
//                                      gives (0, 0, 0, 0) (never NaN)
//   quaternion_conjugate(q)            (-x, -y, -z, w)
//   quaternion_normalize(q)            q / |q|; a zero quaternion gives (0,0,0,0)
//   quaternion_dot(a, b), quaternion_length(q)
//   quaternion_slerp(a, b, t)          spherical interpolation from a (t = 0)
//                                      to b (t = 1) along the shorter arc (b is
//                                      negated when dot(a, b) < 0); nearly
//                                      equal inputs (1 - |dot| <= 0.001) are
//                                      blended linearly
// The matrix of a quaternion is matrix_rotation_quaternion (matrix_builders.h).

namespace mossvale {

struct Vec3;
struct Matrix4;

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

static_assert(sizeof(Quaternion) == 16, "Quaternion must be four packed floats");

bool operator==(const Quaternion& a, const Quaternion& b);
bool operator!=(const Quaternion& a, const Quaternion& b);

Quaternion quaternion_identity();
Quaternion quaternion_rotation_axis(const Vec3& axis, float angle);
Quaternion quaternion_rotation_matrix(const Matrix4& m);
Quaternion quaternion_multiply(const Quaternion& q1, const Quaternion& q2);
Quaternion quaternion_inverse(const Quaternion& q);
Quaternion quaternion_conjugate(const Quaternion& q);
Quaternion quaternion_normalize(const Quaternion& q);
float quaternion_dot(const Quaternion& a, const Quaternion& b);
float quaternion_length(const Quaternion& q);
Quaternion quaternion_slerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace mossvale
