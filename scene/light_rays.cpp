/*
 * Advances the rays' own clock and derives from it the sway, brightness and sideways offset,
 * builds each pass's world matrix from them, and tests which pass's rectangle separates two
 * points. step() must run before pass_world or pass_between for their results to follow the
 * current time.
 */
#include "scene/light_rays.h"

#include <cmath>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"

namespace mossvale {

// Two triangles cover width x height in the local xy plane, with v = 0 along the top edge (y =
// height).
LightRays::LightRays(std::string name) : texture_name(std::move(name)) {
  const Vec3 n(0.0f, 0.0f, 1.0f);
  quad[0] = {Vec3(0.0f, 0.0f, 0.0f), n, 0.0f, 1.0f};
  quad[1] = {Vec3(0.0f, height, 0.0f), n, 0.0f, 0.0f};
  quad[2] = {Vec3(width, height, 0.0f), n, 1.0f, 0.0f};
  quad[3] = {Vec3(width, height, 0.0f), n, 1.0f, 0.0f};
  quad[4] = {Vec3(width, 0.0f, 0.0f), n, 1.0f, 1.0f};
  quad[5] = {Vec3(0.0f, 0.0f, 0.0f), n, 0.0f, 1.0f};
  // Until a picture says where the light is, the whole rectangle is drawn.
  lit_cells_.assign(quad.begin(), quad.end());
}

LightRays::~LightRays() = default;

void LightRays::step(float dt) {
  time += dt;
  if (time > kRaysClockPeriod) time -= kRaysClockPeriod;
  // Amplitude runs from about -0.0044 to 0.039 radians, so it briefly turns negative.
  const float amplitude = (std::sin(time / 7.0f) + 0.8f) / 1.8f * 0.03926991f;
  sway = std::sin(time / 0.8f) * amplitude;
  // Both terms lie in [0, 1], weighted 0.3 and 0.7, so brightness stays within [0, 1].
  brightness = (std::sin(2.0f * time) + 1.0f) / 2.0f * 0.3f + (std::sin(time / 3.7f) + 1.0f) / 2.0f * 0.7f;
  offset = std::sin(time / 8.0f) * 40.0f;
}

Matrix4 LightRays::pass_world(int k) const {
  // Pass 0 sits at y = +92, pass 1 mirrored at y = -92.
  const float s = k == 0 ? 1.0f : -1.0f;
  const Matrix4 t = matrix_translation(-width / 2.0f + offset, 92.0f * s, -height / 2.0f);
  const Matrix4 scale = matrix_scaling(1.9f, 1.0f, 1.5f);
  const Matrix4 x = matrix_rotation_x(1.5707964f);
  const Quaternion q = quaternion_rotation_axis(Vec3(0.0f, 1.0f, 0.0f), sway);
  const Matrix4 y = matrix_rotation_about_center(Vec3(offset, 92.0f * s, 2.0f * height), q);
  return x * t * scale * y;
}

int LightRays::pass_between(const Vec3& eye, const Vec3& inside) const {
  for (int k = 0; k < 2; ++k) {
    // The rectangle's plane: its corner and its normal (local z) in the world.
    const Matrix4 world = pass_world(k);
    const Vec3 corner = transform_point(Vec3(0.0f, 0.0f, 0.0f), world);
    const Vec3 normal = transform_point(Vec3(0.0f, 0.0f, 1.0f), world) - corner;
    const float e = vec_dot(eye - corner, normal), i = vec_dot(inside - corner, normal);
    // Only strictly opposite signs count: a point on the plane matches neither pass.
    if ((e > 0.0f && i < 0.0f) || (e < 0.0f && i > 0.0f)) return k;
  }
  return -1;
}

}  // namespace mossvale
