#include "tools/gen/media.h"

namespace mossvale::gen {

void make_effect_textures(MediaSet& media) {
  media.add("assets481/radii.jpg", encode_jpeg(Image(16, 64, rgb(0.8f, 0.8f, 0.8f))));
  media.add("assets481/spirals.jpg", encode_jpeg(Image(16, 64, rgb(0.8f, 0.8f, 0.8f))));
  media.add("assets481/Rays.jpg", encode_jpeg(Image(256, 256, rgb(0.2f, 0.2f, 0.1f))));
  media.add("assets481/env.jpg", encode_jpeg(Image(256, 256, rgb(0.5f, 0.6f, 0.5f))));
}

void make_dialog_pictures(MediaSet& media, const std::vector<Image>& backgrounds) {
  // Coloured thumbnails are 469..473 and grey ones 474..478, for the backgrounds
  // 5, 1, 2, 3, 4 in that order.
  for (int k = 0; k < 5; ++k) {
    const Image& bg = backgrounds[(k + 4) % 5];
    Image thumb = resize(bg, 84, 84);
    media.add("resources/Images_" + std::to_string(469 + k) + ".jpg", encode_jpeg(thumb));
    media.add("resources/Images_" + std::to_string(474 + k) + ".jpg", encode_jpeg(greyscale(thumb)));
  }
  media.add("resources/BITMAP_432.bmp", encode_bmp(Image(155, 115, rgb(0.2f, 0.3f, 0.2f))));
  media.add("resources/BITMAP_434.bmp", encode_bmp(Image(190, 144, rgb(0.2f, 0.3f, 0.2f))));
  media.add("resources/BITMAP_437.bmp", encode_bmp(Image(70, 70, rgb(0.2f, 0.3f, 0.2f))));
  media.add("resources/ICON_224.png", encode_png(Image(32, 32, rgb(0.2f, 0.5f, 0.2f))));
}

}  // namespace mossvale::gen
