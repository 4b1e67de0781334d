/*
 * Supplies the background buttons' thumbnails: thumbnail_resource picks a coloured or grey
 * resource id, load decodes every pair into a map keyed by that id, and picture looks ids up, so
 * load has to run before picture finds anything.
 */
#include "shell/background_thumbnails.h"

#include "device/picture_decode.h"
#include "platform/resources.h"

namespace mossvale {

int thumbnail_resource(int background, int chosen, bool random) {
  if (background < 1 || background > 5) return 0;
  const ThumbnailPair& pair = kBackgroundThumbnails[static_cast<std::size_t>(background - 1)];
  // With random on, all five buttons get their colour id; otherwise only the chosen one does. For
  // example, chosen 3 gives button 3 its colour id and the other four their grey ids.
  return background == chosen || random ? pair.colour : pair.grey;
}

namespace {

bool decode_thumbnail(int resource_id, Picture& out) {
  const std::span<const std::uint8_t> bytes = find_resource("Images", resource_id);
  DecodedPicture decoded;
  // Any failure returns false before out is written, and only the first decoded level is used.
  if (bytes.empty() || !decode_jpeg(bytes.data(), bytes.size(), decoded) || decoded.levels.empty()) return false;
  const Image& image = decoded.levels.front();
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(std::size_t{image.width} * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      out.pixels[std::size_t{y} * image.width + x] = image.argb(x, y) & 0x00FFFFFFu;
    }
  }
  return true;
}

}  // namespace

void BackgroundThumbnails::load() {
  pictures_.clear();
  for (const ThumbnailPair& pair : kBackgroundThumbnails) {
    for (const int id : {pair.colour, pair.grey}) {
      Picture picture;
      if (decode_thumbnail(id, picture)) pictures_[id] = std::move(picture);
    }
  }
}

const Picture* BackgroundThumbnails::picture(int resource_id) const {
  const auto it = pictures_.find(resource_id);
  return it == pictures_.end() ? nullptr : &it->second;
}

}  // namespace mossvale
