#pragma once
// The clock and the readout drawn through two small textures. Each glyph is
// two draws (a darkening shadow, then the glyph added in its colour), sixteen
// small draws a frame for the clock alone, and the text changes once a
// second. The glyph draws go instead into two textures covering the text's
// rectangle, made again only when the text changes: one the shadows leave on
// white (the factor the frame under the text is multiplied by), one the same
// draws leave on black (what is added after). Each frame then draws the two
// texel for texel over the frame: frame x shade + light is what the glyph
// draws in order make of the frame, to the rounding of one level.
#include <cstdint>
#include <span>
#include <vector>

#include "device/buffer_pool.h"
#include "device/device.h"

namespace mossvale {

// One draw of a glyph picture (texture-store entry, -1: no picture, a plain
// rectangle) over a screen quad in pixels: a shadow multiplies the frame by
// one minus the picture, a glyph adds the picture in its colour.
struct GlyphDraw {
  int entry = -1;
  bool shadow = false;
  ScreenVertex quad[4];
};

bool operator==(const GlyphDraw& a, const GlyphDraw& b);

// Draws `draw` straight into the current target, moved by -dx, -dy pixels.
void draw_glyph(Device& device, const GlyphDraw& draw, float dx = 0.0f, float dy = 0.0f);

class GlyphLayer {
 public:
  // Draws `draws` over the back buffer through the layer's two textures,
  // made again when the draws differ from those they hold. False (nothing
  // drawn) when the device cannot draw into textures.
  bool draw(Device& device, std::span<const GlyphDraw> draws);
  void release();

 private:
  bool make(Device& device, std::span<const GlyphDraw> draws);
  Device* device_ = nullptr;
  std::vector<GlyphDraw> held_;
  TexturePtr shade_, light_;
  float x_ = 0.0f, y_ = 0.0f;  // the textures' top left corner in pixels
};

}  // namespace mossvale
