#include "scene/card_outline.h"

#include "device/image.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace mossvale {

namespace {

// A texture format coarser than the picture, or a mip level's rounding, may
// raise an alpha a little.
constexpr int kAlphaMargin = 16;

// One level of the chain: each alpha the average of up to 2 x 2 alphas.
std::vector<float> next_level(const std::vector<float>& alpha, int w, int h, int& nw, int& nh) {
  nw = std::max(1, w / 2);
  nh = std::max(1, h / 2);
  std::vector<float> out(std::size_t(nw) * std::size_t(nh));
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      float sum = 0;
      int n = 0;
      for (int dy = 0; dy < (h > 1 ? 2 : 1); ++dy)
        for (int dx = 0; dx < (w > 1 ? 2 : 1); ++dx, ++n)
          sum += alpha[std::size_t(2 * y + dy) * std::size_t(w) + std::size_t(2 * x + dx)];
      out[std::size_t(y) * std::size_t(nw) + std::size_t(x)] = sum / float(n);
    }
  return out;
}

int wrap(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

float outline_area(const CardOutline& outline) {
  float area = 0;
  for (const std::vector<OutlineLine>& run : outline)
    for (std::size_t k = 1; k < run.size(); ++k)
      area += (run[k].v - run[k - 1].v) *
              ((run[k].u_right - run[k].u_left) + (run[k - 1].u_right - run[k - 1].u_left)) / 2;
  return area;
}

std::vector<bool> texels_that_can_show(const Image& picture, std::uint8_t alpha_reference) {
  const int w0 = static_cast<int>(picture.width), h0 = static_cast<int>(picture.height);
  std::vector<bool> can_show(picture.empty() ? 0 : std::size_t(w0) * std::size_t(h0), false);
  if (picture.empty() || picture.rgba.size() < can_show.size() * 4) return can_show;
  std::vector<float> alpha(can_show.size());
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = picture.rgba[i * 4 + 3];
  const float threshold = float(alpha_reference) - float(kAlphaMargin);
  int w = w0, h = h0, scale_x = 1, scale_y = 1;
  for (;;) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] < threshold) continue;
        // A bilinear read reaches this texel from anywhere within one of the
        // level's texels of its centre; one texel more for rounding.
        const int x0 = (2 * x - 1) * scale_x / 2 - 1, x1 = ((2 * x + 3) * scale_x + 1) / 2 + 1;
        const int y0 = (2 * y - 1) * scale_y / 2 - 1, y1 = ((2 * y + 3) * scale_y + 1) / 2 + 1;
        for (int yy = std::max(y0, y1 - h0 + 1); yy <= y1; ++yy)
          for (int xx = std::max(x0, x1 - w0 + 1); xx <= x1; ++xx)
            can_show[std::size_t(wrap(yy, h0)) * std::size_t(w0) + std::size_t(wrap(xx, w0))] = true;
      }
    if (w == 1 && h == 1) break;
    int nw = 0, nh = 0;
    alpha = next_level(alpha, w, h, nw, nh);
    if (nw < w) scale_x *= 2;
    if (nh < h) scale_y *= 2;
    w = nw;
    h = nh;
  }
  return can_show;
}

CardOutline card_outline(const Image& picture, std::uint8_t alpha_reference, int band_rows) {
  CardOutline outline;
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height);
  const std::vector<bool> can_show = texels_that_can_show(picture, alpha_reference);
  if (can_show.empty() || band_rows <= 0) return outline;
  // Each band's columns [first, end) holding a texel that can show.
  using Span = std::optional<std::pair<int, int>>;
  std::vector<Span> bands;
  for (int top = 0; top < h; top += band_rows) {
    Span span;
    for (int y = top; y < std::min(h, top + band_rows); ++y)
      for (int x = 0; x < w; ++x) {
        if (!can_show[std::size_t(y) * std::size_t(w) + std::size_t(x)]) continue;
        span = span ? std::pair{std::min(span->first, x), std::max(span->second, x + 1)} : std::pair{x, x + 1};
      }
    bands.push_back(span);
  }
  // The line between two bands spans both, so each band's quad holds its own span.
  const auto line = [&](std::size_t i) {
    const Span above = i > 0 ? bands[i - 1] : Span{}, below = i < bands.size() ? bands[i] : Span{};
    const int left = std::min(above ? above->first : w, below ? below->first : w);
    const int right = std::max(above ? above->second : 0, below ? below->second : 0);
    const int row = std::min(h, static_cast<int>(i) * band_rows);
    return OutlineLine{float(row) / float(h), float(left) / float(w), float(right) / float(w)};
  };
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (!bands[i]) continue;
    if (i == 0 || !bands[i - 1]) outline.emplace_back().push_back(line(i));
    outline.back().push_back(line(i + 1));
  }
  return outline;
}

}  // namespace mossvale
