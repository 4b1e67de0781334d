/*
 * Text rendering and measuring with FreeType: a scoped Face opens the library and the font for
 * each call and releases both on exit. text_width sums glyph advances, and draw_text rasterises
 * each glyph and alpha-blends its coverage into an Image.
 */
#include "tools/gen/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace mossvale::gen {

namespace {

// Owns one FreeType library and face; copying is deleted so the handles are freed exactly once.
class Face {
 public:
  Face(const char* path, int size) {
    if (FT_Init_FreeType(&lib_) != 0) throw std::runtime_error("FreeType initialisation failed");
    if (FT_New_Face(lib_, path, 0, &face_) != 0) {
      // The face failed to open, so the destructor will not run; the library is freed here before
      // throwing.
      FT_Done_FreeType(lib_);
      throw std::runtime_error(std::string("cannot open font ") + path);
    }
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(size));
  }
  ~Face() {
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace

int text_width(const std::string& text, const char* font, int pixel_size) {
  Face face(font, pixel_size);
  long w = 0;
  for (unsigned char ch : text)
    if (FT_Load_Char(face.get(), ch, FT_LOAD_DEFAULT) == 0) w += face.get()->glyph->advance.x;
  // Shifting by 6 converts the 26.6 advance to whole pixels, dropping the fraction.
  return int(w >> 6);
}

void draw_text(Image& img, const std::string& text, const char* font, int pixel_size, float x, float y, Rgba c) {
  Face face(font, pixel_size);
  float pen = x;
  for (unsigned char ch : text) {
    if (FT_Load_Char(face.get(), ch, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face.get()->glyph;
    // bitmap_top is measured upwards from the baseline, so it is subtracted from the y-down image
    // row.
    int left = int(pen) + g->bitmap_left, top = int(y) - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        int px = left + int(col), py = top + int(row);
        if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
        float a = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col] / 255.0f * c.a;
        Rgba& p = img.at(px, py);
        // Glyph coverage scales the colour's alpha; the destination alpha is kept unchanged.
        p = {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a, p.a};
      }
    pen += float(g->advance.x) / 64.0f;
  }
}

}  // namespace mossvale::gen
