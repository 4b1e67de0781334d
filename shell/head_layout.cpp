/*
 * Turns desktop rectangles of display heads into back-buffer viewports. bounding_rect gives the
 * span one window must cover, and heads_in_window shifts each head into that window's coordinates.
 * head_views then scales those window coordinates onto the back buffer, rounding every edge by one
 * rule.
 */
#include "shell/head_layout.h"

#include <algorithm>
#include <cstdint>

namespace mossvale {

Rect bounding_rect(std::span<const Rect> rects) {
  Rect box;
  for (const Rect& r : rects) {
    if (r.empty()) continue;
    // The first non-empty rect is taken whole, so the initial empty box never drags the union
    // toward the origin.
    box = box.empty() ? r
                      : Rect{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                             std::max(box.bottom, r.bottom)};
  }
  return box;
}

std::vector<Rect> heads_in_window(std::span<const Rect> heads, const Rect& window) {
  std::vector<Rect> out;
  for (const Rect& r : heads) {
    if (r.empty()) continue;
    out.push_back({r.left - window.left, r.top - window.top, r.right - window.left, r.bottom - window.top});
  }
  return out;
}

namespace {

// A window coordinate on the back buffer: the same scale for both edges of
// every head, so that shared edges meet exactly.
std::int64_t scaled(int coordinate, int window_size, std::uint32_t back_size) {
  const std::int64_t c = std::clamp(coordinate, 0, window_size);
  // Rounds to nearest in 64 bits: window 1000 wide, back buffer 1280, edge 500 gives (640000 +
  // 500) / 1000 = 640, whether it is one head's right edge or the next head's left.
  return (c * std::int64_t{back_size} + window_size / 2) / window_size;
}

}  // namespace

std::vector<HeadView> head_views(std::span<const Rect> heads, int window_width, int window_height,
                                 std::uint32_t back_width, std::uint32_t back_height) {
  std::vector<HeadView> views;
  if (window_width <= 0 || window_height <= 0 || back_width == 0 || back_height == 0) return views;
  for (const Rect& head : heads) {
    if (head.empty()) continue;
    const std::int64_t x0 = scaled(head.left, window_width, back_width);
    const std::int64_t x1 = scaled(head.right, window_width, back_width);
    const std::int64_t y0 = scaled(head.top, window_height, back_height);
    const std::int64_t y1 = scaled(head.bottom, window_height, back_height);
    // A head lying wholly outside the window clamps both edges to the same value, and a sliver
    // that rounds to zero width does too; neither gets a viewport.
    if (x1 <= x0 || y1 <= y0) continue;
    HeadView view;
    view.viewport = {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                     static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0), 0.0f, 1.0f};
    // The shape of the part of the head the window covers, in screen pixels.
    const int w = std::min(head.right, window_width) - std::max(head.left, 0);
    const int h = std::min(head.bottom, window_height) - std::max(head.top, 0);
    if (w <= 0 || h <= 0) continue;
    // Taken from screen pixels, not back-buffer pixels, so a stretched back buffer leaves the
    // projection undistorted.
    view.aspect = static_cast<float>(w) / static_cast<float>(h);
    views.push_back(view);
  }
  return views;
}

Viewport whole_viewport(std::uint32_t back_width, std::uint32_t back_height) {
  return {0, 0, back_width, back_height, 0.0f, 1.0f};
}

}  // namespace mossvale
