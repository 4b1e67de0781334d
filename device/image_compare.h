#pragma once
// How far two pictures of the same size lie apart: the mean absolute
// difference of each colour channel over all pixels (in levels of 255) and
// the largest difference of any channel. The measure for "the picture did
// not change" when a way of drawing is replaced by a cheaper one.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "device/image.h"

namespace mossvale {

struct PictureDifference {
  bool same_size = false;
  std::array<double, 3> mean{};  // red, green, blue
  int largest = 0;
  std::size_t pixels = 0;  // how many were measured

  double worst_mean() const { return std::max({mean[0], mean[1], mean[2]}); }
};

inline bool same_picture_size(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size() &&
         a.rgba.size() == std::size_t{a.width} * a.height * 4;
}

// Over the pixels where `counted(i)` holds (i: the pixel's first byte).
template <typename Counted>
PictureDifference picture_difference_over(const Image& a, const Image& b, Counted counted) {
  PictureDifference d;
  d.same_size = same_picture_size(a, b);
  if (!d.same_size || a.rgba.empty()) return d;
  std::array<std::uint64_t, 3> sum{};
  std::size_t pixels = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    if (!counted(i)) continue;
    ++pixels;
    for (std::size_t c = 0; c < 3; ++c) {
      const int diff = std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
      sum[c] += static_cast<std::uint64_t>(diff);
      d.largest = std::max(d.largest, diff);
    }
  }
  d.pixels = pixels;
  if (pixels == 0) return d;
  for (std::size_t c = 0; c < 3; ++c) d.mean[c] = static_cast<double>(sum[c]) / static_cast<double>(pixels);
  return d;
}

inline PictureDifference picture_difference(const Image& a, const Image& b) {
  return picture_difference_over(a, b, [](std::size_t) { return true; });
}

// Only over the pixels a part covers: those where `with` (a picture with the
// part) and `without` (the same picture without it) differ in any channel.
// Not the same size as a and b: no pixels, same_size false.
inline PictureDifference picture_difference_where(const Image& a, const Image& b, const Image& with,
                                                  const Image& without) {
  if (!same_picture_size(with, without) || !same_picture_size(a, with)) return {};
  return picture_difference_over(a, b, [&](std::size_t i) {
    return with.rgba[i] != without.rgba[i] || with.rgba[i + 1] != without.rgba[i + 1] ||
           with.rgba[i + 2] != without.rgba[i + 2];
  });
}

}  // namespace mossvale
