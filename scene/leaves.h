#pragma once
// Leaves and branches in the wind. Each leaf swings on a damped spring about
// its stalk, pushed by the wind and by blows from falling drops, and carries a
// small net of web threads that follows it while a drop is near; the branches
// share one gentle sway. Everything here steps on plain data: the forest
// model's frames, the web's arrays and the scene's lists.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/leaf.h"
#include "device/math/matrix4.h"
#include "device/math/vec3.h"
#include "models/model.h"

namespace mossvale {

// The net and surface every leaf shares, in leaf space, read once from the
// forest's "leaf_path" and "leaf_triangles" meshes.
struct LeafGeometry {
  std::vector<Vec3> leaf_vertices;        // kept net vertices, in vertex order
  std::vector<Vec3> leaf_vertex_normals;  // one per kept vertex
  LeafTriangleList leaf_triangles;
  // Net edges as indices into leaf_vertices.
  std::vector<std::array<std::int32_t, 2>> edges;
};

struct Branch {
  ModelFrame* frame = nullptr;
  const Matrix4* combined_matrix = nullptr;
  Matrix4* local_matrix = nullptr;
  Matrix4 rest_matrix;
};
using BranchList = std::vector<Branch>;

// First call (empty list): reads the shared net and surface, creates one leaf
// per "Leaves%02d" frame and appends each leaf's net to the web (fixed nodes,
// LeafLink springs). Later calls re-link existing leaves to the re-created
// frames by name and reset their motion; the nets stay in the web. Returns the
// number of leaves (0 without a "leaf_path" frame).
int build_leaves(Model& forest, Cobweb& web, LeafGeometry& geometry, LeafList& leaves);

// The "Branch%02d" frames; returns their number.
int build_branches(Model& forest, BranchList& branches);

// The wind at a scene time: a direction that wanders slowly about -x in the
// horizontal plane and a strength that rises and falls, never below 0.
Vec3 wind_at(float scene_time);

// The common sway angle of every branch about its local z axis (0 at time 0).
float branch_angle_at(float scene_time);

struct LeavesStep {
  float dt = 0.0f;
  float scene_time = 0.0f;
  Vec3 wind;
  // Drop centres in web space (each the midpoint of a drop's two ends): a
  // leaf's net follows the leaf only while one of them is within 30 units.
  std::span<const Vec3> drop_centres;
};

// One step: every leaf's spring, the forest's frame matrices recomputed, the
// nets of leaves near a drop moved with their leaf, and the branch sway.
void update_leaves_and_branches(const LeavesStep& step, Model& forest, Cobweb& web,
                                const LeafGeometry& geometry, LeafList& leaves, BranchList& branches);

}  // namespace mossvale
