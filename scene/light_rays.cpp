#include "scene/light_rays.h"

#include <cmath>

#include "device/math/matrix_builders.h"
#include "device/math/quaternion.h"

namespace mossvale {

LightRays::LightRays(std::string name) : texture_name(std::move(name)) {
  const Vec3 n(0.0f, 0.0f, 1.0f);
  quad[0] = {Vec3(0.0f, 0.0f, 0.0f), n, 0.0f, 1.0f};
  quad[1] = {Vec3(0.0f, height, 0.0f), n, 0.0f, 0.0f};
  quad[2] = {Vec3(width, height, 0.0f), n, 1.0f, 0.0f};
  quad[3] = {Vec3(width, height, 0.0f), n, 1.0f, 0.0f};
  quad[4] = {Vec3(width, 0.0f, 0.0f), n, 1.0f, 1.0f};
  quad[5] = {Vec3(0.0f, 0.0f, 0.0f), n, 0.0f, 1.0f};
  set_picture(Image{});
}

namespace {

// Whether any texel the cell's samples can reach (with a one-texel margin for
// filtering, wrapping at the edges as the texture address mode does) has light.
bool cell_has_light(const Image& picture, int i, int j) {
  const auto w = static_cast<int>(picture.width);
  const auto h = static_cast<int>(picture.height);
  const int x0 = i * w / kRayCells - 1, x1 = (i + 1) * w / kRayCells + 1;
  const int y0 = j * h / kRayCells - 1, y1 = (j + 1) * h / kRayCells + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>((y % h + h) % h) * picture.width +
                                             static_cast<std::size_t>((x % w + w) % w)) * 4];
      if (p[0] > kDarkTexel || p[1] > kDarkTexel || p[2] > kDarkTexel) return true;
    }
  return false;
}

}  // namespace

void LightRays::set_picture(const Image& picture) {
  lit_cells_.clear();
  if (picture.empty() || picture.rgba.size() < std::size_t{picture.width} * picture.height * 4) {
    lit_cells_.assign(quad.begin(), quad.end());
    return;
  }
  const Vec3 n(0.0f, 0.0f, 1.0f);
  auto vertex = [&](int i, int j) {
    const float u = static_cast<float>(i) / kRayCells;
    const float v = static_cast<float>(j) / kRayCells;
    return RayVertex{Vec3(u * width, (1.0f - v) * height, 0.0f), n, u, v};
  };
  for (int j = 0; j < kRayCells; ++j)
    for (int i = 0; i < kRayCells; ++i) {
      if (!cell_has_light(picture, i, j)) continue;
      // The same winding as the whole rectangle: (u0, v1), (u0, v0), (u1, v0) and (u1, v0), (u1, v1), (u0, v1).
      lit_cells_.insert(lit_cells_.end(), {vertex(i, j + 1), vertex(i, j), vertex(i + 1, j), vertex(i + 1, j),
                                           vertex(i + 1, j + 1), vertex(i, j + 1)});
    }
}

LightRays::~LightRays() = default;

void LightRays::step(float dt) {
  time += dt;
  if (time > kRaysClockPeriod) time -= kRaysClockPeriod;
  const float amplitude = (std::sin(time / 7.0f) + 0.8f) / 1.8f * 0.03926991f;
  sway = std::sin(time / 0.8f) * amplitude;
  brightness = (std::sin(2.0f * time) + 1.0f) / 2.0f * 0.3f + (std::sin(time / 3.7f) + 1.0f) / 2.0f * 0.7f;
  offset = std::sin(time / 8.0f) * 40.0f;
}

Matrix4 LightRays::pass_world(int k) const {
  const float s = k == 0 ? 1.0f : -1.0f;
  const Matrix4 t = matrix_translation(-width / 2.0f + offset, 92.0f * s, -height / 2.0f);
  const Matrix4 scale = matrix_scaling(1.9f, 1.0f, 1.5f);
  const Matrix4 x = matrix_rotation_x(1.5707964f);
  const Quaternion q = quaternion_rotation_axis(Vec3(0.0f, 1.0f, 0.0f), sway);
  const Matrix4 y = matrix_rotation_about_center(Vec3(offset, 92.0f * s, 2.0f * height), q);
  return x * t * scale * y;
}

}  // namespace mossvale
