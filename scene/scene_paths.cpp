/*
 * Builds creature and drop paths from numbered frames of the forest model. read_named_paths turns
 * each frame into a FramePath. build_paths fills the walk and flight lists and gives only the walk
 * paths normals from the tree meshes. attach_drop_paths needs the web's placing matrix, and turns
 * the drop paths into web nodes and links.
 */
#include "scene/scene_paths.h"

#include <cstdio>

#include "device/math/geometry.h"

namespace mossvale {

namespace {

constexpr int kMaxNamedPaths = 100;
constexpr float kSharedNodeDistance = 0.001f;

// Pairs each found mesh with its frame's matrix and skips null meshes; the pairs point into the
// model and are used at once by the callers.
std::vector<ReferenceMesh> reference_meshes(const Model& model, const char* fragment) {
  std::vector<ModelMesh*> meshes;
  std::vector<const Matrix4*> matrices;
  model.collect_frames_containing(fragment, meshes, matrices);
  std::vector<ReferenceMesh> refs;
  for (std::size_t i = 0; i < meshes.size() && i < matrices.size(); ++i)
    if (meshes[i] != nullptr) refs.push_back({&meshes[i]->skin.mesh, matrices[i]});
  return refs;
}

}  // namespace

void read_named_paths(const Model& model, const char* format, std::vector<FramePath>& paths) {
  paths.clear();
  // Names must run without gaps: with path00 and path02 but no path01, only path00 is read.
  for (int i = 0; i < kMaxNamedPaths; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    const ModelFrame* frame = model.find_frame(name);
    if (frame == nullptr) break;
    FramePath path;
    if (build_path_from_frame(frame, path) >= 2) paths.push_back(std::move(path));
  }
}

int build_paths(Model& forest, std::vector<FramePath>& walk_paths, std::vector<FramePath>& fly_paths) {
  // Path points are taken with an identity root matrix.
  forest.update_frame_matrices(Matrix4{});
  read_named_paths(forest, "path%02d", walk_paths);
  read_named_paths(forest, "fly_path%02d", fly_paths);
  compute_path_normals(walk_paths, reference_meshes(forest, "tree"));
  return static_cast<int>(walk_paths.size());
}

int attach_drop_paths(const Model& forest, Cobweb& web) {
  if (web.placing_matrix == nullptr) return 0;
  std::vector<FramePath> paths;
  read_named_paths(forest, "drops_path%02d", paths);
  compute_path_normals(paths, reference_meshes(forest, "tree_branch01"));
  const Matrix4 to_web = matrix_inverse(*web.placing_matrix);

  std::vector<WebNode> local_nodes;
  std::vector<WebLink> local_links;
  for (const FramePath& path : paths) {
    std::int32_t previous = -1;
    for (std::size_t j = 0; j < path.points.size(); ++j) {
      // From frame space to world by the path's frame matrix, then into web space by the inverse
      // placing matrix.
      const Vec3 p = transform_point(transform_point(path.points[j], *path.frame_matrix), to_web);
      std::int32_t current = -1;
      // Searches the nodes of every path so far, so a point closer than 0.001 to an earlier one
      // reuses it and paths join there.
      for (std::size_t n = 0; n < local_nodes.size(); ++n)
        if (vec_distance(local_nodes[n].position, p) < kSharedNodeDistance) {
          current = static_cast<std::int32_t>(n);
          break;
        }
      if (current < 0) {
        WebNode node(p, 1.0f, 1);
        node.normal = path.normals[j];
        local_nodes.push_back(node);
        current = static_cast<std::int32_t>(local_nodes.size() - 1);
      }
      if (previous >= 0) {
        WebLink link;
        link.a = previous;
        link.b = current;
        link.rest_length = 1.0f;
        link.stiffness = 5.0f;
        link.damping = 0.0f;
        link.kind = DropPathLink;
        local_links.push_back(link);
      }
      previous = current;
    }
  }
  // Shifts local indices past the web's existing nodes: with 50 nodes already there, local link
  // 0–1 becomes 50–51.
  const auto base = static_cast<std::int32_t>(web.nodes.size());
  web.nodes.insert(web.nodes.end(), local_nodes.begin(), local_nodes.end());
  for (WebLink& link : local_links) {
    link.a += base;
    link.b += base;
    web.links.push_back(link);
  }
  web.rebuild_adjacency();
  return static_cast<int>(local_links.size());
}

}  // namespace mossvale
