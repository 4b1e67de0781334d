/*
 * Builds translation, scaling, rotation, view and projection matrices for row vectors (p' = p *
 * M). Most start from a default Matrix4, which is the identity, and overwrite only the entries
 * that differ. The perspective builders start from zero_matrix instead. matrix_transformation
 * composes the other builders in a fixed order and skips each step whose pointer is null.
 */
#include "device/math/matrix_builders.h"

#include "device/math/elementary.h"

namespace mossvale {

Matrix4 matrix_translation(float x, float y, float z) {
  Matrix4 r;
  // Offsets go in row 3 because the row vector's w of 1 picks that row: (1,2,3,1) times a
  // translation by (5,0,0) gives (6,2,3,1).
  r(3, 0) = x;
  r(3, 1) = y;
  r(3, 2) = z;
  return r;
}

Matrix4 matrix_translation(const Vec3& t) { return matrix_translation(t.x, t.y, t.z); }

Matrix4 matrix_scaling(float sx, float sy, float sz) {
  Matrix4 r;
  r(0, 0) = sx;
  r(1, 1) = sy;
  r(2, 2) = sz;
  return r;
}

Matrix4 matrix_rotation_x(float angle) {
  const float c = float_cos(angle);
  const float s = float_sin(angle);
  Matrix4 r;
  // With angle pi/2, c is near 0 and s is 1, so (0,1,0) times this matrix is row 1, (0,0,1): y
  // turns onto z.
  r(1, 1) = c;
  r(1, 2) = s;
  r(2, 1) = -s;
  r(2, 2) = c;
  return r;
}

Matrix4 matrix_rotation_y(float angle) {
  const float c = float_cos(angle);
  const float s = float_sin(angle);
  Matrix4 r;
  r(0, 0) = c;
  r(0, 2) = -s;
  r(2, 0) = s;
  r(2, 2) = c;
  return r;
}

Matrix4 matrix_rotation_z(float angle) {
  const float c = float_cos(angle);
  const float s = float_sin(angle);
  Matrix4 r;
  r(0, 0) = c;
  r(0, 1) = s;
  r(1, 0) = -s;
  r(1, 1) = c;
  return r;
}

Matrix4 matrix_rotation_axis(const Vec3& axis, float angle) {
  // Only the axis direction counts. For axis (1,0,0) the entries reduce to rotation_x: (1,1)=c,
  // (1,2)=s, (2,1)=-s.
  const Vec3 n = vec_normalized(axis);
  const float c = float_cos(angle);
  const float s = float_sin(angle);
  const float k = 1.0f - c;
  Matrix4 r;
  r(0, 0) = k * n.x * n.x + c;
  r(0, 1) = k * n.x * n.y + s * n.z;
  r(0, 2) = k * n.x * n.z - s * n.y;
  r(1, 0) = k * n.y * n.x - s * n.z;
  r(1, 1) = k * n.y * n.y + c;
  r(1, 2) = k * n.y * n.z + s * n.x;
  r(2, 0) = k * n.z * n.x + s * n.y;
  r(2, 1) = k * n.z * n.y - s * n.x;
  r(2, 2) = k * n.z * n.z + c;
  return r;
}

Matrix4 matrix_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  // The leftmost factor applies first to a row vector, so roll comes before pitch, and pitch
  // before yaw.
  return matrix_rotation_z(roll) * matrix_rotation_x(pitch) * matrix_rotation_y(yaw);
}

Matrix4 matrix_rotation_quaternion(const Quaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
  Matrix4 r;
  r(0, 0) = 1.0f - 2.0f * (yy + zz);
  r(0, 1) = 2.0f * (xy + zw);
  r(0, 2) = 2.0f * (xz - yw);
  r(1, 0) = 2.0f * (xy - zw);
  r(1, 1) = 1.0f - 2.0f * (xx + zz);
  r(1, 2) = 2.0f * (yz + xw);
  r(2, 0) = 2.0f * (xz + yw);
  r(2, 1) = 2.0f * (yz - xw);
  r(2, 2) = 1.0f - 2.0f * (xx + yy);
  return r;
}

Matrix4 matrix_transformation(const Vec3* scaling_center, const Quaternion* scaling_rotation,
                              const Vec3* scaling, const Vec3* rotation_center,
                              const Quaternion* rotation, const Vec3* translation) {
  Matrix4 r;
  // Scaling about the scaling centre, along the axes turned by the scaling
  // rotation: Msc^-1 * Msr^-1 * Ms * Msr * Msc.
  if (scaling != nullptr) {
    const Vec3 sc = scaling_center != nullptr ? *scaling_center : Vec3{};
    // The transpose of a rotation matrix is its inverse, which gives Msr^-1 without a general
    // inversion. scaling_center and scaling_rotation are read only when scaling is given.
    const Matrix4 sr = scaling_rotation != nullptr ? matrix_rotation_quaternion(*scaling_rotation)
                                                   : Matrix4{};
    r = matrix_translation(-sc) * matrix_transpose(sr) * matrix_scaling(scaling->x, scaling->y,
                                                                        scaling->z) *
        sr * matrix_translation(sc);
  }
  // Rotation about the rotation centre: Mrc^-1 * Mr * Mrc.
  if (rotation != nullptr) {
    const Vec3 rc = rotation_center != nullptr ? *rotation_center : Vec3{};
    r = r * matrix_translation(-rc) * matrix_rotation_quaternion(*rotation) *
        matrix_translation(rc);
  }
  if (translation != nullptr) r = r * matrix_translation(*translation);
  return r;
}

