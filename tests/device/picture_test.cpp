// Picture decoding (JPEG, DDS), textures made from them with the sizes,
// formats and mip chains the callers ask for, damaged bytes, and PNG output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "device/null_device.h"
#include "device/picture_decode.h"
#include "device/png_writer.h"
#include "device/texture_loader.h"

namespace mossvale {
namespace {

// Overwrites four bytes in place, low byte first. b must already hold at + 4 bytes.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A DDS file: header plus the given level bytes. fourcc 0 means masked RGB.
std::vector<std::uint8_t> dds(std::uint32_t w, std::uint32_t h, std::uint32_t mips, Format fourcc, std::uint32_t bits,
                              std::array<std::uint32_t, 4> masks, const std::vector<std::uint8_t>& data) {
  // 4 bytes of magic plus the 124-byte DDS header, zero-filled so unset fields read as 0.
  std::vector<std::uint8_t> b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  put32(b, 4, 124);
  // 0x1007 marks caps, height, width and pixel format as valid. 0x20000 marks the mip count, added
  // only when there is more than one level.
  put32(b, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
  // DDS stores the height before the width.
  put32(b, 12, h);
  put32(b, 16, w);
  put32(b, 28, mips);
  // The pixel-format block starts at offset 76 and gives its own size of 32.
  put32(b, 76, 32);
  if (fourcc != 0) {
    // The fourcc flag, with the code stored at 84.
    put32(b, 80, 0x4);
    put32(b, 84, fourcc);
  } else {
    // The RGB flag, plus the alpha-pixels flag only when an alpha mask is given.
    put32(b, 80, 0x40 | (masks[3] ? 0x1 : 0));
    put32(b, 88, bits);
    // Red, green, blue and alpha masks follow the bit count, at offsets 92 to 104.
    for (int i = 0; i < 4; ++i) put32(b, 92 + 4 * i, masks[static_cast<std::size_t>(i)]);
  }
  // The level bytes are appended as given, with no check against the header sizes. This lets the
  // tests build files that are cut short.
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Writes each 32-bit value low byte first, so 0xFFFF0000 becomes 00 00 FF FF. These are the bytes
// that kArgbMasks reads back as that ARGB value.
std::vector<std::uint8_t> argb_pixels(const std::vector<std::uint32_t>& px) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t p : px) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
  }
  return out;
}

// In the red, green, blue, alpha order that dds() writes them.
constexpr std::array<std::uint32_t, 4> kArgbMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};

