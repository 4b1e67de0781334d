/*
 * Checks decode_bitmap against bitmaps built in memory by make_bitmap: a 3 x 2 picture of known
 * colours, with or without the 14-byte file header, stored bottom-up or top-down, at 24 or 32 bits
 * a pixel. The parameterised test expects the same top-down rows of 0xRRGGBB values from every
 * layout. The failure test cuts a good bitmap short or edits single header bytes and expects each
 * result refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

namespace mossvale {
namespace {

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, grey.
const std::uint32_t kTop[3] = {0xFF0000, 0x00FF00, 0x0000FF};
const std::uint32_t kBottom[3] = {0xFFFFFF, 0x000000, 0x808080};

std::vector<std::uint8_t> make_bitmap(bool file_header, bool top_down, int bits) {
  const int bytes_per_pixel = bits / 8;
  // Rows pad to a multiple of 4 bytes: 24 bits gives 9 bytes rounded up to 12, while 32 bits gives
  // 12 as is.
  const int stride = (3 * bytes_per_pixel + 3) & ~3;
  std::vector<std::uint8_t> b;
  if (file_header) {
    b.push_back('B');
    b.push_back('M');
    // The total size covers both headers and two rows; pixels start at 54, since no palette
    // follows.
    put32(b, static_cast<std::uint32_t>(14 + 40 + stride * 2));
    put32(b, 0);
    put32(b, 14 + 40);
  }
  put32(b, 40);
  put32(b, 3);
  // A negative height marks top-down storage; otherwise the bottom row is stored first.
  put32(b, static_cast<std::uint32_t>(top_down ? -2 : 2));
  put16(b, 1);
  put16(b, static_cast<std::uint16_t>(bits));
  // Compression 0, then five zero dwords fill out the 40-byte info header.
  put32(b, 0);
  for (int i = 0; i < 5; ++i) put32(b, 0);
  const std::uint32_t* rows[2] = {top_down ? kTop : kBottom, top_down ? kBottom : kTop};
  for (const std::uint32_t* row : rows) {
    const std::size_t start = b.size();
    for (int x = 0; x < 3; ++x) {
      // Each pixel is written blue, green, red, and the 32-bit form adds a zero fourth byte.
      b.push_back(static_cast<std::uint8_t>(row[x]));
      b.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      b.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      if (bytes_per_pixel == 4) b.push_back(0);
    }
    while (b.size() - start < static_cast<std::size_t>(stride)) b.push_back(0);
  }
  return b;
}

struct BitmapCase {
  bool file_header;
  bool top_down;
  int bits;
};

class DecodeBitmap : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(DecodeBitmap, GivesTopDownRgbRows) {
  const BitmapCase& c = GetParam();
  const std::optional<Picture> picture = decode_bitmap(make_bitmap(c.file_header, c.top_down, c.bits));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 3);
  EXPECT_EQ(picture->height, 2);
  const std::vector<std::uint32_t> expected{kTop[0], kTop[1], kTop[2], kBottom[0], kBottom[1], kBottom[2]};
  EXPECT_EQ(picture->pixels, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DecodeBitmap,
                         ::testing::Values(BitmapCase{false, false, 24}, BitmapCase{true, false, 24},
                                           BitmapCase{false, true, 24}, BitmapCase{true, true, 32}));

TEST(DecodeBitmapFailures, RejectsWhatIsNotAWholeUncompressedBitmap) {
  EXPECT_FALSE(decode_bitmap({}));
  const std::vector<std::uint8_t> good = make_bitmap(true, false, 24);
  // Every cut-short prefix fails cleanly.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(decode_bitmap(std::span(good.data(), n))) << n;
  }
  std::vector<std::uint8_t> eight_bit = make_bitmap(false, false, 24);
  // Without the file header the info header starts at offset 0, so byte 14 is the low byte of the
  // bit count.
  eight_bit[14] = 8;
  EXPECT_FALSE(decode_bitmap(eight_bit));
  std::vector<std::uint8_t> compressed = make_bitmap(false, false, 24);
  // Byte 16 is the low byte of the compression field.
  compressed[16] = 1;  // run-length coded
  EXPECT_FALSE(decode_bitmap(compressed));
  std::vector<std::uint8_t> pixels_far_away = make_bitmap(true, false, 24);
  // Bytes 10 to 13 are the file header's pixel offset, which becomes 0x7F0000F0, far past the end
  // of the data.
  pixels_far_away[10] = 0xF0;
  pixels_far_away[13] = 0x7F;
  EXPECT_FALSE(decode_bitmap(pixels_far_away));
  std::vector<std::uint8_t> huge = make_bitmap(false, false, 24);
  // Bytes 4 to 7 are the width, set to 0x7FFFFFFF, which the 12-byte rows cannot hold.
  huge[4] = 0xFF;
  huge[5] = 0xFF;
  huge[6] = 0xFF;
  huge[7] = 0x7F;
  EXPECT_FALSE(decode_bitmap(huge));
}

}  // namespace
}  // namespace mossvale
