// Drawing the spider: the model at its placement, and apart from it the
// thread it is laying, as a ribbon under the web's placing matrix (blended by
// colour, no depth writes, like the web's own ribbons). The scene draws that
// thread with the web, after the light rays, so that it looks like the
// threads already laid and is the same whether the still forest is drawn or
// laid back from the kept frame.
#include "cobweb/web_draw.h"
#include "device/device.h"
#include "spider/spider.h"

namespace mossvale {

void Spider::draw() {
  if (Device* device = model.device()) draw_posed(*device, world);
}

void Spider::draw_laying_thread() {
  Device* device = model.device();
  if (device == nullptr) return;
  Matrix4 saved;
  device->get_transform(D3DTS_WORLD, saved);
  if (!lay_thread.links.empty() && lay_ribbon.quad_count > 0) {
    device->set_transform(D3DTS_WORLD, web->placing_matrix != nullptr ? *web->placing_matrix : Matrix4());
    device->set_render_state(D3DRS_ALPHABLENDENABLE, 1);
    device->set_render_state(D3DRS_ZWRITEENABLE, 0);
    device->set_render_state(D3DRS_SPECULARENABLE, 0);
    device->set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    device->set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    device->set_vertex_shader(kRibbonFvf);
    const bool spiral = lay_list == &web->spiral_threads;
    TexturePtr texture;
    if (web_draw != nullptr) texture = spiral ? web_draw->spiral_texture() : web_draw->radii_texture();
    device->set_texture(0, texture);
    const float light = thread_look != nullptr ? drawn_brightness(laying_half_width(), *thread_look) : 1.0f;
    device->set_material(dimmed(spiral ? spiral_material() : radii_material(), light));
    draw_ribbon_buffer(*device, lay_ribbon);
    device->set_render_state(D3DRS_ZWRITEENABLE, 1);
    device->set_render_state(D3DRS_ALPHABLENDENABLE, 0);
    device->set_render_state(D3DRS_SPECULARENABLE, 1);
    device->set_transform(D3DTS_WORLD, saved);
  }
}

}  // namespace mossvale
