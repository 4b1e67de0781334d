/*
 * Applies a Matrix4 to a Vec3 as a row vector. A point has the fourth row added as a translation
 * and is then divided by w, while a direction uses only the upper 3x3.
 */
#include "device/math/vec_transform.h"

namespace mossvale {

Vec3 vec3_transform_coord(const Vec3& v, const Matrix4& m) {
  const float x = v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + m(3, 0);
  const float y = v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + m(3, 1);
  const float z = v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + m(3, 2);
  const float w = v.x * m(0, 3) + v.y * m(1, 3) + v.z * m(2, 3) + m(3, 3);
  return {x / w, y / w, z / w};
}

Vec3 vec3_transform_normal(const Vec3& v, const Matrix4& m) {
  return {v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0),
          v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1),
          v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2)};
}

}  // namespace mossvale
