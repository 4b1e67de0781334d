#pragma once
// The settings dialog's five background buttons and their pictures: ten
// 84 x 84 thumbnails of resource type "Images", a coloured and a grey one per
// background picture.
#include <array>
#include <map>

#include "platform/platform.h"

namespace mossvale {

// Resource ids of background n's pictures (n = 1 ... 5 at index n - 1).
struct ThumbnailPair {
  int colour;
  int grey;
};
constexpr std::array<ThumbnailPair, 5> kBackgroundThumbnails{{{470, 475}, {471, 476}, {472, 477}, {473, 478}, {469, 474}}};

// The picture background `background` (1 ... 5) shows: coloured when it is the
// chosen one or the background is random, grey otherwise. 0 for a number
// outside 1 ... 5.
int thumbnail_resource(int background, int chosen, bool random);

class BackgroundThumbnails {
 public:
  // Decodes the ten pictures from the program's resources; a missing or
  // damaged one stays empty.
  void load();
  // The decoded picture of that resource id, or null when it is empty.
  const Picture* picture(int resource_id) const;

 private:
  std::map<int, Picture> pictures_;
};

}  // namespace mossvale
