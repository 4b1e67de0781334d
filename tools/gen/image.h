#pragma once
// A floating-point RGBA picture (0..1 per channel) and the basic operations the
// picture makers share.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mossvale::gen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba operator+(Rgba p, Rgba q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
inline Rgba operator*(Rgba p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }
inline Rgba mix(Rgba p, Rgba q, float t) { return p * (1 - t) + q * t; }
inline Rgba rgb(float r, float g, float b) { return {r, g, b, 1}; }
// Colour from 0..255 components.
inline Rgba rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  Image() = default;
  Image(int w, int h, Rgba fill = {0, 0, 0, 1}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  Rgba& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Rgba& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // Bilinear sample with clamped edges; x, y in pixel units.
  Rgba sample(float x, float y) const;
  // Bilinear sample wrapping around the edges (for tiling textures).
  Rgba sample_wrapped(float x, float y) const;
};

// Separable Gaussian-like blur (three box passes); wrap = tile edges.
void blur(Image& image, float radius, bool wrap = false);
// Alpha-composites src over dst at full size (same dimensions).
void composite_over(Image& dst, const Image& src);
// Resamples to a new size with area averaging when shrinking.
Image resize(const Image& src, int width, int height);
// Luminance-only copy.
Image greyscale(const Image& src);
// Clamps all channels to 0..1 and converts to 8-bit RGBA, row by row from the top.
std::vector<uint8_t> to_rgba8(const Image& image);

}  // namespace mossvale::gen
