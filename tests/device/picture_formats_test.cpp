// PNG, BMP and TGA pictures: each layout decodes to the same pixels with the
// format its alpha channel calls for, becomes a texture, and damaged files
// (cut short, sizes beyond any texture) fail cleanly.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/null_device.h"
#include "device/picture_decode.h"
#include "device/png_writer.h"
#include "device/texture_loader.h"

namespace mossvale {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v as two bytes, low byte first, the little-endian order that BMP and
// TGA headers use.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Writes the low half, then the high half, so 0x11223344 comes out as 44 33 22 11.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// 3 x 2 pixels, each of its own colour; the last one half transparent when asked.
Image sample(bool translucent) {
  Image image(3, 2);
  // ARGB values, all with alpha 0xFF, listed row by row.
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0xFFFFFFFF, 0xFF808000};
  // Index i goes to column i % 3 and row i / 3, so index 4 lands at (1, 1).
  for (std::uint32_t i = 0; i < 6; ++i) image.set_argb(i % 3, i / 3, colours[i]);
  // Overwrites the last pixel (index 5, at (2, 1)) with the same colour at alpha 0x80.
  if (translucent) image.set_argb(2, 1, 0x80808000);
  return image;
}

// Writes blue first, then green and red, then alpha when asked: 0xFF102030 becomes 30 20 10. This
// is the order BMP and TGA store pixels in.
void put_bgr(Bytes& b, std::uint32_t argb, bool alpha) {
  b.push_back(static_cast<std::uint8_t>(argb));
  b.push_back(static_cast<std::uint8_t>(argb >> 8));
  b.push_back(static_cast<std::uint8_t>(argb >> 16));
  if (alpha) b.push_back(static_cast<std::uint8_t>(argb >> 24));
}

// A 24-bit Windows bitmap, rows bottom-up and padded to 4 bytes.
Bytes bmp24(const Image& image) {
  // Each row is 3 bytes a pixel, rounded up to a multiple of 4. For width 3 that is 9 bytes
  // rounded to 12, so the file is 54 + 12 * 2 = 78 bytes.
  const std::uint32_t row = (image.width * 3 + 3) / 4 * 4;
  Bytes b{'B', 'M'};
  put32(b, 54 + row * image.height);
  put32(b, 0);
  // Pixel data starts right after the 14-byte file header and the 40-byte info header.
  put32(b, 54);
  put32(b, 40);
  put32(b, image.width);
  put32(b, image.height);
  put16(b, 1);
  put16(b, 24);
  // Compression 0, image size, the two resolution fields, and zero for the colour-table counts.
  for (std::uint32_t v : {0u, row * image.height, 2835u, 2835u, 0u, 0u}) put32(b, v);
  // y-- > 0 runs y from height - 1 down to 0 without the unsigned counter wrapping, so the bottom
  // row is written first.
  for (std::uint32_t y = image.height; y-- > 0;) {
    for (std::uint32_t x = 0; x < image.width; ++x) put_bgr(b, image.argb(x, y), false);
    // Zero-fills the gap between 3 * width and the padded row length: 3 bytes for width 3.
    b.resize(b.size() + row - image.width * 3, 0);
  }
  return b;
}

Bytes tga_header(const Image& image, std::uint8_t type, std::uint8_t depth, std::uint8_t descriptor) {
  // Id length 0, no colour map, the image type, then five zero colour-map bytes. With the origins,
  // sizes, depth and descriptor below, the header comes to 18 bytes.
  Bytes b{0, 0, type, 0, 0, 0, 0, 0};
  put16(b, 0);
  put16(b, 0);
  put16(b, image.width);
  put16(b, image.height);
  b.push_back(depth);
  b.push_back(descriptor);
  return b;
}

// Uncompressed 24-bit TGA, rows from the bottom (the format's default).
Bytes tga24(const Image& image) {
  Bytes b = tga_header(image, 2, 24, 0);
  for (std::uint32_t y = image.height; y-- > 0;)
    for (std::uint32_t x = 0; x < image.width; ++x) put_bgr(b, image.argb(x, y), false);
  return b;
}

// Run-length coded 32-bit TGA, rows from the top: one raw packet per row.
Bytes tga32_rle(const Image& image) {
  // Type 10 is run-length true colour. Descriptor 0x28 sets the top-left origin bit and 8 alpha
  // bits.
  Bytes b = tga_header(image, 10, 32, 0x28);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // A packet header with its high bit clear is a raw packet of count + 1 pixels, so 2 here
    // carries a whole 3-pixel row.
    b.push_back(static_cast<std::uint8_t>(image.width - 1));
    for (std::uint32_t x = 0; x < image.width; ++x) put_bgr(b, image.argb(x, y), true);
  }
  return b;
}

