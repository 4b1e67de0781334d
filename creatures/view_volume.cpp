#include "creatures/view_volume.h"

#include "device/math/geometry.h"

namespace mossvale {

bool bodies_touch(const Body& a, const Body& b) {
  return vec_distance(a.centre, b.centre) < a.radius + b.radius;
}

ViewVolume::ViewVolume(const Matrix4& m) {
  // Clip coordinates are sums over the matrix's columns: x = p . column 0
  // and so on. A point is inside where -w <= x <= w, -w <= y <= w and
  // 0 <= z <= w, which gives one plane per inequality.
  auto column = [&m](int c, float& a, float& b, float& cc, float& d) {
    a = m(0, c);
    b = m(1, c);
    cc = m(2, c);
    d = m(3, c);
  };
  float w[4], x[4], y[4], z[4];
  column(3, w[0], w[1], w[2], w[3]);
  column(0, x[0], x[1], x[2], x[3]);
  column(1, y[0], y[1], y[2], y[3]);
  column(2, z[0], z[1], z[2], z[3]);
  const float signs[6][4] = {{1, 1, 0, 0}, {1, -1, 0, 0}, {1, 0, 1, 0}, {1, 0, -1, 0}, {0, 0, 0, 1}, {1, 0, 0, -1}};
  empty_ = false;
  for (int k = 0; k < 6; ++k) {
    float p[4];
    for (int i = 0; i < 4; ++i) p[i] = signs[k][0] * w[i] + signs[k][1] * x[i] + signs[k][2] * y[i] + signs[k][3] * z[i];
    const Vec3 n(p[0], p[1], p[2]);
    const float length = vec_length(n);
    if (!(length > 0.0f)) {
      empty_ = true;
      return;
    }
    planes_[static_cast<std::size_t>(k)] = {n * (1.0f / length), p[3] / length};
  }
}

bool ViewVolume::sees(const Vec3& centre, float radius) const {
  if (empty_) return false;
  for (const Plane& plane : planes_)
    if (vec_dot(plane.normal, centre) + plane.offset < -radius) return false;
  return true;
}

}  // namespace mossvale
