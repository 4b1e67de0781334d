#include "tools/gen/forest_view.h"

#include <cmath>
#include <string>

#include "tools/gen/preview.h"

namespace mossvale::gen {

namespace {

constexpr float kNearPlane = 20.0f;

void collect_bark(const Frame& frame, const Mat4& parent, bool bark, std::vector<std::array<Vec3, 3>>& out) {
  Mat4 combined = frame.matrix * parent;
  bark = bark || frame.name.find("tree") != std::string::npos;
  if (bark)
    for (const Mesh& m : frame.meshes)
      for (const auto& f : m.faces)
        out.push_back({transform_point(m.positions[size_t(f[0])], combined),
                       transform_point(m.positions[size_t(f[1])], combined),
                       transform_point(m.positions[size_t(f[2])], combined)});
  for (const Frame& child : frame.children) collect_bark(child, combined, bark, out);
}

// Distance along the ray (origin, dir) to the triangle, or a negative value.
float ray_hits_triangle(Vec3 origin, Vec3 dir, const std::array<Vec3, 3>& t) {
  Vec3 e1 = t[1] - t[0], e2 = t[2] - t[0];
  Vec3 p = cross(dir, e2);
  float det = dot(e1, p);
  if (std::fabs(det) < 1e-9f) return -1;
  float inv = 1 / det;
  Vec3 s = origin - t[0];
  float u = dot(s, p) * inv;
  if (u < 0 || u > 1) return -1;
  Vec3 q = cross(s, e1);
  float v = dot(dir, q) * inv;
  if (v < 0 || u + v > 1) return -1;
  return dot(e2, q) * inv;
}

}  // namespace

std::optional<Vec2> picture_position(Vec3 world) {
  const PreviewCamera cam = saver_camera();
  Vec3 f = normalize(cam.forward);
  Vec3 r = normalize(cross(f, cam.up));
  Vec3 u = cross(r, f);
  Vec3 d = world - cam.eye;
  float depth = dot(d, f);
  if (depth < kNearPlane) return std::nullopt;
  float cot = 1 / std::tan(cam.fov_y / 2);
  return Vec2{dot(d, r) / depth * cot / cam.aspect, dot(d, u) / depth * cot};
}

bool in_picture(Vec3 world, float margin) {
  std::optional<Vec2> p = picture_position(world);
  return p && std::fabs(p->x) <= 1 - margin && std::fabs(p->y) <= 1 - margin;
}

BarkView::BarkView(const Model& forest) {
  for (const Frame& f : forest.frames) collect_bark(f, Mat4{}, false, triangles_);
}

bool BarkView::hides(Vec3 world) const {
  const Vec3 eye = saver_camera().eye;
  Vec3 dir = world - eye;
  for (const auto& t : triangles_) {
    float hit = ray_hits_triangle(eye, dir, t);
    if (hit > 0 && hit < 0.999f) return true;
  }
  return false;
}

}  // namespace mossvale::gen