// PNGs and the 32-bit TGA are expected as A8R8G8B8 even when every pixel is opaque. The 24-bit
// layouts are expected as X8R8G8B8.
TEST(PictureFormats, EachLayoutDecodesToThePixelsAndBecomesATexture) {
  struct Case {
    const char* what;
    Bytes bytes;
    Image expected;
    Format format;
  } cases[] = {
      {"RGBA PNG, all opaque", encode_png(sample(false)), sample(false), D3DFMT_A8R8G8B8},
      {"PNG with transparency", encode_png(sample(true)), sample(true), D3DFMT_A8R8G8B8},
      {"24-bit BMP", bmp24(sample(false)), sample(false), D3DFMT_X8R8G8B8},
      {"24-bit TGA", tga24(sample(false)), sample(false), D3DFMT_X8R8G8B8},
      {"32-bit run-length TGA", tga32_rle(sample(true)), sample(true), D3DFMT_A8R8G8B8},
  };
  NullDevice device;
  for (const Case& c : cases) {
    // Labels any failure inside this iteration with the case name. The ASSERTs still end the whole
    // test at the first failing case.
    SCOPED_TRACE(c.what);
    DecodedPicture picture;
    ASSERT_TRUE(decode_picture(c.bytes.data(), c.bytes.size(), picture));
    ASSERT_EQ(picture.levels.size(), 1u);
    const Image& got = picture.levels[0];
    ASSERT_EQ(got.width, c.expected.width);
    ASSERT_EQ(got.height, c.expected.height);
    for (std::uint32_t y = 0; y < got.height; ++y)
      for (std::uint32_t x = 0; x < got.width; ++x) EXPECT_EQ(got.argb(x, y), c.expected.argb(x, y)) << x << "," << y;
    EXPECT_EQ(picture.format, c.format);
    TexturePtr texture;
    // The loader reads the same file bytes on its own, so the decoder and the loader are checked
    // separately.
    ASSERT_EQ(create_texture_from_file_in_memory(device, c.bytes.data(), c.bytes.size(), texture), S_OK);
    EXPECT_EQ(texture->width(), 3u);
    EXPECT_EQ(texture->height(), 2u);
  }
}

// Each case must be rejected twice: decode_picture returns false, and the loader returns
// D3DXERR_INVALIDDATA and leaves the texture null.
TEST(PictureFormats, DamagedFilesFailCleanly) {
  const Bytes png = encode_png(sample(true));
  const Bytes bmp = bmp24(sample(false));
  const Bytes tga = tga32_rle(sample(true));
  // keep must not exceed b.size().
  auto cut = [](const Bytes& b, std::size_t keep) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(keep)); };
  // Takes b by value and overwrites bytes starting at at, so the shared file stays intact. at plus
  // the byte count must stay within b.
  auto with = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t v : bytes) b[at++] = v;
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"PNG signature only", cut(png, 8)},
      {"PNG cut in its pixel data", cut(png, png.size() - 16)},
      {"PNG wider than any texture", with(png, 16, {0, 1, 0, 0})},
      {"BMP headers only", cut(bmp, 54)},
      {"BMP file header only", cut(bmp, 14)},
      {"BMP wider than any texture", with(bmp, 18, {0, 0, 1, 0})},
      {"BMP of 0 columns", with(bmp, 18, {0, 0, 0, 0})},
      {"run-length TGA cut in its pixel data", cut(tga, tga.size() - 5)},
      {"run-length TGA cut behind a packet header", cut(tga, 18 + 13 + 1)},
      {"TGA cut in its pixel data", cut(tga24(sample(false)), 18 + 17)},
      {"TGA of an unknown depth", with(tga, 16, {7})},
      {"TGA of an unknown image type", with(tga, 2, {42})},
      {"TGA taller than any texture", with(tga, 14, {0xFF, 0xFF})},
      {"TGA of 0 rows", with(tga, 14, {0, 0})},
  };
  NullDevice device;
  for (const Case& c : cases) {
    DecodedPicture picture;
    EXPECT_FALSE(decode_picture(c.bytes.data(), c.bytes.size(), picture)) << c.what;
    TexturePtr texture;
    EXPECT_EQ(create_texture_from_file_in_memory(device, c.bytes.data(), c.bytes.size(), texture), D3DXERR_INVALIDDATA)
        << c.what;
    EXPECT_EQ(texture, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace mossvale
