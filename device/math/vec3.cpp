/*
 * Component-wise float arithmetic for Vec3, plus its length, dot, cross, normalisation and
 * interpolation helpers. The compound operators change the vector in place and return it, and the
 * free operators build new values. The division forms share one reciprocal-then-multiply scheme.
 */
#include "device/math/vec3.h"

#include "device/math/elementary.h"

namespace mossvale {

Vec3& Vec3::operator+=(const Vec3& o) {
  x += o.x;
  y += o.y;
  z += o.z;
  return *this;
}

Vec3& Vec3::operator-=(const Vec3& o) {
  x -= o.x;
  y -= o.y;
  z -= o.z;
  return *this;
}

Vec3& Vec3::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

// This uses the same reciprocal-then-multiply as operator/, so v /= s and v / s give identical
// bits.
Vec3& Vec3::operator/=(float s) {
  const float inv = 1.0f / s;
  return *this *= inv;
}

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator-(const Vec3& v) { return {-v.x, -v.y, -v.z}; }
Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 operator*(float s, const Vec3& v) { return v * s; }

Vec3 operator/(const Vec3& v, float s) {
  // One reciprocal, then three multiplications (not three divisions): the
  // results differ in the last bit and the rest of the program expects these.
  const float inv = 1.0f / s;
  return {v.x * inv, v.y * inv, v.z * inv};
}

bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool operator!=(const Vec3& a, const Vec3& b) { return !(a == b); }

float vec_length_sq(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float vec_length(const Vec3& v) { return float_sqrt(vec_length_sq(v)); }
float vec_distance(const Vec3& a, const Vec3& b) { return vec_length(b - a); }
float vec_dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 vec_cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unlike operator/, this divides each component by the length directly, so the result can differ
// in the last bit from v / vec_length(v).
Vec3 vec_normalized(const Vec3& v) {
  const float length = vec_length(v);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

Vec3 vec3_lerp(const Vec3& a, const Vec3& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// z is ignored by both helpers, so a vector differing only in z gives the same dot and length.
float vec2_dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y; }
float vec2_length(const Vec3& v) { return float_sqrt(v.x * v.x + v.y * v.y); }

}  // namespace mossvale
