/*
 * Core Matrix4 arithmetic: products, exact equality, transpose, determinant and inverse. The
 * determinant and the inverse share one pass, minors_of, which computes the twelve 2x2 minors of
 * the upper and lower row pairs. determinant_of combines them, and matrix_inverse reuses them for
 * the adjugate.
 */
#include "device/math/matrix4.h"

namespace mossvale {

Matrix4 matrix_identity() { return Matrix4{}; }

// Entry (row, col) is row `row` of a dotted with column `col` of b; with row vectors, p * (a * b)
// applies a before b.
Matrix4 matrix_multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) +
                    a(row, 3) * b(3, col);
    }
  }
  return r;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) { return matrix_multiply(a, b); }

// Compares all sixteen floats exactly: -0 equals +0, and a NaN entry makes a matrix unequal even
// to itself.
bool operator==(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i) {
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}

bool operator!=(const Matrix4& a, const Matrix4& b) { return !(a == b); }

Matrix4 matrix_transpose(const Matrix4& m) {
  Matrix4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r(row, col) = m(col, row);
  }
  return r;
}

namespace {

// Cofactor expansion through the 2x2 minors of the lower two rows and the
// upper two rows (Laplace expansion along rows 0-1 / 2-3).
struct Minors {
  // Index k of s and of c covers the same column pair, in the order (0,1), (0,2), (0,3), (1,2),
  // (1,3), (2,3), so s[k] and c[5-k] use complementary columns.
  float s[6];  // 2x2 minors of rows 0 and 1
  float c[6];  // 2x2 minors of rows 2 and 3
};

Minors minors_of(const Matrix4& m) {
  const float* a = m.m;
  Minors r;
  r.s[0] = a[0] * a[5] - a[4] * a[1];
  r.s[1] = a[0] * a[6] - a[4] * a[2];
  r.s[2] = a[0] * a[7] - a[4] * a[3];
  r.s[3] = a[1] * a[6] - a[5] * a[2];
  r.s[4] = a[1] * a[7] - a[5] * a[3];
  r.s[5] = a[2] * a[7] - a[6] * a[3];
  r.c[5] = a[10] * a[15] - a[14] * a[11];
  r.c[4] = a[9] * a[15] - a[13] * a[11];
  r.c[3] = a[9] * a[14] - a[13] * a[10];
  r.c[2] = a[8] * a[15] - a[12] * a[11];
  r.c[1] = a[8] * a[14] - a[12] * a[10];
  r.c[0] = a[8] * a[13] - a[12] * a[9];
  return r;
}

// Each upper minor is multiplied by the lower minor of the remaining two columns, with the Laplace
// signs. For the identity only s[0] and c[5] are nonzero, both 1, which gives 1.
float determinant_of(const Minors& n) {
  return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] -
         n.s[4] * n.c[1] + n.s[5] * n.c[0];
}

}  // namespace

float matrix_determinant(const Matrix4& m) { return determinant_of(minors_of(m)); }

// The inverse is built in a local and copied at the end, so m and out may be one object. Only an
// exact zero determinant is rejected.
bool matrix_inverse(const Matrix4& m, Matrix4& out, float* determinant) {
  const Minors n = minors_of(m);
  const float det = determinant_of(n);
  if (det == 0.0f) return false;
  const float* a = m.m;
  const float* s = n.s;
  const float* c = n.c;
  const float inv = 1.0f / det;
  Matrix4 r;
  float* b = r.m;
  b[0] = (a[5] * c[5] - a[6] * c[4] + a[7] * c[3]) * inv;
  b[1] = (-a[1] * c[5] + a[2] * c[4] - a[3] * c[3]) * inv;
  b[2] = (a[13] * s[5] - a[14] * s[4] + a[15] * s[3]) * inv;
  b[3] = (-a[9] * s[5] + a[10] * s[4] - a[11] * s[3]) * inv;
  b[4] = (-a[4] * c[5] + a[6] * c[2] - a[7] * c[1]) * inv;
  b[5] = (a[0] * c[5] - a[2] * c[2] + a[3] * c[1]) * inv;
  b[6] = (-a[12] * s[5] + a[14] * s[2] - a[15] * s[1]) * inv;
  b[7] = (a[8] * s[5] - a[10] * s[2] + a[11] * s[1]) * inv;
  b[8] = (a[4] * c[4] - a[5] * c[2] + a[7] * c[0]) * inv;
  b[9] = (-a[0] * c[4] + a[1] * c[2] - a[3] * c[0]) * inv;
  b[10] = (a[12] * s[4] - a[13] * s[2] + a[15] * s[0]) * inv;
  b[11] = (-a[8] * s[4] + a[9] * s[2] - a[11] * s[0]) * inv;
  b[12] = (-a[4] * c[3] + a[5] * c[1] - a[6] * c[0]) * inv;
  b[13] = (a[0] * c[3] - a[1] * c[1] + a[2] * c[0]) * inv;
  b[14] = (-a[12] * s[3] + a[13] * s[1] - a[14] * s[0]) * inv;
  b[15] = (a[8] * s[3] - a[9] * s[1] + a[10] * s[0]) * inv;
  out = r;
  if (determinant != nullptr) *determinant = det;
  return true;
}

}  // namespace mossvale
