// Drawing the light rays: additive-like blending by colour, no depth writes,
// two passes with their own world matrix and brightness.
#include "device/device.h"
#include "scene/light_rays.h"

namespace mossvale {

void LightRays::create_device_resources(Device& device, std::shared_ptr<Texture> texture) {
  device_ = &device;
  texture_ = std::move(texture);
}

void LightRays::release_device_resources() {
  texture_.reset();
  device_ = nullptr;
}

void LightRays::draw() {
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
    d.set_transform(D3DTS_WORLD, pass_world(k));
    const float c = pass_brightness(k);
    Material m;
    m.diffuse = {c, c, c, c};
    m.ambient = {c, c, c, c};
    d.set_texture(0, texture_);
    d.set_material(m);
    d.draw_primitive_up(D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(lit_cells_.size() / 3), lit_cells_.data(),
                        sizeof(RayVertex));
  }
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_ZWRITEENABLE, 1);
  d.set_transform(D3DTS_WORLD, saved_world);
  d.set_transform(D3DTS_VIEW, saved_view);
}

}  // namespace mossvale