// Encodes a solid w x h picture of one RGB colour into memory with libjpeg.
std::vector<std::uint8_t> jpeg(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows out itself. It is copied and then freed below.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space has to be set before it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(w * 3);
  for (std::uint32_t x = 0; x < w; ++x) {
    row[3 * x] = r;
    row[3 * x + 1] = g;
    row[3 * x + 2] = b;
  }
  // jpeg_write_scanlines advances next_scanline, so the same row is written h times.
  while (c.next_scanline < h) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

TEST(PictureTest, DxtBlocksDecode) {
  // DXT1: colour 0 pure red, colour 1 pure blue, c0 > c1: four colours;
  // indices 0,1,2,3 along the first row.
  std::vector<std::uint8_t> block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
  DecodedPicture p;
  // The length passed is exactly the header plus one 8-byte block.
  ASSERT_TRUE(decode_dds(dds(4, 4, 1, D3DFMT_DXT1, 0, {}, block).data(), 128 + 8, p));
  EXPECT_EQ(p.format, D3DFMT_DXT1);
  ASSERT_EQ(p.levels.size(), 1u);
  EXPECT_EQ(p.levels[0].argb(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p.levels[0].argb(1, 0), 0xFF0000FFu);
  // Index 2 is (2 * c0 + c1) / 3 per channel: red 255 * 2 / 3 = 170 (0xAA), blue 255 / 3 = 85
  // (0x55).
  EXPECT_EQ(p.levels[0].argb(2, 0), 0xFFAA0055u);
  EXPECT_EQ(p.levels[0].argb(3, 0), 0xFF5500AAu);
  // c0 <= c1: index 3 is transparent black.
  std::vector<std::uint8_t> punch = {0x1F, 0x00, 0x00, 0xF8, 0xC0, 0x00, 0x00, 0x00};
  // p is reused. The decode replaces its levels.
  ASSERT_TRUE(decode_dds(dds(4, 4, 1, D3DFMT_DXT1, 0, {}, punch).data(), 128 + 8, p));
  EXPECT_EQ(p.levels[0].argb(3, 0), 0x00000000u);
  // DXT5: alpha 255 / 0 endpoints, index 1 for every pixel gives alpha 0.
  std::vector<std::uint8_t> dxt5 = {0xFF, 0x00, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24,
                                    0x00, 0xF8, 0x00, 0xF8, 0x00, 0x00, 0x00, 0x00};
  ASSERT_TRUE(decode_dds(dds(4, 4, 1, D3DFMT_DXT5, 0, {}, dxt5).data(), 128 + 16, p));
  // Every pixel shares the same alpha index, so any position shows alpha 0 over the red colour.
  EXPECT_EQ(p.levels[0].argb(2, 2), 0x00FF0000u);
  // DXT3: explicit 4-bit alpha, first pixel 0xF.
  std::vector<std::uint8_t> dxt3 = {0x0F, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  ASSERT_TRUE(decode_dds(dds(4, 4, 1, D3DFMT_DXT3, 0, {}, dxt3).data(), 128 + 16, p));
  EXPECT_EQ(p.levels[0].argb(0, 0), 0xFFFF0000u);
  // The second pixel's alpha nibble is 0, giving full transparency over the same red.
  EXPECT_EQ(p.levels[0].argb(1, 0), 0x00FF0000u);
}

TEST(PictureTest, UncompressedFormatsAndTheirMipLevels) {
  struct Case {
    std::uint32_t bits;
    std::array<std::uint32_t, 4> masks;
    std::vector<std::uint8_t> pixel;  // one pixel, little-endian
    Format format;
    std::uint32_t argb;
  };
  const Case cases[] = {
      {32, kArgbMasks, {0x30, 0x20, 0x10, 0x80}, D3DFMT_A8R8G8B8, 0x80102030},
      {32, {0xFF0000, 0xFF00, 0xFF, 0}, {0x30, 0x20, 0x10, 0x00}, D3DFMT_X8R8G8B8, 0xFF102030},
      {16, {0xF800, 0x7E0, 0x1F, 0}, {0x1F, 0xF8}, D3DFMT_R5G6B5, 0xFFFF00FF},
      {16, {0x7C00, 0x3E0, 0x1F, 0x8000}, {0x00, 0x7C}, D3DFMT_A1R5G5B5, 0x00FF0000},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data;
    // Five copies of the pixel: four for the 2 x 2 level and one for the 1 x 1 level.
    for (int i = 0; i < 2 * 2 + 1; ++i) data.insert(data.end(), c.pixel.begin(), c.pixel.end());  // 2x2 + 1x1
    const auto file = dds(2, 2, 2, 0, c.bits, c.masks, data);
    DecodedPicture p;
    ASSERT_TRUE(decode_dds(file.data(), file.size(), p));
    EXPECT_EQ(p.format, c.format);
    ASSERT_EQ(p.levels.size(), 2u);
    EXPECT_EQ(p.levels[1].width, 1u);
    // (1, 1) is the last pixel of level 0, so its bytes come from the data's fourth pixel.
    EXPECT_EQ(p.levels[0].argb(1, 1), c.argb);
  }
}

TEST(PictureTest, DamagedBytesFailCleanly) {
  const auto good_dds = dds(4, 4, 1, 0, 32, kArgbMasks, std::vector<std::uint8_t>(64, 7));
  const auto good_jpeg = jpeg(16, 16, 200, 100, 50);
  std::vector<std::vector<std::uint8_t>> damaged;
  damaged.push_back({});
  damaged.push_back({'D', 'D', 'S', ' '});
  // One byte short of the 64 bytes that 4 x 4 pixels at 4 bytes each need.
  damaged.push_back(std::vector<std::uint8_t>(good_dds.begin(), good_dds.end() - 1));  // level 0 cut short
  auto huge = good_dds;
  put32(huge, 12, 100000);  // height beyond any texture
  damaged.push_back(huge);
  // A fourcc with no known format, followed by one block's worth of zeros.
  auto odd_fourcc = dds(4, 4, 1, make_fourcc('A', 'B', 'C', 'D'), 0, {}, std::vector<std::uint8_t>(16));
  damaged.push_back(odd_fourcc);
  damaged.push_back(std::vector<std::uint8_t>(good_jpeg.begin(), good_jpeg.begin() + good_jpeg.size() / 3));
  auto scrambled = good_jpeg;
  // Flipping every seventh byte past the header area may or may not leave a JPEG that still
  // decodes. That entry is therefore only required not to crash.
  for (std::size_t i = 20; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
  damaged.push_back(scrambled);
  // A JPEG start marker and the start of an application segment, then nothing more.
  damaged.push_back({0xFF, 0xD8, 0xFF, 0xE0, 0, 0});
  NullDevice device;
  for (const auto& bytes : damaged) {
    DecodedPicture p;
    decode_picture(bytes.data(), bytes.size(), p);  // must not crash; may or may not decode scrambled data
    TexturePtr t;
    const Status s = create_texture_from_file_in_memory(device, bytes.empty() ? nullptr : bytes.data(), bytes.size(), t);
    // Skips the scrambled JPEG by its position, index 6. This must match the order the entries are
    // pushed above.
    if (&bytes != &damaged[6]) {
      EXPECT_LT(s, 0);
      EXPECT_EQ(t, nullptr);
    }
  }
  TexturePtr t;
  // The DDS cut one byte short must fail with this exact code, not just any negative status.
  EXPECT_EQ(create_texture_from_file_in_memory(device, damaged[2].data(), damaged[2].size(), t), D3DXERR_INVALIDDATA);
}

TEST(TextureLoaderTest, SizesMipChainsAndFormats) {
  NullDevice device;
  const auto picture = jpeg(64, 32, 200, 100, 50);
  struct Case {
    std::uint32_t width, height, mips;
    Format format;
    std::uint32_t want_w, want_h, want_levels;
    Format want_format;
  };
  const Case cases[] = {
      {D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, 64, 32, 7, D3DFMT_X8R8G8B8},   // file size, full chain
      {0, 0, 1, D3DFMT_UNKNOWN, 64, 32, 1, D3DFMT_X8R8G8B8},
      {128, 128, 0, D3DFMT_R5G6B5, 128, 128, 8, D3DFMT_R5G6B5},  // the loading screen's second try
      {256, 256, 0, D3DFMT_A1R5G5B5, 256, 256, 9, D3DFMT_A1R5G5B5},
      {0, 0, 0, D3DFMT_DXT5, 64, 32, 7, D3DFMT_DXT5},
  };
  for (const Case& c : cases) {
    TexturePtr t;
    ASSERT_EQ(create_texture_from_file_in_memory_ex(device, picture.data(), picture.size(), c.width, c.height, c.mips, 0,
                                                    c.format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, t),
              S_OK);
    EXPECT_EQ(t->width(), c.want_w);
    EXPECT_EQ(t->height(), c.want_h);
    EXPECT_EQ(t->level_count(), c.want_levels);
    EXPECT_EQ(t->format(), c.want_format);
    Image last;
    // With a chain the smallest level is 1 pixel wide. A single level keeps the full width.
    ASSERT_TRUE(t->get_level(t->level_count() - 1, last));
    EXPECT_EQ(last.width, c.want_levels > 1 ? 1u : c.want_w);
  }
  // 16-bit conversion: 200, 100, 50 through 5/6/5 bits.
  TexturePtr t;
  // The status is not checked here. The get_level assert below catches a missing texture.
  create_texture_from_file_in_memory_ex(device, picture.data(), picture.size(), 0, 0, 1, 0, D3DFMT_R5G6B5,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, t);
  Image level;
  ASSERT_TRUE(t->get_level(0, level));
  // An interior pixel of the solid picture.
  const std::uint32_t px = level.argb(10, 10);
  EXPECT_EQ((px >> 16) & 0xFF, 197u);  // 200 -> 24/31 -> 197
  EXPECT_EQ((px >> 8) & 0xFF, 101u);   // 100 -> 25/63 -> 101
  // R5G6B5 has no alpha bits, so alpha reads back as opaque.
  EXPECT_EQ(px >> 24, 255u);
}

TEST(TextureLoaderTest, DdsMipLevelsFromTheFileAndMadeWhereMissing) {
  NullDevice device;
  // 2 x 2 red level, then a green 1 x 1 level that a generated chain would never give.
  std::vector<std::uint8_t> data = argb_pixels({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00});
  const auto with_mips = dds(2, 2, 2, 0, 32, kArgbMasks, data);
  TexturePtr t;
  // The plain loader keeps the file's own level 1, which is green.
  ASSERT_EQ(create_texture_from_file_in_memory(device, with_mips.data(), with_mips.size(), t), S_OK);
  Image small;
  ASSERT_TRUE(t->get_level(1, small));
  EXPECT_EQ(small.argb(0, 0), 0xFF00FF00u);
  // Keeps only the four red pixels, so the file holds level 0 alone.
  data.resize(16);
  const auto without = dds(2, 2, 1, 0, 32, kArgbMasks, data);
  ASSERT_EQ(create_texture_from_file_in_memory(device, without.data(), without.size(), t), S_OK);
  // The missing level is generated from level 0, so it is red.
  EXPECT_EQ(t->level_count(), 2u);
  ASSERT_TRUE(t->get_level(1, small));
  EXPECT_EQ(small.argb(0, 0), 0xFFFF0000u);
  // A format the device cannot make falls back to a plain one.
  device.texture_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
  ASSERT_EQ(create_texture_from_file_in_memory_ex(device, without.data(), without.size(), 0, 0, 0, 0, D3DFMT_DXT5,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, t),
            S_OK);
  EXPECT_EQ(t->format(), D3DFMT_A8R8G8B8);
}

TEST(PngTest, EncodesAReadablePicture) {
  Image image(3, 2);
  image.set_argb(2, 1, 0x80FF0000);
  const auto bytes = encode_png(image);
  // The 8-byte signature plus the IHDR chunk: 4 length bytes, 4 type bytes, 13 data bytes and a
  // 4-byte CRC.
  ASSERT_GT(bytes.size(), 8u + 25u);
  EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  // IDAT inflates back to the rows with their filter bytes.
  std::size_t at = 8;
  std::vector<std::uint8_t> packed;
  // Walks the chunks. Each is a big-endian length, a 4-byte type, the data and a 4-byte CRC, hence
  // the step of 12 + len. Only the last IDAT is kept.
  while (at + 8 <= bytes.size()) {
    const std::uint32_t len = (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) packed.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + len);
    at += 12 + len;
  }
  // Two rows, each a filter byte plus 3 RGBA pixels: 2 * 13 = 26 bytes.
  std::vector<std::uint8_t> raw(2 * (1 + 3 * 4));
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &size, packed.data(), packed.size()), Z_OK);
  ASSERT_EQ(size, raw.size());
  EXPECT_EQ(raw[13], 0);  // filter byte of row 1
  // Row 1 starts at 13. After its filter byte, pixel 2 begins 8 bytes in, with red first and alpha
  // 3 bytes later.
  EXPECT_EQ(raw[13 + 1 + 8], 0xFF);
  EXPECT_EQ(raw[13 + 1 + 11], 0x80);
}

}  // namespace
}  // namespace mossvale
