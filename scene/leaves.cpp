/*
 * Builds and moves the forest's hanging leaves and swaying branches and ties each leaf into the
 * cobweb. One net shape is read from the leaf_path mesh and copied as web nodes and links for
 * every Leaves00 .. Leaves99 frame; each step turns the leaves by a spring, updates the model's
 * matrices, carries the nets of leaves near a drop, and sways the branches.
 */
#include "scene/leaves.h"

#include <cmath>
#include <cstdio>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"
#include "models/mesh.h"
#include "models/model_frame.h"

namespace mossvale {

namespace {

constexpr float kMergeDistance = 0.01f;    // net vertices closer than this are one
constexpr float kNearDropDistance = 30.0f;  // nets follow their leaf only this near a drop
const Vec3 kRestDirection(0.0f, 1.0f, 0.0f);
const Vec3 kStalk(0.0f, -21.0f, 0.0f);      // the pivot of every leaf, in leaf space

const Mesh* first_mesh(const ModelFrame* frame) {
  if (frame == nullptr || frame->meshes.empty() || !frame->meshes.front()) return nullptr;
  return &frame->meshes.front()->skin.mesh;
}

// Removes, in order, every edge `drop` says to drop; the walk re-examines the
// slot an edge was removed from, as the later edges move up.
template <typename Drop>
void remove_edges(std::vector<std::array<std::int32_t, 2>>& edges, Drop drop) {
  for (std::size_t i = 0; i < edges.size();) {
    if (drop(edges[i]))
      edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

// Reads the shared net (edges and kept vertices) and the leaf surface.
// Returns false when the forest has no usable "leaf_path" mesh.
bool read_leaf_geometry(const Model& forest, LeafGeometry& geometry, std::vector<std::int32_t>& map,
                        std::vector<std::array<std::int32_t, 2>>& mesh_edges) {
  const Mesh* net = first_mesh(forest.find_frame("leaf_path"));
  if (net == nullptr) return false;
  const std::uint32_t vertex_count = net->vertex_count;
  // Net edges: (i0, i1) and (i1, i2) of every face; the closing edge is not a thread.
  mesh_edges.clear();
  for (std::uint32_t f = 0; f < net->face_count; ++f) {
    const std::uint32_t i0 = net->index(3 * f), i1 = net->index(3 * f + 1), i2 = net->index(3 * f + 2);
    if (i0 >= vertex_count || i1 >= vertex_count || i2 >= vertex_count) continue;  // damaged face
    mesh_edges.push_back({static_cast<std::int32_t>(i0), static_cast<std::int32_t>(i1)});
    mesh_edges.push_back({static_cast<std::int32_t>(i1), static_cast<std::int32_t>(i2)});
  }
  map.resize(vertex_count);
  for (std::uint32_t v = 0; v < vertex_count; ++v) map[v] = static_cast<std::int32_t>(v);
  // A very short edge merges its second vertex into its first.
  remove_edges(mesh_edges, [&](const std::array<std::int32_t, 2>& e) {
    if (vec_distance(net->position(e[0]), net->position(e[1])) >= kMergeDistance) return false;
    map[e[1]] = -1;
    return true;
  });
  // The second pass drops every edge left touching a removed vertex; such edges are not redirected
  // to the vertex that stayed.
  remove_edges(mesh_edges, [&](const std::array<std::int32_t, 2>& e) { return map[e[0]] < 0 || map[e[1]] < 0; });

  // Kept vertices in vertex order; edges renumbered to them.
  geometry = LeafGeometry{};
  // kept_index packs the surviving vertices in order: with vertex 2 of four removed it reads {0,
  // 1, -1, 2}. Both ends of each remaining edge are kept, so no -1 reaches geometry.edges.
  std::vector<std::int32_t> kept_index(vertex_count, -1);
  for (std::uint32_t v = 0; v < vertex_count; ++v) {
    if (map[v] < 0) continue;
    kept_index[v] = static_cast<std::int32_t>(geometry.leaf_vertices.size());
    geometry.leaf_vertices.push_back(net->position(v));
  }
  for (const auto& e : mesh_edges) geometry.edges.push_back({kept_index[e[0]], kept_index[e[1]]});

  // The surface is optional; without it the list stays empty and every vertex normal stays zero.
  if (const Mesh* surface = forest.find_mesh("leaf_triangles")) {
    for (std::uint32_t f = 0; f < surface->face_count; ++f) {
      LeafTriangle triangle;
      bool valid = true;
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t i = surface->index(3 * f + c);
        if (i >= surface->vertex_count) valid = false;
        else triangle.corners[c] = surface->position(i);
      }
      if (valid) geometry.leaf_triangles.push_back(triangle);
    }
  }
  // Each vertex takes the normal of the triangle with the nearest corner.
  geometry.leaf_vertex_normals.assign(geometry.leaf_vertices.size(), Vec3());
  for (std::size_t v = 0; v < geometry.leaf_vertices.size(); ++v) {
    float best = 10000.0f;
    for (const LeafTriangle& t : geometry.leaf_triangles)
      for (const Vec3& corner : t.corners) {
        const float d = vec_distance(corner, geometry.leaf_vertices[v]);
        if (d < best) {
          best = d;
          geometry.leaf_vertex_normals[v] = t.normal();
        }
      }
  }
  return true;
}

// Binds the leaf to its frame, takes the frame's local matrix as it stands as the rest pose, and
// zeroes all motion.
void reset_motion(Leaf& leaf, ModelFrame& frame) {
  leaf.frame = &frame;
  leaf.local_matrix = &frame.local;
  leaf.rest_matrix = frame.local;
  leaf.direction = kRestDirection;
  leaf.velocity = Vec3();
  leaf.impulse = Vec3();
  leaf.hit_point = Vec3();
}

std::string leaf_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Leaves%02d", i);
  return name;
}

void step_leaf_spring(Leaf& leaf, const Vec3& wind, float dt) {
  const Matrix4& combined = leaf.frame->combined;
  // Wind and impulse are turned into leaf space by the inverse rotation only; the hit point, being
  // a position, by the full inverse.
  const Matrix4 r = inverse_rotation(combined);
  // Dividing by 35 scales the wind: at its peak strength of 80 its length is about 2.29.
  const Vec3 w = transform_point(wind, r) / 35.0f;
  if (vec_length(leaf.impulse) > 0.001f) {
    const Vec3 j = transform_point(leaf.impulse, r);
    const Vec3 h = transform_point(leaf.hit_point, matrix_inverse(combined));
    // The push grows with the hit's distance from the stalk pivot: a hit 35 units out adds the
    // impulse divided by 100 to the velocity.
    const float lever = vec_distance(h, kStalk) / 35.0f;
    leaf.velocity += j * lever / 100.0f;
    leaf.impulse = Vec3();
  }
  // Three pulls: a spring of 4.5 back to rest, a pull of 1 toward the direction the wind bends the
  // leaf, and damping of 0.1 on the velocity.
  const Vec3 acceleration = (kRestDirection - leaf.direction) * 4.5f +
                            (vec_normalized(w + leaf.direction) - leaf.direction) * 1.0f +
                            leaf.velocity * -0.1f;
  // Velocity is updated first, so the new velocity moves the direction within the same step; the
  // direction is not renormalized.
  leaf.velocity += acceleration * dt;
  leaf.direction += leaf.velocity * dt;
  const float a = angle_between_directions(kRestDirection, leaf.direction);
  const Vec3 axis = vec_cross(kRestDirection, leaf.direction);
  // At rest (or pointing straight back) there is no axis: no turn.
  const Quaternion q = vec_length(axis) > 1e-7f ? quaternion_from_matrix(matrix_rotation_axis(axis, a))
                                                : quaternion_identity();
  *leaf.local_matrix = matrix_rotation_about_center(kStalk, q) * leaf.rest_matrix;
}

// Moves the leaf's net nodes with the leaf (only called while a drop is near).
void follow_leaf(const Leaf& leaf, const Matrix4& leaf_to_web, const LeafGeometry& geometry, Cobweb& web) {
  // Normals take only the rotation, so the translation does not shift them.
  const Matrix4 turn = rotation_part(leaf_to_web);
  // attached_nodes[b] belongs to leaf_vertices[b], as build_leaves adds them in that order;
  // out-of-range nodes are skipped.
  const std::size_t count = std::min(leaf.attached_nodes.size(), geometry.leaf_vertices.size());
  for (std::size_t b = 0; b < count; ++b) {
    const std::int32_t node = leaf.attached_nodes[b];
    if (node < 0 || static_cast<std::size_t>(node) >= web.nodes.size()) continue;
    web.nodes[node].position = transform_point(geometry.leaf_vertices[b], leaf_to_web);
    web.nodes[node].normal = transform_point(geometry.leaf_vertex_normals[b], turn);
  }
}

Matrix4 web_inverse(const Cobweb& web) {
  return web.placing_matrix != nullptr ? matrix_inverse(*web.placing_matrix) : Matrix4{};
}

}  // namespace

int build_leaves(Model& forest, Cobweb& web, LeafGeometry& geometry, LeafList& leaves) {
  // On a rebuild the leaves exist already: each is rebound by name to its frame with its motion
  // reset, while its web nodes and links stay.
  if (!leaves.empty()) {
    for (Leaf& leaf : leaves)
      if (ModelFrame* frame = forest.find_frame(leaf.name)) reset_motion(leaf, *frame);
    return static_cast<int>(leaves.size());
  }
  std::vector<std::int32_t> map;
  std::vector<std::array<std::int32_t, 2>> mesh_edges;
  // Without a usable net no leaves are made and the geometry is emptied.
  if (!read_leaf_geometry(forest, geometry, map, mesh_edges)) {
    geometry = LeafGeometry{};
    return 0;
  }
  const Matrix4 w = web_inverse(web);
  for (int i = 0; i < 100; ++i) {
    const std::string name = leaf_name(i);
    ModelFrame* frame = forest.find_frame(name);
    if (frame == nullptr) continue;
    Leaf& leaf = leaves.emplace_back();
    leaf.name = name;
    // The leaf points into `geometry`, which must outlive it and keep its triangle list in place.
    leaf.triangles = &geometry.leaf_triangles;
    reset_motion(leaf, *frame);
    const Matrix4 l = frame->combined * w;
    // Each leaf's nodes follow the web's existing ones, so edges are offset by first_node: with 40
    // nodes present, edge (0, 3) links nodes 40 and 43.
    const std::int32_t first_node = static_cast<std::int32_t>(web.nodes.size());
    for (const Vec3& vertex : geometry.leaf_vertices) {
      leaf.attached_nodes.push_back(static_cast<std::int32_t>(web.nodes.size()));
      web.nodes.emplace_back(transform_point(vertex, l), 1.0f, 1);
    }
    for (const auto& e : geometry.edges) {
      WebLink link;
      link.a = first_node + e[0];
      link.b = first_node + e[1];
      link.rest_length = 1.0f;
      link.stiffness = 5.0f;
      link.damping = 0.1f;
      link.kind = LeafLink;
      leaf.attached_links.push_back(static_cast<std::int32_t>(web.links.size()));
      web.links.push_back(link);
    }
  }
  return static_cast<int>(leaves.size());
}

int build_branches(Model& forest, BranchList& branches) {
  branches.clear();
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Branch%02d", i);
    ModelFrame* frame = forest.find_frame(name);
    if (frame == nullptr) continue;
    // Keeps pointers into the frame and a copy of its local matrix as the rest pose.
    branches.push_back({frame, &frame->combined, &frame->local, frame->local});
  }
  return static_cast<int>(branches.size());
}

