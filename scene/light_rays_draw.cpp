// Drawing the light rays: additive-like blending by colour, no depth writes,
// two passes with their own world matrix and brightness.
#include "device/device.h"
#include "device/image.h"
#include "scene/work_probe.h"
#include "scene/light_rays.h"

namespace mossvale {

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

void LightRays::create_device_resources(Device& device, std::shared_ptr<Texture> texture) {
  device_ = &device;
  texture_ = std::move(texture);
}

void LightRays::release_device_resources() {
  texture_.reset();
  device_ = nullptr;
}

void LightRays::draw(WorkProbe* probe, int only) {
  // Without their picture the rays would be two grey slabs: not drawn at all.
  if (device_ == nullptr || !texture_ || lit_cells_.empty()) return;
  Device& d = *device_;
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_ZWRITEENABLE, 0);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  d.set_render_state(D3DRS_SPECULARENABLE, 0);
  d.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  d.set_render_state(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d.set_vertex_shader(kRayFvf);
  Matrix4 saved_world, saved_view;
  d.get_transform(D3DTS_WORLD, saved_world);
  d.get_transform(D3DTS_VIEW, saved_view);
  for (int k = 0; k < 2; ++k) {
    if (only >= 0 && k != only) continue;
    d.set_transform(D3DTS_WORLD, pass_world(k));
    const float c = pass_brightness(k);
    Material m;
    m.diffuse = {c, c, c, c};
    m.ambient = {c, c, c, c};
    d.set_texture(0, texture_);
    d.set_material(m);
    d.draw_primitive_up(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(lit_cells_.size() / 3), lit_cells_.data(),
                        sizeof(RayVertex));
    if (probe != nullptr) probe->mark(k == 0 ? "rays pass 1" : "rays pass 2");
  }
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_ZWRITEENABLE, 1);
  d.set_transform(D3DTS_WORLD, saved_world);
  d.set_transform(D3DTS_VIEW, saved_view);
}

}  // namespace mossvale
