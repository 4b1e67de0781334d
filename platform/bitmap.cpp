/*
 * Reads an uncompressed 24- or 32-bit device-independent bitmap into a Picture whose pixels run
 * from the top row down, each as 0xRRGGBB. decode_bitmap finds the pixel offset from the optional
 * 14-byte "BM" header when present, checks the info header's size, dimensions and format against
 * the bytes it has, and only then indexes rows. The two anonymous readers do no bounds checks, so
 * each call sits behind one of those size checks.
 */
#include "platform/bitmap.h"

#include "platform/little_endian.h"

namespace mossvale {
namespace {

std::uint32_t read_u32(std::span<const std::uint8_t> b, std::size_t at) { return read_le32(b.data() + at); }
std::uint16_t read_u16(std::span<const std::uint8_t> b, std::size_t at) { return read_le16(b.data() + at); }

constexpr std::int64_t kMaxSide = 16384;

}  // namespace

std::optional<Picture> decode_bitmap(std::span<const std::uint8_t> bytes) {
  std::size_t header = 0;
  std::optional<std::size_t> pixel_offset;
  // With the file header, the pixel offset comes from its bytes 10 to 13; without it the pixels
  // are taken to follow the info header directly.
  if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    header = 14;
    pixel_offset = read_u32(bytes, 10);
  }
  if (bytes.size() < header + 40) return std::nullopt;
  const std::uint32_t info_size = read_u32(bytes, header);
  // The info header may be longer than the 40 bytes read here, but it must fit in what follows the
  // file header.
  if (info_size < 40 || info_size > bytes.size() - header) return std::nullopt;
  // Width and height are signed 32-bit fields; a negative height marks rows stored from the top
  // down.
  const std::int64_t width = static_cast<std::int32_t>(read_u32(bytes, header + 4));
  const std::int64_t signed_height = static_cast<std::int32_t>(read_u32(bytes, header + 8));
  const std::uint16_t bits = read_u16(bytes, header + 14);
  const std::uint32_t compression = read_u32(bytes, header + 16);
  const bool top_down = signed_height < 0;
  const std::int64_t height = top_down ? -signed_height : signed_height;
  // Capping each side at 16384 keeps width * height at most 2^28, so the pixel count and the int
  // fields of Picture cannot overflow.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  // Uncompressed only (BI_RGB; BI_BITFIELDS with 32 bits keeps the usual masks).
  if ((bits != 24 && bits != 32) || !(compression == 0 || (compression == 3 && bits == 32))) {
    return std::nullopt;
  }
  // Without a file header, BI_BITFIELDS puts three 4-byte masks after the info header, hence the
  // extra 12 bytes.
  std::size_t offset = pixel_offset.value_or(header + info_size + (compression == 3 ? 12 : 0));
  const std::size_t bytes_per_pixel = bits / 8;
  // Rows are padded to a multiple of 4 bytes: a 3-pixel 24-bit row holds 9 bytes and takes 12.
  const std::size_t stride = (static_cast<std::size_t>(width) * bytes_per_pixel + 3) & ~std::size_t{3};
  // Comparing against bytes.size() - offset, after checking offset itself, keeps the sum from
  // overflowing.
  if (offset > bytes.size() || stride * static_cast<std::size_t>(height) > bytes.size() - offset) {
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.resize(static_cast<std::size_t>(width * height));
  for (std::int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last picture row first, so output row 0 reads the final stored
    // row.
    const std::int64_t source_row = top_down ? y : height - 1 - y;
    const std::size_t row = offset + static_cast<std::size_t>(source_row) * stride;
    for (std::int64_t x = 0; x < width; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * bytes_per_pixel;
      // Stored order is blue, green, red (then a fourth byte at 32 bits, ignored), so byte p+2
      // becomes the top colour byte.
      picture.pixels[static_cast<std::size_t>(y * width + x)] =
          static_cast<std::uint32_t>(bytes[p + 2]) << 16 | static_cast<std::uint32_t>(bytes[p + 1]) << 8 |
          bytes[p];
    }
  }
  return picture;
}

}  // namespace mossvale
