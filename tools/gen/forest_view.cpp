/*
 * Projects world points through the saver's camera into picture coordinates, and tests points
 * against bark and dew catches. picture_position builds an orthonormal camera basis from
 * saver_camera and divides by depth, and in_picture bounds its result. BarkView gathers, once,
 * every triangle under a frame whose name contains "tree" into model space; hides then casts a
 * segment from the eye to the point against them. DewCatch moves drop-path links and leaf
 * triangles into web space through the inverse of "proto_frame"'s placement, so height can drop a
 * line straight down z.
 */
#include "tools/gen/forest_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/gen/preview.h"

namespace mossvale::gen {

namespace {

// Points with a forward depth below this get no picture position, which also excludes everything
// behind the eye.
constexpr float kNearPlane = 20.0f;

// Once a frame counts as bark, every descendant counts too, even when its own name lacks "tree".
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
  // The return value is a multiple of dir, so with dir = point - eye, 1 means the point itself;
  // det near zero means the ray runs parallel to the triangle's plane.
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

// The point of a segment nearest (horizontally) to the vertical line through (x, y).
Vec3 nearest_to_fall_line(float x, float y, Vec3 a, Vec3 b) {
  // Only x and y enter t. Example: a=(0,0,5), b=(2,0,1), line through (1,3) gives t=0.5 and the
  // point (1,0,3); a segment with no horizontal extent returns a.
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return lerp(a, b, t);
}

// Height where the vertical line through (x, y) crosses a triangle, if it does.
std::optional<float> fall_line_crossing(float x, float y, const std::array<Vec3, 3>& t) {
  // d is twice the signed area seen from above, so triangles standing on edge are skipped; u and v
  // come from Cramer's rule, and points on an edge count as crossing.
  float d = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
  if (std::fabs(d) < 1e-9f) return std::nullopt;
  float u = ((x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (y - t[0].y)) / d;
  float v = ((t[1].x - t[0].x) * (y - t[0].y) - (x - t[0].x) * (t[1].y - t[0].y)) / d;
  if (u < 0 || v < 0 || u + v > 1) return std::nullopt;
  return t[0].z + (t[1].z - t[0].z) * u + (t[2].z - t[0].z) * v;
}

// Example: ("drops_path", 3) gives "drops_path03"; numbers from 100 up print three digits.
std::string numbered_name(const char* prefix, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%02d", prefix, i);
  return name;
}

}  // namespace

// x is divided by aspect, so both axes reach ±1 at the picture's edges; a point straight ahead
// lands at (0, 0).
std::optional<Vec2> picture_position(Vec3 world, float aspect) {
  const PreviewCamera cam = saver_camera(aspect);
  Vec3 f = normalize(cam.forward);
  Vec3 r = normalize(cross(f, cam.up));
  Vec3 u = cross(r, f);
  Vec3 d = world - cam.eye;
  float depth = dot(d, f);
  if (depth < kNearPlane) return std::nullopt;
  float cot = 1 / std::tan(cam.fov_y / 2);
  return Vec2{dot(d, r) / depth * cot / cam.aspect, dot(d, u) / depth * cot};
}

// Example: margin 0.1 requires |x| and |y| no greater than 0.9.
bool in_picture(Vec3 world, float margin, float aspect) {
  std::optional<Vec2> p = picture_position(world, aspect);
  return p && std::fabs(p->x) <= 1 - margin && std::fabs(p->y) <= 1 - margin;
}

// Each root frame starts from the identity, with bark off.
BarkView::BarkView(const Model& forest) {
  for (const Frame& f : forest.frames) collect_bark(f, Mat4{}, false, triangles_);
}

bool BarkView::hides(Vec3 world) const {
  const Vec3 eye = saver_camera().eye;
  Vec3 dir = world - eye;
  for (const auto& t : triangles_) {
    float hit = ray_hits_triangle(eye, dir, t);
    // Hits at or beyond 0.999 of the way are ignored, so the surface the point sits on does not
    // hide it.
    if (hit > 0 && hit < 0.999f) return true;
  }
  return false;
}

DewCatch::DewCatch(const Model& forest, float reach)
    : reach_(reach), placing_(frame_to_model(forest, "proto_frame")) {
  Model& m = const_cast<Model&>(forest);
  Mat4 to_web = inverse_affine(placing_);
  // Path frames are read in number order and the scan stops at the first missing one, but a frame
  // without meshes is only skipped.
  for (int i = 0; i < 100; ++i) {
    std::string name = numbered_name("drops_path", i);
    const Frame* f = find_frame(m, name);
    if (!f) break;
    if (f->meshes.empty()) continue;
    Mat4 to = frame_to_model(forest, name) * to_web;
    const Mesh& mesh = f->meshes[0];
    // Only the first half of the positions are chained. Example: 10 positions give 5 points and 4
    // links, 0-1 through 3-4.
    for (size_t k = 0; k + 1 < mesh.positions.size() / 2; ++k)
      links_.push_back({transform_point(mesh.positions[k], to), transform_point(mesh.positions[k + 1], to)});
  }
  // Without the leaf surface, the links already built stay and leaves_ stays empty.
  const Frame* surface = find_frame(m, "leaf_triangles");
  if (!surface || surface->meshes.empty()) return;
  const Mesh& leaf = surface->meshes[0];
  // Unlike the paths, missing Leaves numbers are skipped rather than ending the scan; each Leaves
  // frame places the whole leaf_triangles mesh with its own transform.
  for (int i = 0; i < 100; ++i) {
    std::string name = numbered_name("Leaves", i);
    if (!find_frame(m, name)) continue;
    Mat4 to = frame_to_model(forest, name) * to_web;
    for (const auto& f : leaf.faces)
      leaves_.push_back({transform_point(leaf.positions[size_t(f[0])], to), transform_point(leaf.positions[size_t(f[1])], to),
                         transform_point(leaf.positions[size_t(f[2])], to)});
  }
}

std::optional<float> DewCatch::height(float x, float y, float from_z, float* beside) const {
  std::optional<float> best;
  float best_beside = 0;
  // Keeps the highest catch strictly below from_z, and the distance of that winner. Example:
  // from_z 10, a link at 6 and a leaf at 8 give 8 with beside 0.
  auto offer = [&](float z, float distance) {
    if (z < from_z && (!best || z > *best)) {
      best = z;
      best_beside = distance;
    }
  };
  for (const auto& [a, b] : links_) {
    Vec3 p = nearest_to_fall_line(x, y, a, b);
    float distance = std::hypot(p.x - x, p.y - y);
    if (distance <= reach_) offer(p.z, distance);
  }
  for (const auto& t : leaves_)
    if (std::optional<float> z = fall_line_crossing(x, y, t)) offer(*z, 0);
  // When nothing catches, beside is set to 0.
  if (beside) *beside = best_beside;
  return best;
}

}  // namespace mossvale::gen
