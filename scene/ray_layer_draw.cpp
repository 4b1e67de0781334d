#include "device/device.h"
#include "scene/forest_layers.h"
#include "scene/light_rays.h"
#include "scene/ray_layer.h"

namespace mossvale {

namespace {

// Draws into `target` (viewport, transforms and states as they stand), then
// goes back to the back buffer and its viewport. False when the device
// cannot draw into the texture.
template <typename Draw>
bool draw_into(Device& d, const TexturePtr& target, std::uint32_t clear_flags, Draw draw) {
  Viewport viewport;
  d.get_viewport(viewport);
  if (failed(d.set_render_target(target))) return false;
  d.clear(0, nullptr, clear_flags, 0xFF000000u, 1.0f, 0);
  draw();
  d.set_render_target(nullptr);
  d.set_viewport(viewport);
  return true;
}

}  // namespace

void RayLayer::prepare(Device& d, const ForestLayers& layers) {
  ready_ = false;
  Viewport viewport;
  d.get_viewport(viewport);
  const std::uint32_t w = (viewport.width + kReduction - 1) / kReduction;
  const std::uint32_t h = (viewport.height + kReduction - 1) / kReduction;
  if (!texture_ || texture_->width() != w || texture_->height() != h) {
    texture_.reset();
    if (failed(d.create_texture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, texture_))) return;
  }
  holds_rays_ = false;
  ready_ = draw_into(d, texture_, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, [&] { layers.draw_still(d); });
}

const Texture* RayLayer::draw(Device& d, LightRays& rays, WorkProbe* probe, int near_pass) {
  if (!ready_ || !texture_) return nullptr;
  if (holds_rays_ && !due_ && near_ready_ == (near_pass >= 0)) {
    due_ = true;
    return texture_.get();
  }
  // Black, then the rays added over it as they would be over the frame;
  // the depth of the still forest stays.
  if (!draw_into(d, texture_, D3DCLEAR_TARGET, [&] { rays.draw(probe); })) {
    ready_ = false;
    return nullptr;
  }
  holds_rays_ = true;
  due_ = false;
  near_ready_ = false;
  if (near_pass < 0) return texture_.get();
  // The near pass on its own, over everything: it lies in front of the web
  // and of what moves around it.
  if (!near_ || near_->width() != texture_->width() || near_->height() != texture_->height()) {
    near_.reset();
    if (failed(d.create_texture(texture_->width(), texture_->height(), 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                D3DPOOL_DEFAULT, near_)))
      return texture_.get();
  }
  near_ready_ = draw_into(d, near_, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, [&] { rays.draw(probe, near_pass); });
  return texture_.get();
}

void RayLayer::release_device_resources() {
  texture_.reset();
  near_.reset();
  ready_ = false;
  near_ready_ = false;
}

}  // namespace mossvale
