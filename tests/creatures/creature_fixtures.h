#pragma once
// Small worlds for the creature tests: straight and bent paths in a space
// whose frame matrix is the identity, and populations wired to them.
#include <memory>
#include <vector>

#include "creatures/creature.h"
#include "device/math/matrix4.h"
#include "models/frame_path.h"

namespace mossvale::testing {

inline FramePath make_path(const Matrix4& frame, std::vector<Vec3> points) {
  FramePath path;
  path.frame_matrix = &frame;
  path.points = std::move(points);
  path.normals.assign(path.points.size(), Vec3(0.0f, 0.0f, 1.0f));
  for (std::size_t i = 1; i < path.points.size(); ++i) path.length += vec_distance(path.points[i - 1], path.points[i]);
  return path;
}

// A straight path of the given length along +x, starting at start.
inline FramePath straight_path(const Matrix4& frame, float length, Vec3 start = {}) {
  return make_path(frame, {start, start + Vec3(length * 0.5f, 0.0f, 0.0f), start + Vec3(length, 0.0f, 0.0f)});
}

// Wires creatures to one path list and to each other, as the scene does.
struct World {
  Matrix4 frame;  // identity
  FramePathList walk_paths;
  FramePathList fly_paths;
  CreatureList insects;

  void join(Creature& creature, float display_radius = 1.0f) {
    insects.push_back(&creature);
    creature.walk_paths = &walk_paths;
    creature.fly_paths = &fly_paths;
    creature.insects = &insects;
    creature.display_radius = display_radius;
  }
};

}  // namespace mossvale::testing
