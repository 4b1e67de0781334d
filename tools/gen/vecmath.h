#pragma once
// Small vector, matrix and quaternion types for building media. Matrices use the
// row-vector convention of the .X format: a point p is transformed as p * M and
// the translation sits in the fourth row.
#include <array>
#include <cmath>

namespace mossvale::gen {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return a * s; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) {
  float l = length(a);
  return l > 1e-12f ? a * (1.0f / l) : Vec3{0, 0, 1};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Any unit vector perpendicular to n.
inline Vec3 perpendicular(Vec3 n) {
  Vec3 helper = std::fabs(n.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  return normalize(cross(helper, n));
}

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& at(int r, int c) { return m[r * 4 + c]; }
  float at(int r, int c) const { return m[r * 4 + c]; }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
      r.at(i, j) = s;
    }
  return r;
}

inline Vec3 transform_point(Vec3 p, const Mat4& m) {
  return {p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0),
          p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1) + m.at(3, 1),
          p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2)};
}
inline Vec3 transform_vector(Vec3 p, const Mat4& m) {
  return {p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0),
          p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1),
          p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2)};
}

inline Mat4 translation(Vec3 t) {
  Mat4 r;
  r.at(3, 0) = t.x;
  r.at(3, 1) = t.y;
  r.at(3, 2) = t.z;
  return r;
}
inline Mat4 scaling(float s) {
  Mat4 r;
  r.at(0, 0) = r.at(1, 1) = r.at(2, 2) = s;
  return r;
}
// Rotation by angle (right-hand rule) about a unit axis, for row vectors.
inline Mat4 rotation_axis(Vec3 a, float angle) {
  a = normalize(a);
  float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  Mat4 r;
  r.at(0, 0) = t * a.x * a.x + c;
  r.at(0, 1) = t * a.x * a.y + s * a.z;
  r.at(0, 2) = t * a.x * a.z - s * a.y;
  r.at(1, 0) = t * a.x * a.y - s * a.z;
  r.at(1, 1) = t * a.y * a.y + c;
  r.at(1, 2) = t * a.y * a.z + s * a.x;
  r.at(2, 0) = t * a.x * a.z + s * a.y;
  r.at(2, 1) = t * a.y * a.z - s * a.x;
  r.at(2, 2) = t * a.z * a.z + c;
  return r;
}
// Matrix whose rows are the images of the x, y and z axes, then the origin.
inline Mat4 basis(Vec3 x, Vec3 y, Vec3 z, Vec3 origin) {
  Mat4 r;
  Vec3 rows[4] = {x, y, z, origin};
  for (int i = 0; i < 4; ++i) {
    r.at(i, 0) = rows[i].x;
    r.at(i, 1) = rows[i].y;
    r.at(i, 2) = rows[i].z;
  }
  return r;
}
// Inverse of a rigid transform (rotation + translation, optionally uniform scale).
Mat4 inverse_affine(const Mat4& m);

// Unit quaternion for a rotation by angle about axis.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};
inline Quat quat_axis(Vec3 axis, float angle) {
  axis = normalize(axis);
  float s = std::sin(angle * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}
Quat quat_from_matrix(const Mat4& m);

}  // namespace mossvale::gen
