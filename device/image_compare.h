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

  double worst_mean() const { return std::max({mean[0], mean[1], mean[2]}); }
};

inline PictureDifference picture_difference(const Image& a, const Image& b) {
  PictureDifference d;
  d.same_size = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size() &&
                a.rgba.size() == std::size_t{a.width} * a.height * 4;
  if (!d.same_size || a.rgba.empty()) return d;
  std::array<std::uint64_t, 3> sum{};
  for (std::size_t i = 0; i < a.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) {
      const int diff = std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
      sum[c] += static_cast<std::uint64_t>(diff);
      d.largest = std::max(d.largest, diff);
    }
  const auto pixels = static_cast<double>(a.rgba.size() / 4);
  for (std::size_t c = 0; c < 3; ++c) d.mean[c] = static_cast<double>(sum[c]) / pixels;
  return d;
}

}  // namespace mossvale
