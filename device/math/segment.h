#pragma once
// Segment: two points, start then end. Its direction is end - start (not
// normalised), its length the distance between the points; it is degenerate
// when the direction has length exactly 0.
#include "device/math/vec3.h"

namespace mossvale {

struct Segment {
  Vec3 start;
  Vec3 end;

  Vec3 direction() const { return end - start; }
  float length() const { return vec_distance(start, end); }
  bool is_degenerate() const { return vec_length(direction()) == 0.0f; }
};

}  // namespace mossvale
