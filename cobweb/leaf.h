#pragma once
// A leaf of the forest as the web, the drops and the wind see it: its frame
// in the forest model, its spring state, the blow a drop gave it, and the
// small net of web nodes and links it carries.
#include <cstdint>
#include <string>
#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

struct ModelFrame;

// One triangle of the leaf surface, in leaf space.
struct LeafTriangle {
  Vec3 corners[3];
  // vec_normalized(cross(c1 - c0, c2 - c0)).
  Vec3 normal() const;
};
using LeafTriangleList = std::vector<LeafTriangle>;

struct Leaf {
  std::string name;                     // the leaf frame's name ("Leaves%02d")
  ModelFrame* frame = nullptr;          // in the forest model
  Matrix4* local_matrix = nullptr;      // the frame's local matrix, written every step
  Matrix4 rest_matrix;                  // the local matrix when the leaf was built
  Vec3 direction{0.0f, 1.0f, 0.0f};     // current direction in leaf space
  Vec3 velocity;                        // rate of change of direction
  Vec3 impulse;                         // world space: a blow from a drop, consumed by the next step
  Vec3 hit_point;                       // world space: where the blow struck
  std::vector<std::int32_t> attached_nodes;  // web nodes of the leaf's net, one per net vertex
  std::vector<std::int32_t> attached_links;  // web links of the net, one per net edge
  const LeafTriangleList* triangles = nullptr;  // the shared leaf surface
};

using LeafList = std::vector<Leaf>;

}  // namespace mossvale
