/*
 * Gives the math tests tolerance-based checks for vectors, matrices and quaternions, and a builder
 * that fills a Matrix4 from a list of values. Each check reports every differing element rather
 * than stopping at the first.
 */
#pragma once
// Comparison helpers for float results that are computed, not exact.
#include <gtest/gtest.h>

#include "device/math/matrix4.h"
#include "device/math/quaternion.h"
#include "device/math/vec3.h"

namespace mossvale::test {

// Default absolute tolerance per component, for results that pass through float rounding.
inline constexpr float kTolerance = 1e-5f;

inline void expect_vec_near(const Vec3& actual, const Vec3& expected, float tol = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

inline void expect_matrix_near(const Matrix4& actual, const Matrix4& expected,
                               float tol = kTolerance) {
  for (int i = 0; i < 16; ++i) {
    // Index i is row-major, so element 13 is reported as (3, 1).
    EXPECT_NEAR(actual.m[i], expected.m[i], tol) << "element (" << i / 4 << ", " << i % 4 << ")";
  }
}

inline Matrix4 matrix_from_rows(std::initializer_list<float> values) {
  Matrix4 r;
  int i = 0;
  // Values fill m in order, so they are read row by row; entries not given keep the default
  // matrix's values.
  for (float v : values) r.m[i++] = v;
  return r;
}

// q and -q are the same rotation.
inline void expect_same_rotation(const Quaternion& actual, const Quaternion& expected,
                                 float tol = kTolerance) {
  // A negative four-component dot product means the two lie in opposite hemispheres, so actual is
  // negated before comparing.
  const float sign = (actual.x * expected.x + actual.y * expected.y + actual.z * expected.z +
                      actual.w * expected.w) < 0.0f
                         ? -1.0f
                         : 1.0f;
  EXPECT_NEAR(sign * actual.x, expected.x, tol);
  EXPECT_NEAR(sign * actual.y, expected.y, tol);
  EXPECT_NEAR(sign * actual.z, expected.z, tol);
  EXPECT_NEAR(sign * actual.w, expected.w, tol);
}

}  // namespace mossvale::test
