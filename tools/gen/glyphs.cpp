#include "tools/gen/media.h"

namespace mossvale::gen {

void make_clock_glyphs(MediaSet& media) {
  const char* names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "ddot", "dot", "M", "P"};
  for (const char* n : names) {
    Image img(32, 64, rgb(0, 0, 0));
    for (int y = 8; y < 56; ++y)
      for (int x = 8; x < 24; ++x) img.at(x, y) = rgb(1, 1, 1);
    media.add(std::string("media452/Digits/digit_") + n + ".jpg", encode_jpeg(img));
  }
}

void make_loader_picture(MediaSet& media) {
  media.add("media452/Notification/Loader.jpg", encode_jpeg(Image(256, 64, rgb(0.1f, 0.2f, 0.1f))));
}

}  // namespace mossvale::gen
