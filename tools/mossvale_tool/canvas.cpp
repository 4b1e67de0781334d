/*
 * Implements Canvas, an RGB pixel buffer stored row by row, and its drawing steps. Every pixel
 * write passes through put, which silently drops pixels outside the picture. fill clips its
 * rectangle to the picture first, line stamps squares along a sampled path and keeps only those
 * inside a caller's clip rectangle, and text fills one scale-sized square for each set bit of a
 * glyph. to_image copies the buffer into an opaque RGBA image.
 */
#include "tools/mossvale_tool/canvas.h"

#include <algorithm>
#include <cmath>

#include "tools/mossvale_tool/bitmap_font.h"

namespace mossvale::tool {

// Sizes below 1 are raised to 1, so the buffer is never empty.
Canvas::Canvas(int width, int height, Rgb background)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {}

Rgb Canvas::at(int x, int y) const {
  // Reads outside the picture return black, the default Rgb.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Canvas::put(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = c;
}

void Canvas::fill(const PixelRect& r, Rgb c) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) put(x, y, c);
}

void Canvas::line(double x0, double y0, double x1, double y1, int thickness, Rgb c, const PixelRect& clip) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Points outside the clip rectangle by more than the picture are pulled in
  // first, so that a wild value costs no more than a line across the picture.
  const double limit = 4.0 * std::max(width_, height_);
  x0 = std::clamp(x0, -limit, limit), y0 = std::clamp(y0, -limit, limit);
  x1 = std::clamp(x1, -limit, limit), y1 = std::clamp(y1, -limit, limit);
  thickness = std::clamp(thickness, 1, 16);
  // From (0, 0) to (10, 3) this gives ceil(10) + 1 = 11, so 12 samples at t = 0 ... 1, at least
  // one per pixel along the longer side, leaving no gaps.
  const int steps = static_cast<int>(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)))) + 1;
  // Centres the square on each sample: thickness 3 puts one pixel before the centre (cx-1 ...
  // cx+1); thickness 2 puts none, so the extra pixel falls right and below.
  const int before = (thickness - 1) / 2;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int cx = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
    const int cy = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
    for (int dy = 0; dy < thickness; ++dy)
      for (int dx = 0; dx < thickness; ++dx) {
        const int x = cx - before + dx, y = cy - before + dy;
        if (x >= clip.x && y >= clip.y && x < clip.x + clip.width && y < clip.y + clip.height) put(x, y, c);
      }
  }
}

void Canvas::text(int x, int y, std::string_view s, int scale, Rgb c) {
  scale = std::max(scale, 1);
  for (const char ch : s) {
    const std::uint8_t* rows = glyph_rows(ch);
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col)
        if (rows[row] & (0x10 >> col)) fill({x + col * scale, y + row * scale, scale, scale}, c);
    x += kGlyphAdvance * scale;
  }
}

int Canvas::text_width(std::string_view s, int scale) {
  // No gap after the last glyph: "AB" at scale 2 is 2 * 6 * 2 - 2 = 22 pixels.
  return s.empty() ? 0 : static_cast<int>(s.size()) * kGlyphAdvance * scale - kGlyphGap * scale;
}

int Canvas::text_height(int scale) { return kGlyphHeight * scale; }

Image Canvas::to_image() const {
  Image image(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    image.rgba[i * 4] = pixels_[i].r;
    image.rgba[i * 4 + 1] = pixels_[i].g;
    image.rgba[i * 4 + 2] = pixels_[i].b;
    // Alpha is always opaque because the canvas has no transparency.
    image.rgba[i * 4 + 3] = 255;
  }
  return image;
}

}  // namespace mossvale::tool
