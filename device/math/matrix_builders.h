#pragma once
// Builders of the particular matrices the program uses. All follow the
// row-vector convention of matrix4.h (p' = p * M, translation in row 4) and
// give the results the Direct3D extension kit publishes for the same calls.
//
//   matrix_translation(x, y, z)      identity with row 4 = (x, y, z, 1)
//   matrix_scaling(sx, sy, sz)       diagonal (sx, sy, sz, 1)
//   matrix_rotation_x/y/z(a)         rotation by a about one axis; seen from the
//                                    positive end of the axis in a left-handed
//                                    frame the turn is clockwise, e.g.
//                                    rotation_x: rows (1 0 0), (0 c s), (0 -s c)
//                                    rotation_y: rows (c 0 -s), (0 1 0), (s 0 c)
//                                    rotation_z: rows (c s 0), (-s c 0), (0 0 1)
//   matrix_rotation_axis(axis, a)    rotation by a about axis (normalised first;
//                                    same sense as rotation_x for (1, 0, 0))
//   matrix_rotation_yaw_pitch_roll(yaw, pitch, roll)
//                                    rotation_z(roll) * rotation_x(pitch) *
//                                    rotation_y(yaw): roll first, then pitch,
//                                    then yaw
//   matrix_rotation_quaternion(q)    the rotation matrix of q (q assumed unit)
//   matrix_transformation(sc, sr, s, rc, r, t)
//       Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt with
//       Msc/Mrc = translation to the scaling/rotation centre, Msr/Mr = rotation
//       of the scaling-rotation/rotation quaternion, Ms = scaling by s,
//       Mt = translation by t. Every argument may be null and then stands for
//       no such step (identity).
//   matrix_rotation_about_center(center, q)
//       matrix_transformation with only the rotation centre and the rotation.
//   matrix_look_at_lh(eye, at, up)   left-handed view matrix: z = normalise(at -
//                                    eye), x = normalise(cross(up, z)),
//                                    y = cross(z, x); rows (x.x y.x z.x 0),
//                                    (x.y y.y z.y 0), (x.z y.z z.z 0),
//                                    (-dot(x,eye) -dot(y,eye) -dot(z,eye) 1)
//   matrix_look_at_rh(eye, at, up)   the same with z = normalise(eye - at)
//   matrix_perspective_fov_lh(fovy, aspect, zn, zf)
//       ys = cot(fovy/2), xs = ys/aspect; (0,0)=xs, (1,1)=ys,
//       (2,2)=zf/(zf-zn), (2,3)=1, (3,2)=-zn*zf/(zf-zn), everything else 0
//   matrix_perspective_fov_rh(fovy, aspect, zn, zf)
//       (0,0)=xs, (1,1)=ys, (2,2)=zf/(zn-zf), (2,3)=-1, (3,2)=zn*zf/(zn-zf)
//   matrix_ortho_lh(w, h, zn, zf)    (0,0)=2/w, (1,1)=2/h, (2,2)=1/(zf-zn),
//                                    (3,2)=zn/(zn-zf), (3,3)=1
//   matrix_ortho_rh(w, h, zn, zf)    (2,2)=1/(zn-zf), otherwise as ortho_lh
//   matrix_ortho_off_center_lh(l, r, b, t, zn, zf)
//       (0,0)=2/(r-l), (1,1)=2/(t-b), (2,2)=1/(zf-zn), (3,0)=(l+r)/(l-r),
//       (3,1)=(t+b)/(b-t), (3,2)=zn/(zn-zf), (3,3)=1
#include "device/math/matrix4.h"
#include "device/math/quaternion.h"
#include "device/math/vec3.h"

namespace mossvale {

Matrix4 matrix_translation(float x, float y, float z);
Matrix4 matrix_translation(const Vec3& t);
Matrix4 matrix_scaling(float sx, float sy, float sz);
Matrix4 matrix_rotation_x(float angle);
Matrix4 matrix_rotation_y(float angle);
Matrix4 matrix_rotation_z(float angle);
Matrix4 matrix_rotation_axis(const Vec3& axis, float angle);
Matrix4 matrix_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
Matrix4 matrix_rotation_quaternion(const Quaternion& q);
Matrix4 matrix_transformation(const Vec3* scaling_center, const Quaternion* scaling_rotation,
                              const Vec3* scaling, const Vec3* rotation_center,
                              const Quaternion* rotation, const Vec3* translation);
Matrix4 matrix_rotation_about_center(const Vec3& rotation_center, const Quaternion& rotation);
Matrix4 matrix_look_at_lh(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix4 matrix_look_at_rh(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix4 matrix_perspective_fov_lh(float fovy, float aspect, float zn, float zf);
Matrix4 matrix_perspective_fov_rh(float fovy, float aspect, float zn, float zf);
Matrix4 matrix_ortho_lh(float width, float height, float zn, float zf);
Matrix4 matrix_ortho_rh(float width, float height, float zn, float zf);
Matrix4 matrix_ortho_off_center_lh(float left, float right, float bottom, float top, float zn,
                                   float zf);

}  // namespace mossvale
