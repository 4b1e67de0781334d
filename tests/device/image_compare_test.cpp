// The difference of two pictures over all pixels and over a part's pixels.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "device/image.h"
#include "device/image_compare.h"

namespace mossvale {
namespace {

Image filled(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
  Image image(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) image.set_argb(x, y, argb);
  return image;
}

// A and B differ by 10 levels of red in the left column and 40 in the right
// one; the part (where WITH and WITHOUT differ) is the right column, or a
// pixel whose only difference is one level of blue, or nothing.
TEST(PictureDifference, OverAllPixelsAndOverAPartsPixels) {
  Image a = filled(2, 2, 0xFF000000), b = filled(2, 2, 0xFF000000);
  for (std::uint32_t y = 0; y < 2; ++y) {
    b.set_argb(0, y, 0xFF0A0000);
    b.set_argb(1, y, 0xFF280000);
  }
  const PictureDifference all = picture_difference(a, b);
  EXPECT_TRUE(all.same_size);
  EXPECT_EQ(all.pixels, 4u);
  EXPECT_DOUBLE_EQ(all.mean[0], 25.0);
  EXPECT_EQ(all.largest, 40);

  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> part;  // pixels where WITH differs
    std::uint32_t part_colour;
    std::size_t pixels;
    double red;
  };
  const Case cases[] = {
      {"the right column", {{1, 0}, {1, 1}}, 0xFF00FF00, 2, 40.0},
      {"one level of blue", {{0, 1}}, 0xFF000001, 1, 10.0},
      {"nothing", {}, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image without = filled(2, 2, 0xFF102030);
    Image with = without;
    for (const auto& [x, y] : c.part) with.set_argb(x, y, without.argb(x, y) ^ c.part_colour);
    const PictureDifference d = picture_difference_where(a, b, with, without);
    EXPECT_TRUE(d.same_size);
    EXPECT_EQ(d.pixels, c.pixels);
    EXPECT_DOUBLE_EQ(d.mean[0], c.red);
  }
  // A mask of another size measures nothing.
  const PictureDifference other = picture_difference_where(a, b, filled(3, 2, 0), filled(3, 2, 0));
  EXPECT_FALSE(other.same_size);
  EXPECT_EQ(other.pixels, 0u);
}

}  // namespace
}  // namespace mossvale
