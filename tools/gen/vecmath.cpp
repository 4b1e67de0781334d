/*
 * Matrix helpers in the row-vector convention, where translation is stored in row 3: an affine
 * inverse and a rotation-to-quaternion conversion.
 */
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

// Inverts the 3x3 part by adjugate over determinant, then sets the new translation to minus the
// old one passed through that inverse.
Mat4 inverse_affine(const Mat4& m) {
  // Upper 3x3 inverse via the adjugate (handles uniform or non-uniform scale).
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  float k = 1.0f / det;
  Mat4 r;
  r.at(0, 0) = (e * i - f * h) * k;
  r.at(0, 1) = (c * h - b * i) * k;
  r.at(0, 2) = (b * f - c * e) * k;
  r.at(1, 0) = (f * g - d * i) * k;
  r.at(1, 1) = (a * i - c * g) * k;
  r.at(1, 2) = (c * d - a * f) * k;
  r.at(2, 0) = (d * h - e * g) * k;
  r.at(2, 1) = (b * g - a * h) * k;
  r.at(2, 2) = (a * e - b * d) * k;
  // For row vectors, p' = p·M + t inverts to p = (p' - t)·M⁻¹, so the new translation is -t·M⁻¹.
  Vec3 t = transform_vector({m.at(3, 0), m.at(3, 1), m.at(3, 2)}, r);
  r.at(3, 0) = -t.x;
  r.at(3, 1) = -t.y;
  r.at(3, 2) = -t.z;
  return r;
}

Quat quat_from_matrix(const Mat4& m) {
  // Row-vector matrix: the rotation R^T of the column convention.
  float tr = m.at(0, 0) + m.at(1, 1) + m.at(2, 2);
  Quat q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q.w = 0.25f * s;
    q.x = (m.at(1, 2) - m.at(2, 1)) / s;
    q.y = (m.at(2, 0) - m.at(0, 2)) / s;
    q.z = (m.at(0, 1) - m.at(1, 0)) / s;
  } else if (m.at(0, 0) > m.at(1, 1) && m.at(0, 0) > m.at(2, 2)) {
    float s = std::sqrt(1.0f + m.at(0, 0) - m.at(1, 1) - m.at(2, 2)) * 2;
    q.w = (m.at(1, 2) - m.at(2, 1)) / s;
    q.x = 0.25f * s;
    q.y = (m.at(1, 0) + m.at(0, 1)) / s;
    q.z = (m.at(2, 0) + m.at(0, 2)) / s;
  } else if (m.at(1, 1) > m.at(2, 2)) {
    float s = std::sqrt(1.0f + m.at(1, 1) - m.at(0, 0) - m.at(2, 2)) * 2;
    q.w = (m.at(2, 0) - m.at(0, 2)) / s;
    q.x = (m.at(1, 0) + m.at(0, 1)) / s;
    q.y = 0.25f * s;
    q.z = (m.at(2, 1) + m.at(1, 2)) / s;
  } else {
    float s = std::sqrt(1.0f + m.at(2, 2) - m.at(0, 0) - m.at(1, 1)) * 2;
    q.w = (m.at(0, 1) - m.at(1, 0)) / s;
    q.x = (m.at(2, 0) + m.at(0, 2)) / s;
    q.y = (m.at(2, 1) + m.at(1, 2)) / s;
    q.z = 0.25f * s;
  }
  return q;
}

}  // namespace mossvale::gen
