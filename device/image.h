#pragma once
// A picture in memory: RGBA, 8 bits per channel, rows top to bottom, no padding.
#include <cstdint>
#include <vector>

namespace mossvale {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4, 0) {}

  bool empty() const { return width == 0 || height == 0; }
  // The pixel as 0xAARRGGBB.
  std::uint32_t argb(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) |
           p[2];
  }
  void set_argb(std::uint32_t x, std::uint32_t y, std::uint32_t argb) {
    std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(argb >> 16);
    p[1] = static_cast<std::uint8_t>(argb >> 8);
    p[2] = static_cast<std::uint8_t>(argb);
    p[3] = static_cast<std::uint8_t>(argb >> 24);
  }
};

}  // namespace mossvale
