#pragma once
// How the saver's camera sees the forest, for checking where things show up:
// the picture position of a world point, and whether bark hides it.
#include <array>
#include <optional>
#include <vector>

#include "tools/gen/model.h"
#include "tools/gen/preview.h"

namespace mossvale::gen {

// Position of a world point in the saver's picture on a screen of the given
// shape: x from -1 (left edge) to 1 (right edge), y from -1 (bottom) to 1
// (top), with the saver's view and projection (saver_camera, near plane 20).
// Nothing for points nearer than the near plane or behind the eye.
std::optional<Vec2> picture_position(Vec3 world, float aspect = kComposedAspect);

// Inside the picture with at least `margin` (in picture units) to spare.
bool in_picture(Vec3 world, float margin = 0, float aspect = kComposedAspect);

// The bark meshes (frames whose name contains "tree") as the camera sees them.
class BarkView {
 public:
  explicit BarkView(const Model& forest);
  // Whether bark lies between the eye and the point.
  bool hides(Vec3 world) const;

 private:
  std::vector<std::array<Vec3, 3>> triangles_;
};

// Where dew falling straight down through web space is first caught: by a
// dew-path link ("drops_path%02d", the first half of each mesh's vertices)
// passing within `reach` of its line, or by a leaf ("Leaves%02d" carrying the
// "leaf_triangles" surface) that its line crosses.
class DewCatch {
 public:
  explicit DewCatch(const Model& forest, float reach = 0.8f);
  // Web-space height of the highest catch below from_z on the vertical line
  // through (x, y); nothing when the drop falls through. `beside` gets how
  // far the catching link passes beside the line (0 for a leaf).
  std::optional<float> height(float x, float y, float from_z, float* beside = nullptr) const;
  // The same line and catch in world space.
  Vec3 to_world(Vec3 web) const { return transform_point(web, placing_); }

 private:
  float reach_;
  Mat4 placing_;
  std::vector<std::array<Vec3, 2>> links_;      // web space
  std::vector<std::array<Vec3, 3>> leaves_;     // web space
};

}  // namespace mossvale::gen
