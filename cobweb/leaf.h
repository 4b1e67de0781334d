#pragma once
// Leaf: one leaf of the forest model that swings in the wind, carries a small
// net of web nodes and links, and receives blows from falling dew drops. A
// plain record: the scene moves it, the drops read its surface and write the
// blow, the web-state file carries its net indices.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

struct ModelFrame;

// One triangle of the shared leaf surface, corners in leaf space.
using LeafTriangle = std::array<Vec3, 3>;

struct Leaf {
  std::string name;                      // leaf frame name ("Leaves%02d"), at most 39 characters
  ModelFrame* frame = nullptr;           // the leaf frame in the forest model (not owned)
  Matrix4* local_matrix = nullptr;       // the frame's local matrix, written every step (not owned)
  Matrix4 rest_matrix;                   // the local matrix when the leaf was built
  Vec3 direction{0.0f, 1.0f, 0.0f};      // current direction in leaf space
  Vec3 velocity;                         // rate of change of direction
  Vec3 impulse;                          // world-space blow from a drop, consumed by the next leaf step
  Vec3 hit_point;                        // world-space point where the blow struck
  std::vector<std::int32_t> attached_nodes;  // web nodes of the leaf's net
  std::vector<std::int32_t> attached_links;  // web links of the leaf's net
  const std::vector<LeafTriangle>* triangles = nullptr;  // shared leaf surface (not owned)
};

inline constexpr std::size_t kMaxLeafNameLength = 39;

}  // namespace mossvale
