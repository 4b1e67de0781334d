#pragma once
// The outline shared by the leaf mesh and the leaf pictures.
#include <algorithm>
#include <cmath>

namespace mossvale::gen {

// Half width of a leaf (in leaf units, 42 long) at t = 0 (stem) .. 1 (tip).
inline float leaf_half_width(float t) {
  float s = std::sin(3.14159265f * std::min(t * 1.08f, 1.0f));
  return 9.5f * std::pow(std::max(0.0f, s), 0.8f) * (1.05f - 0.3f * t);
}

}  // namespace mossvale::gen
