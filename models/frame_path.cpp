/*
 * Turns numbered frames of a model into polylines with per-point normals. build_named_paths calls
 * build_path_from_frame for each name, which copies positions from the frame's first mesh as
 * frame-local points and sums their segment lengths. compute_path_normals then places each point
 * in world space and takes the normal of the nearest vertex among the meshes reference_meshes
 * gathers, using whatever the frames' combined matrices hold at that moment.
 */
#include "models/frame_path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"
#include "models/mesh.h"
#include "models/model.h"
#include "models/model_frame.h"

namespace mossvale {

namespace {

Vec3 read_vec3(const std::uint8_t* p) {
  Vec3 v;
  std::memcpy(&v, p, sizeof(Vec3));
  return v;
}

// The drawable (or loaded) mesh of a model mesh, as the path reader sees it.
const Mesh* first_mesh_of(const ModelFrame& frame) {
  if (frame.meshes.empty() || !frame.meshes.front()) return nullptr;
  // The head of the frame's mesh list (the list is kept newest first).
  return &frame.meshes.front()->skin.mesh;
}

}  // namespace

int build_path_from_frame(const ModelFrame* frame, FramePath& path) {
  // Resetting first means every early return leaves an empty path with a null matrix and zero
  // length.
  path = FramePath{};
  if (frame == nullptr) return 0;
  const Mesh* mesh = first_mesh_of(*frame);
  if (mesh == nullptr) return 0;
  // Odd counts round down: 11 vertices give 5 points.
  const std::uint32_t n = mesh->vertex_count / 2;
  const std::uint32_t stride = mesh->stride;
  const auto bytes = mesh->lock_vertices();
  // Refuses a stride too small for a position, or a buffer shorter than the points read; with
  // stride 32 and 5 points the buffer needs at least 160 bytes.
  if (stride < sizeof(Vec3) || bytes.size() < static_cast<std::size_t>(n) * stride) return 0;
  path.frame_matrix = &frame->combined;
  path.points.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) path.points.push_back(read_vec3(bytes.data() + i * stride));
  // Measured in frame coordinates: points (0,0,0), (3,4,0), (3,4,2) give 5 + 2 = 7.
  for (std::size_t i = 1; i < path.points.size(); ++i)
    path.length += vec_distance(path.points[i - 1], path.points[i]);
  path.normals.assign(path.points.size(), Vec3{});
  return static_cast<int>(n);
}

void compute_path_normals(std::vector<FramePath>& paths, const std::vector<ReferenceMesh>& meshes) {
  for (FramePath& path : paths) {
    path.normals.assign(path.points.size(), Vec3{});
    if (path.frame_matrix == nullptr) continue;
    const Quaternion inverse_path = quaternion_inverse(quaternion_rotation_matrix(*path.frame_matrix));
    for (std::size_t j = 0; j < path.points.size(); ++j) {
      const Vec3 p = transform_point(path.points[j], *path.frame_matrix);
      // The nearest distance carries across all reference meshes, so the closest vertex of any
      // mesh wins; a point with no vertex nearer than 100000 keeps a zero normal.
      float best = 100000.0f;
      for (const ReferenceMesh& ref : meshes) {
        if (ref.mesh == nullptr || ref.matrix == nullptr) continue;
        const Mesh& mesh = *ref.mesh;
        const VertexLayout layout = vertex_layout(mesh.fvf);
        const auto bytes = mesh.lock_vertices();
        const std::uint32_t stride = mesh.stride;
        if (stride < sizeof(Vec3)) continue;
        const int normal_at =
            layout.normal >= 0 && static_cast<std::size_t>(layout.normal) + sizeof(Vec3) <= stride ? layout.normal : -1;
        // Clamps to the vertices the buffer really holds: vertex_count 100 with 2400 bytes at
        // stride 32 gives 75.
        const std::size_t count = std::min<std::size_t>(mesh.vertex_count, bytes.size() / stride);
        const Matrix4 turn = matrix_rotation_quaternion(
            quaternion_multiply(quaternion_rotation_matrix(*ref.matrix), inverse_path));
        for (std::size_t v = 0; v < count; ++v) {
          const std::uint8_t* vertex = bytes.data() + v * stride;
          const float d = vec_distance(p, transform_point(read_vec3(vertex), *ref.matrix));
          if (d < best) {
            best = d;
            // The vertex's normal, turned into the path's frame; a vertex
            // format without a normal (or one that would end past the
            // vertex) leaves the point's normal at zero.
            if (normal_at >= 0) {
              path.normals[j] = transform_point(read_vec3(vertex + normal_at), turn);
            } else {
              path.normals[j] = Vec3{};
            }
          }
        }
      }
    }
  }
}

int build_named_paths(const Model& model, const char* name_format, std::vector<FramePath>& paths) {
  paths.clear();
  for (int i = 0; i < 100; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, name_format, i);
    const ModelFrame* frame = model.find_frame(name);
    // A gap ends the scan: with path00, path01 and path03 only the first two are read.
    if (frame == nullptr) break;
    FramePath path;
    // A short frame is skipped without ending the scan, so a path's position in paths can differ
    // from its number.
    if (build_path_from_frame(frame, path) >= 2) paths.push_back(std::move(path));
  }
  return static_cast<int>(paths.size());
}

std::vector<ReferenceMesh> reference_meshes(const Model& model, std::string_view fragment) {
  std::vector<ModelMesh*> meshes;
  std::vector<const Matrix4*> matrices;
  model.collect_frames_containing(fragment, meshes, matrices);
  std::vector<ReferenceMesh> result;
  // Meshes and matrices are paired by position, up to the shorter list, and null meshes are
  // dropped.
  for (std::size_t i = 0; i < meshes.size() && i < matrices.size(); ++i)
    if (meshes[i] != nullptr) result.push_back({&meshes[i]->skin.mesh, matrices[i]});
  return result;
}

}  // namespace mossvale
