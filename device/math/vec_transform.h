#pragma once
// Transforming vectors by a Matrix4 (row vectors: v' = v * M).
//
//   vec3_transform_coord(v, m)   (x, y, z, 1) * m, then x, y and z divided by
//                                the resulting w (the perspective divide)
//   vec3_transform_normal(v, m)  (x, y, z, 0) * m: the upper 3x3 only, no
//                                translation, no divide
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

Vec3 vec3_transform_coord(const Vec3& v, const Matrix4& m);
Vec3 vec3_transform_normal(const Vec3& v, const Matrix4& m);

}  // namespace mossvale
