#include "creatures/path_sampling.h"

#include <algorithm>

#include "device/math/directions.h"

namespace mossvale {

namespace {

// up made perpendicular to direction (turned from direction by a right angle
// towards up).
Vec3 up_across(const Vec3& direction, const Vec3& up) { return perpendicular_towards(direction, up); }

}  // namespace

bool sample_path(const FramePath& path, float t, PathSample& sample) {
  const std::size_t n = path.points.size();
  if (n < 2 || !(path.length > 0.0f)) return false;
  t = std::clamp(t, 0.0f, 1.0f);
  const float s = t * path.length;
  // The first segment whose accumulated end reaches s; the last one catches
  // any rounding shortfall at t = 1.
  std::size_t i = 0;
  float c = 0.0f;
  for (i = 0; i + 1 < n; ++i) {
    c += vec_distance(path.points[i], path.points[i + 1]);
    if (c >= s) break;
  }
  if (i + 1 >= n) {
    i = n - 2;
    c = s;
  }
  const Vec3& a = path.points[i];
  const Vec3& b = path.points[i + 1];
  const float r = c - s;
  const float segment = vec_distance(a, b);
  Vec3 p = b + vec_normalized(a - b) * r;
  Vec3 d = vec_normalized(b - a);
  const float f = segment > 0.0f ? r / segment : 0.0f;
  const bool has_normals = path.normals.size() == n;
  const Vec3 ni = has_normals ? path.normals[i] : Vec3(0.0f, 0.0f, 1.0f);
  const Vec3 nj = has_normals ? path.normals[i + 1] : Vec3(0.0f, 0.0f, 1.0f);
  Vec3 u = up_across(d, vec_normalized(ni * f + nj * (1.0f - f)));

  // Corner smoothing towards the bisector at the nearer inner corner.
  bool corner = false;
  Vec3 l, m, o;
  float g = 0.0f, sign = 1.0f;
  if (f >= 0.5f) {
    if (i >= 1) {
      corner = true;
      l = path.points[i];
      m = path.points[i - 1];
      o = path.points[i + 1];
      g = (f - 0.5f) * 2.0f;
      sign = -1.0f;
    }
  } else if (i + 3 <= n) {
    corner = true;
    l = path.points[i + 1];
    m = path.points[i + 2];
    o = path.points[i];
    g = (0.5f - f) * 2.0f;
    sign = 1.0f;
  }
  if (corner) {
    const Vec3 e = vec_normalized(l - o);
    const Vec3 w = vec_normalized(vec_normalized(m - l) + e);
    const Vec3 blended = vec_normalized((e * (1.0f - g) + w * g) * sign);
    if (vec_length(blended) > 0.0f) {
      d = blended;
      u = up_across(d, u);
    }
  }
  sample.position = p;
  sample.direction = d;
  sample.up = u;
  return true;
}

}  // namespace mossvale
