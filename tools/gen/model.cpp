/*
 * Merges, transforms and re-winds meshes, searches the frame tree, and measures a model's centre
 * and radius. Each frame's matrix is multiplied in front of the product accumulated from its
 * ancestors, so a walk from a root down to any frame yields that frame's model-space matrix.
 * model_bounds makes two full passes over every vertex: the first sums positions for the centre,
 * the second measures distances from that centre.
 */
#include "tools/gen/model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace mossvale::gen {

// Vertex indices of the appended faces are shifted by the old vertex count, e.g. with 10 existing
// vertices the face {0,1,2} becomes {10,11,12}.
void Mesh::append(const Mesh& other, int material_base) {
  int base = int(positions.size());
  positions.insert(positions.end(), other.positions.begin(), other.positions.end());
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  // A mesh without uvs is padded with default uvs so uvs stay one per position.
  if (other.uvs.empty())
    uvs.resize(positions.size());
  else
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  // Fills material 0 for any existing faces lacking an id, so ids stay aligned with faces before
  // new ones are pushed.
  face_materials.resize(faces.size(), 0);
  for (size_t i = 0; i < other.faces.size(); ++i) {
    const auto& f = other.faces[i];
    faces.push_back({f[0] + base, f[1] + base, f[2] + base});
    int m = other.face_materials.empty() ? 0 : other.face_materials[i];
    face_materials.push_back(m + material_base);
  }
}

void Mesh::transform(const Mat4& m) {
  for (Vec3& p : positions) p = transform_point(p, m);
  // Normals are renormalised because the matrix may scale.
  for (Vec3& n : normals) n = normalize(transform_vector(n, m));
}

void Mesh::flip_winding() {
  // Swapping two corners reverses each triangle's orientation.
  for (auto& f : faces) std::swap(f[1], f[2]);
}

namespace {

// Depth-first, pre-order; the first frame with the name wins.
bool find_path(const Frame& frame, const std::string& name, Mat4 parent, Mat4& out) {
  Mat4 here = frame.matrix * parent;
  if (frame.name == name) {
    out = here;
    return true;
  }
  for (const Frame& child : frame.children)
    if (find_path(child, name, here, out)) return true;
  return false;
}

Frame* find_in(Frame& frame, const std::string& name) {
  if (frame.name == name) return &frame;
  for (Frame& child : frame.children)
    if (Frame* f = find_in(child, name)) return f;
  return nullptr;
}

// Every vertex of the frame and its children, leaving out frames whose names
// start with any of `skipped`.
void visit_vertices(const Frame& f, const Mat4& parent, const std::function<void(Vec3)>& fn,
                    const std::vector<std::string>& skipped = {}) {
  for (const std::string& prefix : skipped)
    if (!prefix.empty() && f.name.compare(0, prefix.size(), prefix) == 0) return;
  Mat4 here = f.matrix * parent;
  for (const Mesh& m : f.meshes)
    for (const Vec3& p : m.positions)
      if (!(p.x == 0 && p.y == 0 && p.z == 0)) fn(transform_point(p, here));
  for (const Frame& c : f.children) visit_vertices(c, here, fn, skipped);
}

}  // namespace

Bounds model_bounds(const Model& model, const std::vector<std::string>& radius_leaves_out) {
  Bounds b;
  for (const Frame& f : model.frames)
    visit_vertices(f, Mat4{}, [&](Vec3 p) {
      b.sum += p;
      ++b.count;
    });
  // No vertices: centre and radius keep their defaults, avoiding a division by zero.
  if (b.count == 0) return b;
  b.centre = b.sum * (1.0f / float(b.count));
  float r2 = 0;
  for (const Frame& f : model.frames)
    visit_vertices(f, Mat4{}, [&](Vec3 p) { r2 = std::max(r2, dot(p - b.centre, p - b.centre)); }, radius_leaves_out);
  b.radius = std::sqrt(r2);
  return b;
}

Frame* find_frame(Model& model, const std::string& name) {
  for (Frame& f : model.frames)
    if (Frame* found = find_in(f, name)) return found;
  return nullptr;
}

Mat4 frame_to_model(const Model& model, const std::string& name) {
  Mat4 out;
  for (const Frame& f : model.frames)
    if (find_path(f, name, Mat4{}, out)) return out;
  // An absent name yields a default Mat4.
  return Mat4{};
}

}  // namespace mossvale::gen
