#pragma once
// Vec3: three 32-bit floats x, y, z in that order (12 bytes, the layout every
// vertex buffer and data file of the program uses).
//
// Default construction gives (0, 0, 0): the members carry initialisers so a
// Vec3 is never read unset. Construction from three floats sets them as given.
//
// Operators (component-wise, new values): a + b, a - b, v * s, s * v, v / s
// (one reciprocal 1/s, then three multiplications), -v, and exact equality
// (all three components equal) with == / !=. Compound forms +=, -=, *=, /=.
//
// Free functions:
//   vec_length(v)        sqrt(x*x + y*y + z*z)
//   vec_length_sq(v)     x*x + y*y + z*z
//   vec_distance(a, b)   vec_length(b - a)
//   vec_dot(a, b)        a.x*b.x + a.y*b.y + a.z*b.z
//   vec_cross(a, b)      (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x)
//   vec_normalized(v)    the one normalisation: v / |v|; a vector of length 0
//                        gives (0, 0, 0) (never NaN)
//   vec3_lerp(a, b, f)   a + (b - a) * f per component
//   vec2_dot(a, b)       a.x*b.x + a.y*b.y   (the (x, y) pair only)
//   vec2_length(v)       sqrt(x*x + y*y)     (the (x, y) pair only)
// All arithmetic is float; intermediate results are rounded to float.

namespace mossvale {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  Vec3& operator+=(const Vec3& o);
  Vec3& operator-=(const Vec3& o);
  Vec3& operator*=(float s);
  Vec3& operator/=(float s);
};

static_assert(sizeof(Vec3) == 12, "Vec3 must be three packed floats");

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& v);
Vec3 operator*(const Vec3& v, float s);
Vec3 operator*(float s, const Vec3& v);
Vec3 operator/(const Vec3& v, float s);
bool operator==(const Vec3& a, const Vec3& b);
bool operator!=(const Vec3& a, const Vec3& b);

float vec_length(const Vec3& v);
float vec_length_sq(const Vec3& v);
float vec_distance(const Vec3& a, const Vec3& b);
float vec_dot(const Vec3& a, const Vec3& b);
Vec3 vec_cross(const Vec3& a, const Vec3& b);
Vec3 vec_normalized(const Vec3& v);
Vec3 vec3_lerp(const Vec3& a, const Vec3& b, float f);
float vec2_dot(const Vec3& a, const Vec3& b);
float vec2_length(const Vec3& v);

}  // namespace mossvale
