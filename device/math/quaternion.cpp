#include "device/math/quaternion.h"

#include "device/math/elementary.h"
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

bool operator==(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

Quaternion quaternion_identity() { return Quaternion{}; }

Quaternion quaternion_rotation_axis(const Vec3& axis, float angle) {
  const Vec3 n = vec_normalized(axis);
  const float half = angle * 0.5f;
  const float s = float_sin(half);
  return {n.x * s, n.y * s, n.z * s, float_cos(half)};
}

Quaternion quaternion_rotation_matrix(const Matrix4& m) {
  // The matrix of a unit quaternion in the row-vector convention is
  //   1-2(yy+zz)  2(xy+zw)    2(xz-yw)
  //   2(xy-zw)    1-2(xx+zz)  2(yz+xw)
  //   2(xz+yw)    2(yz-xw)    1-2(xx+yy)
  // The component with the largest magnitude is found from the trace or the
  // largest diagonal entry and taken by a square root; the others follow from
  // sums and differences of the off-diagonal entries, which keeps the
  // division well away from zero.
  const float trace = m(0, 0) + m(1, 1) + m(2, 2);
  Quaternion q;
  if (trace > 0.0f) {
    const float s = float_sqrt(trace + 1.0f) * 2.0f;  // 4w
    q.w = 0.25f * s;
    q.x = (m(1, 2) - m(2, 1)) / s;
    q.y = (m(2, 0) - m(0, 2)) / s;
    q.z = (m(0, 1) - m(1, 0)) / s;
  } else if (m(0, 0) >= m(1, 1) && m(0, 0) >= m(2, 2)) {
    const float s = float_sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2)) * 2.0f;  // 4x
    q.x = 0.25f * s;
    q.y = (m(0, 1) + m(1, 0)) / s;
    q.z = (m(0, 2) + m(2, 0)) / s;
    q.w = (m(1, 2) - m(2, 1)) / s;
  } else if (m(1, 1) >= m(2, 2)) {
    const float s = float_sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2)) * 2.0f;  // 4y
    q.y = 0.25f * s;
    q.x = (m(0, 1) + m(1, 0)) / s;
    q.z = (m(1, 2) + m(2, 1)) / s;
    q.w = (m(2, 0) - m(0, 2)) / s;
  } else {
    const float s = float_sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1)) * 2.0f;  // 4z
    q.z = 0.25f * s;
    q.x = (m(0, 2) + m(2, 0)) / s;
    q.y = (m(1, 2) + m(2, 1)) / s;
    q.w = (m(0, 1) - m(1, 0)) / s;
  }
  return q;
}

Quaternion quaternion_multiply(const Quaternion& q1, const Quaternion& q2) {
  // Hamilton product q2 * q1: the rotation q1 followed by q2.
  return {q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y,
          q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x,
          q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w,
          q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z};
}

float quaternion_dot(const Quaternion& a, const Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float quaternion_length(const Quaternion& q) { return float_sqrt(quaternion_dot(q, q)); }

Quaternion quaternion_conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quaternion quaternion_inverse(const Quaternion& q) {
  const float norm = quaternion_dot(q, q);
  if (norm == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm};
}

Quaternion quaternion_normalize(const Quaternion& q) {
  const float length = quaternion_length(q);
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Quaternion quaternion_slerp(const Quaternion& a, const Quaternion& b, float t) {
  float dot = quaternion_dot(a, b);
  float sign = 1.0f;
  if (dot < 0.0f) {  // q and -q are the same rotation: take the shorter arc
    dot = -dot;
    sign = -1.0f;
  }
  float wa = 1.0f - t;
  float wb = t;
  if (1.0f - dot > 0.001f) {
    const float theta = float_acos(dot);
    const float sin_theta = float_sin(theta);
    wa = float_sin(theta * (1.0f - t)) / sin_theta;
    wb = float_sin(theta * t) / sin_theta;
  }
  wb *= sign;
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

}  // namespace mossvale