Vec3 wind_at(float t) {
  Vec3 d(-1.0f, 0.0f, 0.0f);
  rotate_about_axis(d, std::sin(t / 19.0f), Vec3(0.0f, 0.0f, 1.0f));
  // Negative blends clamp to calm; the strength peaks at 80. Example: t = 8.64 gives 80 × (0.7 ×
  // 1.0 + 0.3 × 0.71) ≈ 73.
  const float strength = std::max(0.0f, 80.0f * (0.7f * std::sin(t / 5.5f) + 0.3f * std::sin(t)));
  return vec_normalized(d) * strength;
}

float branch_angle_at(float t) {
  // The amplitude drifts between about -0.0035 and 0.0314 with the slow sin(t / 7), and the fast
  // sin(t / 0.8) swings the angle within it.
  const float amplitude = (std::sin(t / 7.0f) + 0.8f) / 1.8f * 0.03141593f;
  return std::sin(t / 0.8f) * amplitude;
}

void update_leaves_and_branches(const LeavesStep& step, Model& forest, Cobweb& web,
                                const LeafGeometry& geometry, LeafList& leaves, BranchList& branches) {
  for (Leaf& leaf : leaves)
    if (leaf.frame != nullptr && leaf.local_matrix != nullptr) step_leaf_spring(leaf, step.wind, step.dt);
  // Combined matrices are refreshed after the leaf locals change, so the drop test and follow_leaf
  // below use this step's poses.
  forest.update_frame_matrices(Matrix4{});

  if (!step.drop_centres.empty() && web.placing_matrix != nullptr) {
    const Matrix4 w = web_inverse(web);
    for (const Leaf& leaf : leaves) {
      if (leaf.frame == nullptr) continue;
      // Drop centres are in web space; this maps them into leaf space, where distance is taken
      // from the leaf's origin.
      const Matrix4 web_to_leaf = *web.placing_matrix * matrix_inverse(leaf.frame->combined);
      bool near = false;
      for (const Vec3& centre : step.drop_centres)
        if (vec_length(transform_point(centre, web_to_leaf)) < kNearDropDistance) {
          near = true;
          break;
        }
      if (near) follow_leaf(leaf, leaf.frame->combined * w, geometry, web);
    }
  }

  // Every branch gets the same angle about z. These locals are written after the frame update
  // above, so the combined matrices take this sway at the next update.
  const Matrix4 sway = matrix_rotation_axis(Vec3(0.0f, 0.0f, 1.0f), branch_angle_at(step.scene_time));
  for (Branch& branch : branches)
    if (branch.local_matrix != nullptr) *branch.local_matrix = sway * branch.rest_matrix;
}

}  // namespace mossvale