Matrix4 matrix_rotation_about_center(const Vec3& rotation_center, const Quaternion& rotation) {
  return matrix_transformation(nullptr, nullptr, nullptr, &rotation_center, &rotation, nullptr);
}

namespace {

// The camera axes fill the columns, so a point times this matrix gives its components along x, y
// and z. Row 3 subtracts the eye's components, which maps the eye to the origin.
Matrix4 view_from_axes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& eye) {
  Matrix4 r;
  r(0, 0) = x.x;
  r(0, 1) = y.x;
  r(0, 2) = z.x;
  r(1, 0) = x.y;
  r(1, 1) = y.y;
  r(1, 2) = z.y;
  r(2, 0) = x.z;
  r(2, 1) = y.z;
  r(2, 2) = z.z;
  r(3, 0) = -vec_dot(x, eye);
  r(3, 1) = -vec_dot(y, eye);
  r(3, 2) = -vec_dot(z, eye);
  return r;
}

Matrix4 zero_matrix() {
  Matrix4 r;
  // A default Matrix4 is the identity, but a perspective matrix needs 0 at (3,3) so that w comes
  // only from z.
  for (float& e : r.m) e = 0.0f;
  return r;
}

}  // namespace

Matrix4 matrix_look_at_lh(const Vec3& eye, const Vec3& at, const Vec3& up) {
  const Vec3 z = vec_normalized(at - eye);
  const Vec3 x = vec_normalized(vec_cross(up, z));
  const Vec3 y = vec_cross(z, x);
  return view_from_axes(x, y, z, eye);
}

Matrix4 matrix_look_at_rh(const Vec3& eye, const Vec3& at, const Vec3& up) {
  const Vec3 z = vec_normalized(eye - at);
  const Vec3 x = vec_normalized(vec_cross(up, z));
  const Vec3 y = vec_cross(z, x);
  return view_from_axes(x, y, z, eye);
}

Matrix4 matrix_perspective_fov_lh(float fovy, float aspect, float zn, float zf) {
  const float ys = 1.0f / float_tan(fovy * 0.5f);
  Matrix4 r = zero_matrix();
  r(0, 0) = ys / aspect;
  r(1, 1) = ys;
  // Maps view depth zn to 0 and zf to 1 after the divide by w = z. With zn 1 and zf 101, (2,2) and
  // (3,2) are 1.01 and -1.01, so z 101 gives 101/101.
  r(2, 2) = zf / (zf - zn);
  r(2, 3) = 1.0f;
  r(3, 2) = -zn * zf / (zf - zn);
  return r;
}

Matrix4 matrix_perspective_fov_rh(float fovy, float aspect, float zn, float zf) {
  const float ys = 1.0f / float_tan(fovy * 0.5f);
  Matrix4 r = zero_matrix();
  r(0, 0) = ys / aspect;
  r(1, 1) = ys;
  r(2, 2) = zf / (zn - zf);
  r(2, 3) = -1.0f;
  r(3, 2) = zn * zf / (zn - zf);
  return r;
}

Matrix4 matrix_ortho_lh(float width, float height, float zn, float zf) {
  Matrix4 r;
  r(0, 0) = 2.0f / width;
  r(1, 1) = 2.0f / height;
  // Depth becomes (z - zn)/(zf - zn): with zn 0 and zf 10, z 5 maps to 0.5.
  r(2, 2) = 1.0f / (zf - zn);
  r(3, 2) = zn / (zn - zf);
  return r;
}

Matrix4 matrix_ortho_rh(float width, float height, float zn, float zf) {
  Matrix4 r = matrix_ortho_lh(width, height, zn, zf);
  // With (3,2) kept at zn/(zn-zf), depth becomes (z + zn)/(zn - zf), which is 0 at z = -zn and 1
  // at z = -zf.
  r(2, 2) = 1.0f / (zn - zf);
  return r;
}

Matrix4 matrix_ortho_off_center_lh(float left, float right, float bottom, float top, float zn,
                                   float zf) {
  Matrix4 r;
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = 1.0f / (zf - zn);
  // Moves the centre of the range to 0: with left 0 and right 800, (0,0) is 1/400 and (3,0) is -1,
  // so x 0 maps to -1 and x 800 maps to 1.
  r(3, 0) = (left + right) / (left - right);
  r(3, 1) = (top + bottom) / (bottom - top);
  r(3, 2) = zn / (zn - zf);
  return r;
}

}  // namespace mossvale
