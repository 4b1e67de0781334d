#pragma once
// What the camera can see: the six planes of a view and projection, tested
// against spheres. The insects use it so that no individual appears, is
// removed or stops its flight where a viewer could see it happen.
#include <array>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

// A sphere in world space: an insect's or the spider's body.
struct Body {
  Vec3 centre;
  float radius = 0.0f;
};

// Whether two bodies overlap.
bool bodies_touch(const Body& a, const Body& b);

class ViewVolume {
 public:
  // Sees nothing until given a view: every test answers "out of sight".
  ViewVolume() = default;
  // From the product view x projection (row vectors; clip z from 0 to w, as
  // the device's projections make it).
  explicit ViewVolume(const Matrix4& view_projection);

  // Whether any part of the sphere can show in the picture.
  bool sees(const Vec3& centre, float radius) const;
  bool sees(const Body& body) const { return sees(body.centre, body.radius); }
  bool empty() const { return empty_; }

 private:
  struct Plane {
    Vec3 normal;  // unit, pointing into the volume
    float offset = 0.0f;
  };
  std::array<Plane, 6> planes_{};
  bool empty_ = true;
};

}  // namespace mossvale
