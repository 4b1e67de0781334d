/*
 * Draws glyph quads either straight into the current target or, through GlyphLayer, by baking them
 * once into two render-target textures and compositing those each frame. draw compares the
 * incoming draws with held_ and calls make only when they differ; make finds the pixel rectangle
 * the quads cover, keeps or recreates shade_ and light_ at that size, renders into each, then
 * restores the back buffer and the saved viewport. The per-frame pass multiplies the frame by
 * shade_ and adds light_ with point sampling, then puts the stage-0 filters back. A change of
 * device, or any failure, goes through release, which drops textures and held draws together.
 */
#include "device/glyph_layer.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

#include "device/texture_store.h"

namespace mossvale {

// The quads are compared byte for byte, so vertices must be bit-identical to match; this decides
// whether draw rebuilds the textures.
bool operator==(const GlyphDraw& a, const GlyphDraw& b) {
  return a.entry == b.entry && a.shadow == b.shadow && std::memcmp(a.quad, b.quad, sizeof a.quad) == 0;
}

namespace {

void draw_strip(Device& device, const ScreenVertex (&quad)[4]) {
  device.set_vertex_shader(kScreenVertexFvf);
  device.draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}

void set_blend(Device& device, std::uint32_t source, std::uint32_t destination) {
  device.set_render_state(D3DRS_SRCBLEND, source);
  device.set_render_state(D3DRS_DESTBLEND, destination);
}

}  // namespace

void draw_glyph(Device& device, const GlyphDraw& draw, float dx, float dy) {
  // A glyph whose picture could not be loaded has no texture: it draws as a
  // plain rectangle (the stage reads white).
  if (draw.entry < 0)
    device.set_texture(0, nullptr);
  else
    texture_store().set_texture(0, draw.entry);
  // A shadow multiplies the target by one minus its colour; a glyph adds its colour weighted by
  // its alpha.
  if (draw.shadow)
    set_blend(device, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
  else
    set_blend(device, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
  ScreenVertex quad[4];
  // A copy is shifted so the caller's draw, and held_, stay in frame coordinates.
  std::memcpy(quad, draw.quad, sizeof quad);
  for (ScreenVertex& v : quad) {
    v.x -= dx;
    v.y -= dy;
  }
  draw_strip(device, quad);
}

bool GlyphLayer::make(Device& device, std::span<const GlyphDraw> draws) {
  // With no draws the bounds stay inverted and the check below rejects them.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const GlyphDraw& g : draws)
    for (const ScreenVertex& v : g.quad) {
      x0 = std::min(x0, v.x);
      y0 = std::min(y0, v.y);
      x1 = std::max(x1, v.x);
      y1 = std::max(y1, v.y);
    }
  // The negated comparisons also reject NaN coordinates, and either side above 16384 pixels is
  // refused.
  if (!(x0 <= x1 && y0 <= y1) || x1 - x0 > 16384.0f || y1 - y0 > 16384.0f) return false;
  // Whole pixels, so that every glyph lands on the texture's pixels exactly
  // as it would on the frame's.
  x_ = std::floor(x0) - 1.0f;
  y_ = std::floor(y0) - 1.0f;
  const auto w = static_cast<std::uint32_t>(std::ceil(x1) - x_) + 2;
  const auto h = static_cast<std::uint32_t>(std::ceil(y1) - y_) + 2;
  for (TexturePtr* t : {&shade_, &light_}) {
    // Textures of the right size are kept and only redrawn.
    if (*t && (*t)->width() == w && (*t)->height() == h) continue;
    t->reset();
    if (failed(device.create_texture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, *t)))
      return false;
  }
  Viewport viewport;
  device.get_viewport(viewport);
  bool made = succeeded(device.set_render_target(shade_));
  if (made) {
    // White, so the factor is 1 wherever no shadow falls; light_ below starts black, so nothing is
    // added there.
    device.clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    for (const GlyphDraw& g : draws)
      if (g.shadow) draw_glyph(device, g, x_, y_);
    made = succeeded(device.set_render_target(light_));
  }
  if (made) {
    device.clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Every draw goes into light_ in its original order, so a later shadow also darkens earlier
    // glyph colour there, as it would on the frame.
    for (const GlyphDraw& g : draws) draw_glyph(device, g, x_, y_);
  }
  // The back buffer and the viewport saved above are restored on success and failure alike.
  device.set_render_target(nullptr);
  device.set_viewport(viewport);
  return made;
}

bool GlyphLayer::draw(Device& device, std::span<const GlyphDraw> draws) {
  if (draws.empty()) return true;
  if (device_ != &device) release();
  device_ = &device;
  // held_ is cleared before make, so a failed attempt leaves nothing that could match the next
  // call.
  if (!shade_ || !std::equal(draws.begin(), draws.end(), held_.begin(), held_.end())) {
    held_.clear();
    if (!make(device, draws)) {
      release();
      return false;
    }
    held_.assign(draws.begin(), draws.end());
  }
  // Texel for texel: corners on whole pixels, each pixel its own texel.
  const float w = static_cast<float>(shade_->width()), h = static_cast<float>(shade_->height());
  ScreenVertex quad[4];
  std::fill(std::begin(quad), std::end(quad), overlay_vertex());
  const Viewport whole{0, 0, 1, 1, 0.0f, 1.0f};
  place_screen_quad(quad, whole, x_, y_, w, h, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
  // The stage-0 filters are saved, forced to point so each pixel reads its own texel, and put back
  // at the end.
  std::uint32_t min_filter = D3DTEXF_LINEAR, mag_filter = D3DTEXF_LINEAR;
  device.get_texture_stage_state(0, D3DTSS_MINFILTER, min_filter);
  device.get_texture_stage_state(0, D3DTSS_MAGFILTER, mag_filter);
  device.set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device.set_texture(0, shade_);
  // Destination times shade_, then plus light_ with ONE, ONE: frame x shade + light.
  set_blend(device, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
  draw_strip(device, quad);
  device.set_texture(0, light_);
  set_blend(device, D3DBLEND_ONE, D3DBLEND_ONE);
  draw_strip(device, quad);
  // The glyph blend is left set and stage 0 unbound afterwards.
  set_blend(device, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
  device.set_texture(0, nullptr);
  device.set_texture_stage_state(0, D3DTSS_MINFILTER, min_filter);
  device.set_texture_stage_state(0, D3DTSS_MAGFILTER, mag_filter);
  return true;
}

void GlyphLayer::release() {
  shade_.reset();
  light_.reset();
  held_.clear();
  device_ = nullptr;
}

}  // namespace mossvale
