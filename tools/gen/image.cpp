/*
 * Provides the sampling, blurring, compositing and conversion the picture makers share, all
 * working on Image's row-major float pixels. Pixel centres lie at +0.5, so both samplers subtract
 * 0.5 before interpolating. blur slides a running sum along rows and then columns, three times
 * over; resize averages a grid of bilinear samples for each output pixel.
 */
#include "tools/gen/image.h"

#include <algorithm>
#include <cmath>

namespace mossvale::gen {

Rgba Image::sample(float x, float y) const {
  // Clamping keeps both taps inside the edge pixels. Example: x=0.5 returns pixel 0 exactly, and
  // x=1.0 returns an even mix of pixels 0 and 1.
  x = std::clamp(x - 0.5f, 0.0f, float(width - 1));
  y = std::clamp(y - 0.5f, 0.0f, float(height - 1));
  int x0 = int(x), y0 = int(y);
  int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  float fx = x - x0, fy = y - y0;
  return mix(mix(at(x0, y0), at(x1, y0), fx), mix(at(x0, y1), at(x1, y1), fx), fy);
}

Rgba Image::sample_wrapped(float x, float y) const {
  x -= 0.5f;
  y -= 0.5f;
  // floor, not truncation, so negative coordinates fall into the lower cell; wrap maps -1 to n-1.
  float fx0 = std::floor(x), fy0 = std::floor(y);
  float fx = x - fx0, fy = y - fy0;
  auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
  int x0 = wrap(int(fx0), width), y0 = wrap(int(fy0), height);
  int x1 = wrap(x0 + 1, width), y1 = wrap(y0 + 1, height);
  return mix(mix(at(x0, y0), at(x1, y0), fx), mix(at(x0, y1), at(x1, y1), fx), fy);
}

namespace {

// One box pass of width 2r+1 along a line of n samples spaced by stride.
void box_line(Rgba* p, int n, int stride, int r, bool wrap, std::vector<Rgba>& tmp) {
  // The line is copied first because results are written back into p while the running sum still
  // needs the original neighbours.
  tmp.resize(n);
  for (int i = 0; i < n; ++i) tmp[i] = p[size_t(i) * stride];
  auto get = [&](int i) {
    if (wrap) return tmp[((i % n) + n) % n];
    return tmp[std::clamp(i, 0, n - 1)];
  };
  Rgba sum{0, 0, 0, 0};
  // The sum starts as the window centred on 0; after each output, the sample at i-r leaves and the
  // one at i+r+1 enters, with edges clamped or wrapped.
  for (int i = -r; i <= r; ++i) sum = sum + get(i);
  float k = 1.0f / (2 * r + 1);
  for (int i = 0; i < n; ++i) {
    p[size_t(i) * stride] = sum * k;
    Rgba out = get(i - r), in = get(i + r + 1);
    sum = {sum.r + in.r - out.r, sum.g + in.g - out.g, sum.b + in.b - out.b, sum.a + in.a - out.a};
  }
}

}  // namespace

void blur(Image& image, float radius, bool wrap) {
  // Three box passes approximate a Gaussian of the given standard deviation.
  int r = std::max(1, int(std::lround(radius * 0.58f)));
  std::vector<Rgba> tmp;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < image.height; ++y) box_line(&image.at(0, y), image.width, 1, r, wrap, tmp);
    for (int x = 0; x < image.width; ++x) box_line(&image.at(x, 0), image.height, image.width, r, wrap, tmp);
  }
}

// Both images must have the same size. Colours are treated as not premultiplied, and the resulting
// alpha is a + d.a(1 - a).
void composite_over(Image& dst, const Image& src) {
  for (size_t i = 0; i < dst.pixels.size(); ++i) {
    const Rgba& s = src.pixels[i];
    Rgba& d = dst.pixels[i];
    float a = std::clamp(s.a, 0.0f, 1.0f);
    d = {s.r * a + d.r * (1 - a), s.g * a + d.g * (1 - a), s.b * a + d.b * (1 - a), a + d.a * (1 - a)};
  }
}

Image resize(const Image& src, int width, int height) {
  Image out(width, height);
  float sx = float(src.width) / width, sy = float(src.height) / height;
  // Enlarging takes one sample per pixel; shrinking takes ceil(scale) samples per axis. Example:
  // 256 to 64 gives 4x4 samples at 4x+i+0.5, the centres of source pixels 4x to 4x+3.
  int nx = std::max(1, int(std::ceil(sx))), ny = std::max(1, int(std::ceil(sy)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          sum = sum + src.sample((x + (i + 0.5f) / nx) * sx, (y + (j + 0.5f) / ny) * sy);
      out.at(x, y) = sum * (1.0f / (nx * ny));
    }
  return out;
}

Image greyscale(const Image& src) {
  Image out = src;
  for (Rgba& p : out.pixels) {
    // Rec. 601 luma weights; alpha is kept.
    float l = 0.299f * p.r + 0.587f * p.g + 0.114f * p.b;
    p = {l, l, l, p.a};
  }
  return out;
}

std::vector<uint8_t> to_rgba8(const Image& image) {
  std::vector<uint8_t> out(image.pixels.size() * 4);
  // Rounds to nearest after clamping, so 0.5 becomes 128.
  auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgba& p = image.pixels[i];
    out[i * 4 + 0] = q(p.r);
    out[i * 4 + 1] = q(p.g);
    out[i * 4 + 2] = q(p.b);
    out[i * 4 + 3] = q(p.a);
  }
  return out;
}

}  // namespace mossvale::gen
