#pragma once
// An RGB picture to draw charts on: filled rectangles, thick straight lines
// clipped to a rectangle, and text in the built-in bitmap font.
#include <cstdint>
#include <string_view>
#include <vector>

#include "device/image.h"

namespace mossvale::tool {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Canvas {
 public:
  Canvas(int width, int height, Rgb background);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const;

  void fill(const PixelRect& r, Rgb c);
  // A line `thickness` pixels wide from (x0, y0) to (x1, y1), drawn only
  // inside `clip`.
  void line(double x0, double y0, double x1, double y1, int thickness, Rgb c, const PixelRect& clip);
  // Text with its top-left corner at (x, y), each font pixel `scale` × `scale`.
  void text(int x, int y, std::string_view s, int scale, Rgb c);
  static int text_width(std::string_view s, int scale);
  static int text_height(int scale);

  Image to_image() const;

 private:
  void put(int x, int y, Rgb c);

  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

}  // namespace mossvale::tool
