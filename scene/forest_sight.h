#pragma once
// Whether a viewer could see a body: inside the view volume and not wholly
// hidden behind the still forest (the bark of the trunk and the branches)
// from the eye. The status tools and tests use it to tell an insect that
// comes or goes in the picture from one that does so behind the bark.
#include <vector>

#include "creatures/view_volume.h"
#include "device/math/vec3.h"
#include "scene/forest_layers.h"

namespace mossvale {

class ForestSight {
 public:
  // `still`: the still forest's triangles in world space (build_depth_mesh).
  ForestSight(const Vec3& eye, const ViewVolume& view, const DepthMesh& still);
  // From the forest model as it stands (frame matrices up to date).
  ForestSight(const Vec3& eye, const ViewVolume& view, const Model& forest);

  // In the view volume, and the centre or one of four points on the body's
  // rim (across the line of sight) not behind the bark.
  bool sees(const Body& body) const;
  // Whether the straight line from the eye to `point` passes through bark.
  bool hidden(const Vec3& point) const;

 private:
  struct Triangle {
    Vec3 a, e1, e2;
  };
  Vec3 eye_;
  ViewVolume view_;
  std::vector<Triangle> triangles_;
};

}  // namespace mossvale
