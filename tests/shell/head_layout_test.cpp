// The views of several heads drawn through one window: each head's viewport
// on the back buffer and its own shape.
#include <gtest/gtest.h>

#include "shell/head_layout.h"

namespace mossvale {
namespace {

TEST(HeadLayout, BoundingRectAndHeadsInTheWindow) {
  const std::vector<Rect> heads{{0, 0, 1280, 720}, {}, {-1080, -400, 0, 1520}};
  const Rect box = bounding_rect(heads);
  EXPECT_EQ(box, (Rect{-1080, -400, 1280, 1520}));
  EXPECT_EQ(heads_in_window(heads, box), (std::vector<Rect>{{1080, 400, 2360, 1120}, {0, 0, 1080, 1920}}));
  EXPECT_TRUE(bounding_rect(std::vector<Rect>{}).empty());
  EXPECT_TRUE(bounding_rect(std::vector<Rect>{{5, 5, 5, 9}}).empty());
}

TEST(HeadLayout, EachHeadGetsItsViewportAndItsOwnShape) {
  struct Case {
    const char* name;
    std::vector<Rect> heads;  // in window pixels
    int window_w, window_h;
    std::uint32_t back_w, back_h;
    std::vector<HeadView> views;
  };
  const Case cases[] = {
      {"16:9 beside 4:3, back buffer the window's size",
       {{0, 0, 1280, 720}, {1280, 0, 2304, 768}}, 2304, 768, 2304, 768,
       {{{0, 0, 1280, 720, 0, 1}, 1280.0f / 720.0f}, {{1280, 0, 1024, 768, 0, 1}, 1024.0f / 768.0f}}},
      {"a portrait head left of a landscape one",
       {{1080, 400, 3000, 1480}, {0, 0, 1080, 1920}}, 3000, 1920, 3000, 1920,
       {{{1080, 400, 1920, 1080, 0, 1}, 1920.0f / 1080.0f}, {{0, 0, 1080, 1920, 0, 1}, 1080.0f / 1920.0f}}},
      // A chosen mode's back buffer is stretched over the window: the
      // viewports scale with it, each head keeps its shape on the screen.
      {"a 1024 x 768 back buffer over two 1024 x 768 heads",
       {{0, 0, 1024, 768}, {1024, 0, 2048, 768}}, 2048, 768, 1024, 768,
       {{{0, 0, 512, 768, 0, 1}, 4.0f / 3.0f}, {{512, 0, 512, 768, 0, 1}, 4.0f / 3.0f}}},
      // Odd scales: the shared edge lands on the same column for both heads.
      {"three heads on a back buffer of an odd width",
       {{0, 0, 1000, 600}, {1000, 0, 2000, 600}, {2000, 0, 3000, 600}}, 3000, 600, 1001, 600,
       {{{0, 0, 334, 600, 0, 1}, 1000.0f / 600.0f},
        {{334, 0, 333, 600, 0, 1}, 1000.0f / 600.0f},
        {{667, 0, 334, 600, 0, 1}, 1000.0f / 600.0f}}},
      // A head partly outside the window keeps the shape of what is seen; one
      // wholly outside it, or empty, is left out.
      {"heads cut by the window or outside it",
       {{0, 0, 800, 600}, {800, 0, 1600, 600}, {1600, 0, 2400, 600}, {10, 10, 10, 50}}, 1200, 600, 1200, 600,
       {{{0, 0, 800, 600, 0, 1}, 800.0f / 600.0f}, {{800, 0, 400, 600, 0, 1}, 400.0f / 600.0f}}},
      {"no window size", {{0, 0, 800, 600}, {800, 0, 1600, 600}}, 0, 600, 1600, 600, {}},
      {"no back buffer", {{0, 0, 800, 600}, {800, 0, 1600, 600}}, 1600, 600, 0, 600, {}},
  };
  for (const Case& c : cases) {
    const std::vector<HeadView> views = head_views(c.heads, c.window_w, c.window_h, c.back_w, c.back_h);
    ASSERT_EQ(views.size(), c.views.size()) << c.name;
    for (std::size_t i = 0; i < views.size(); ++i) {
      EXPECT_EQ(views[i].viewport, c.views[i].viewport) << c.name << ", head " << i;
      EXPECT_FLOAT_EQ(views[i].aspect, c.views[i].aspect) << c.name << ", head " << i;
      // Every viewport lies on the back buffer (the device refuses others).
      EXPECT_LE(views[i].viewport.x + views[i].viewport.width, c.back_w) << c.name;
      EXPECT_LE(views[i].viewport.y + views[i].viewport.height, c.back_h) << c.name;
    }
  }
}

}  // namespace
}  // namespace mossvale
