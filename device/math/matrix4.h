#pragma once
// Matrix4: sixteen 32-bit floats, row-major; element (row, column) is at index
// 4*row + column. Points and directions are row vectors multiplied on the left
// (p' = p * M), so the translation sits in the fourth row (indices 12, 13, 14)
// and transforms compose left to right: "first A, then B" is A * B.
// The same sixteen floats load unchanged into OpenGL's column-major,
// column-vector functions.
//
// Default construction gives the identity (never an unset matrix).
//
//   matrix_identity()               the identity
//   matrix_multiply(a, b), a * b    the product a * b (first a, then b)
//   matrix_transpose(m)             rows and columns swapped
//   matrix_determinant(m)           the 4x4 determinant
//   matrix_inverse(m, out, &det)    the kit's inverse: returns false and leaves
//                                   `out` untouched when the determinant is 0;
//                                   otherwise writes the inverse and, when
//                                   `determinant` is not null, the determinant
//   matrix_inverse(m)               (geometry.h) the inverse as a new value
//
// Builders of particular matrices are in matrix_builders.h.

namespace mossvale {

struct Matrix4 {
  float m[16] = {1.0f, 0.0f, 0.0f, 0.0f,  //
                 0.0f, 1.0f, 0.0f, 0.0f,  //
                 0.0f, 0.0f, 1.0f, 0.0f,  //
                 0.0f, 0.0f, 0.0f, 1.0f};

  float& operator()(int row, int column) { return m[4 * row + column]; }
  float operator()(int row, int column) const { return m[4 * row + column]; }
  float& operator[](int index) { return m[index]; }
  float operator[](int index) const { return m[index]; }
};

static_assert(sizeof(Matrix4) == 64, "Matrix4 must be sixteen packed floats");

Matrix4 matrix_identity();
Matrix4 matrix_multiply(const Matrix4& a, const Matrix4& b);
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
bool operator==(const Matrix4& a, const Matrix4& b);
bool operator!=(const Matrix4& a, const Matrix4& b);
Matrix4 matrix_transpose(const Matrix4& m);
float matrix_determinant(const Matrix4& m);
bool matrix_inverse(const Matrix4& m, Matrix4& out, float* determinant = nullptr);

}  // namespace mossvale
