#pragma once
// Several heads drawn through one window: the window spans the heads'
// bounding box, and each head gets its own viewport on the back buffer and
// its own projection shape, so that every head shows the whole scene
// undistorted at its own size. Pure arithmetic, no device.
#include <cstdint>
#include <span>
#include <vector>

#include "device/d3d_types.h"
#include "platform/window.h"

namespace mossvale {

struct HeadView {
  Viewport viewport;    // back-buffer pixels, top-left origin
  float aspect = 0.0f;  // the head's own shape on the screen (width / height)
  friend bool operator==(const HeadView&, const HeadView&) = default;
};

// The smallest rectangle holding every non-empty one; empty when there is none.
Rect bounding_rect(std::span<const Rect> rects);

// The heads' rectangles moved into the coordinates of a window whose client
// area lies at `window` on the desktop (empty heads are left out).
std::vector<Rect> heads_in_window(std::span<const Rect> heads, const Rect& window);

// One view per head (rectangles in window pixels, as heads_in_window gives
// them) on a back buffer of back_width x back_height shown over a window of
// window_width x window_height (a back buffer of another size is stretched
// over the window: the viewports scale with it, the aspects stay the heads'
// own). Parts outside the window are cut off; a head left with no pixel is
// left out; a head cut by the window keeps the shape of its visible part. Neighbouring heads share their edge exactly: no pixel row or
// column falls between them or is drawn twice.
std::vector<HeadView> head_views(std::span<const Rect> heads, int window_width, int window_height,
                                 std::uint32_t back_width, std::uint32_t back_height);

// The viewport over the whole back buffer.
Viewport whole_viewport(std::uint32_t back_width, std::uint32_t back_height);

}  // namespace mossvale
