/*
 * Decides visibility by testing straight lines from the eye against every still-forest triangle,
 * stored as a corner and two edges. The model constructor builds those triangles from a fresh
 * split, with the frame matrices as they stand.
 */
#include "scene/forest_sight.h"

#include <cmath>

#include "device/math/geometry.h"

namespace mossvale {

ForestSight::ForestSight(const Vec3& eye, const ViewVolume& view, const DepthMesh& still) : eye_(eye), view_(view) {
  // Indices are taken three at a time; a leftover partial triangle is ignored.
  for (std::size_t i = 0; i + 2 < still.indices.size(); i += 3) {
    const Vec3& a = still.positions[still.indices[i]];
    triangles_.push_back({a, still.positions[still.indices[i + 1]] - a, still.positions[still.indices[i + 2]] - a});
  }
}

namespace {
DepthMesh still_mesh(const Model& forest) {
  DepthMesh mesh;
  build_depth_mesh(split_forest(forest).still, mesh);
  return mesh;
}
}  // namespace

ForestSight::ForestSight(const Vec3& eye, const ViewVolume& view, const Model& forest)
    : ForestSight(eye, view, still_mesh(forest)) {}

bool ForestSight::hidden(const Vec3& point) const {
  const Vec3 d = point - eye_;
  const float reach = vec_length(d);
  // A point at the eye, or a distance that is NaN, counts as not hidden.
  if (!(reach > 0.0f)) return false;
  const Vec3 dir = d * (1.0f / reach);
  // Moller and Trumbore's ray and triangle test, both sides.
  for (const Triangle& t : triangles_) {
    const Vec3 p = vec_cross(dir, t.e2);
    const float det = vec_dot(t.e1, p);
    if (std::fabs(det) < 1e-9f) continue;
    const float inv = 1.0f / det;
    const Vec3 s = eye_ - t.a;
    const float u = vec_dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) continue;
    const Vec3 q = vec_cross(s, t.e1);
    const float v = vec_dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) continue;
    const float along = vec_dot(t.e2, q) * inv;
    // `dir` has unit length, so `along` is the distance to the hit; only bark strictly between eye
    // and point hides it.
    if (along > 0.0f && along < reach) return true;
  }
  return false;
}

bool ForestSight::sees(const Body& body) const {
  if (!view_.sees(body)) return false;
  if (!hidden(body.centre)) return true;
  const Vec3 line = vec_normalized(body.centre - eye_);
  Vec3 across = vec_cross(line, Vec3(0.0f, 0.0f, 1.0f));
  // With the line of sight nearly along z the cross product vanishes, so x is used instead.
  if (vec_length(across) < 1e-4f) across = vec_cross(line, Vec3(1.0f, 0.0f, 0.0f));
  across = vec_normalized(across) * body.radius;
  const Vec3 up = vec_normalized(vec_cross(across, line)) * body.radius;
  for (const Vec3& rim : {across, across * -1.0f, up, up * -1.0f})
    if (!hidden(body.centre + rim)) return true;
  return false;
}

}  // namespace mossvale
