#pragma once
// Text through FreeType with the Debian DejaVu fonts.
#include <string>

#include "tools/gen/image.h"

namespace mossvale::gen {

// Font files under /usr/share/fonts/truetype/dejavu/.
constexpr const char* kSerifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kSansBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Width in pixels of the text at the given pixel size.
int text_width(const std::string& text, const char* font, int pixel_size);
// Blends the text in colour c onto img with its baseline starting at (x, y).
void draw_text(Image& img, const std::string& text, const char* font, int pixel_size, float x, float y, Rgba c);

}  // namespace mossvale::gen
