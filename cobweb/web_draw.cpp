/*
 * Keeps the device and the two ribbon textures from create_device_resources until
 * release_device_resources, and draws the web's radius, frame and spiral ribbon buffers with them.
 * The three thread materials differ only in diffuse colour, and dimmed scales that colour by each
 * ribbon's drawn brightness. draw saves the world transform, applies the placing matrix, sets the
 * blend and depth state, and makes one indexed call per buffer. It then restores the transform,
 * turns depth writes back on and turns blending off.
 */
#include "cobweb/web_draw.h"

#include "device/d3d_types.h"

namespace mossvale {

namespace {

Material thread_material(float r, float g, float b) {
  Material m;
  m.diffuse = {r, g, b, 0.7f};
  m.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
  m.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  m.emissive = {0.0f, 0.0f, 0.0f, 0.0f};
  m.power = 20.0f;
  return m;
}

}  // namespace

Material radii_material() { return thread_material(0.92f, 0.92f, 0.95f); }
Material spiral_material() { return thread_material(0.86f, 0.85f, 0.85f); }
Material frame_material() { return thread_material(0.95f, 0.95f, 0.98f); }

// Only the diffuse red, green and blue are scaled; diffuse alpha and the other terms keep their
// values.
Material dimmed(Material material, float brightness) {
  material.diffuse.r *= brightness;
  material.diffuse.g *= brightness;
  material.diffuse.b *= brightness;
  return material;
}

void WebDraw::create_device_resources(Device& device, TexturePtr radii, TexturePtr spiral) {
  device_ = &device;
  radii_texture_ = std::move(radii);
  spiral_texture_ = std::move(spiral);
}

void WebDraw::release_device_resources() {
  device_ = nullptr;
  radii_texture_.reset();
  spiral_texture_.reset();
}

void draw_ribbon_buffer(Device& device, const RibbonBuffer& buffer) {
  if (buffer.quad_count == 0) return;
  // The primitive count is the index count divided by three, and the vertices are read from client
  // memory with the RibbonVertex stride.
  device.draw_indexed_primitive_up(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(buffer.vertex_count()),
                                   static_cast<std::uint32_t>(buffer.index_count() / 3),
                                   buffer.indices.data(), D3DFMT_INDEX16, buffer.vertices.data(),
                                   sizeof(RibbonVertex));
}

void WebDraw::draw(const Cobweb& web, const WebRibbons& ribbons) {
  // Nothing is drawn before create_device_resources or after release_device_resources.
  if (device_ == nullptr) return;
  Device& d = *device_;
  Matrix4 saved_world;
  d.get_transform(D3DTS_WORLD, saved_world);
  if (web.placing_matrix != nullptr) d.set_transform(D3DTS_WORLD, *web.placing_matrix);
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  d.set_render_state(D3DRS_ZWRITEENABLE, 0);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  d.set_render_state(D3DRS_SPECULARENABLE, 0);
  // Using the source colour and its inverse as blend factors makes brighter thread texels cover
  // more of what lies behind them.
  d.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
  d.set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  d.set_vertex_shader(kRibbonFvf);
  // Frame threads share the radius texture; before the first radius exists
  // only the invisible frame chain is in their list.
  d.set_texture(0, radii_texture_);
  const float radius_light = drawn_brightness(radius_half_width(web), ribbons.look);
  if (ribbons.radii.quad_count > 0) {
    d.set_material(dimmed(radii_material(), radius_light));
    draw_ribbon_buffer(d, ribbons.radii);
  }
  // The frame buffer is drawn without a count check, since draw_ribbon_buffer returns early on an
  // empty buffer.
  d.set_material(dimmed(frame_material(), radius_light));
  draw_ribbon_buffer(d, ribbons.frame);
  if (ribbons.spiral.quad_count > 0) {
    d.set_texture(0, spiral_texture_);
    d.set_material(dimmed(spiral_material(), drawn_brightness(spiral_half_width(web), ribbons.look)));
    draw_ribbon_buffer(d, ribbons.spiral);
  }
  d.set_render_state(D3DRS_ZWRITEENABLE, 1);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
  d.set_transform(D3DTS_WORLD, saved_world);
}

}  // namespace mossvale
