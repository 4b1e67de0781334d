#pragma once
// Sampling a walk path: the position, the walking direction and the up
// direction at a parameter t (0 = first point, 1 = last point), with the
// direction blended towards the bisector near each inner corner so walkers
// round corners instead of snapping.
#include "device/math/vec3.h"
#include "models/frame_path.h"

namespace mossvale {

struct PathSample {
  Vec3 position;
  Vec3 direction;
  Vec3 up;
};

// False (sample untouched) for a path of fewer than two points or a path of
// length 0. t outside 0..1 is clamped.
bool sample_path(const FramePath& path, float t, PathSample& sample);

}  // namespace mossvale
