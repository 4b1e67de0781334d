// JPEG through libjpeg(-turbo), DDS by our own reader. Every read is checked
// against the bytes at hand; a damaged file gives false.
#include "device/picture_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/little_endian.h"

namespace mossvale {

namespace {

// Caps either side for both formats. Together with kMaxPixels, it bounds the allocation before any
// pixel is written.
constexpr std::uint32_t kMaxSide = 16384;
// At most 64 Mpixels (256 MiB decoded): a damaged header cannot ask for more.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

// ------------------------------------------------------------------ JPEG
struct JpegError {
  // manager must be the first member, so that info->err, which points at it, can be cast back to
  // the whole JpegError in jpeg_fail.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's error_exit must not return. The jump back to run_jpeg's setjmp is how a damaged stream
// turns into false.
void jpeg_fail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(error->jump, 1);
}

// Warnings and messages are dropped, so decoding prints nothing.
void jpeg_quiet(j_common_ptr, int) {}
void jpeg_no_output(j_common_ptr) {}

// Kept apart from decode_jpeg so that no C++ object lives across setjmp.
bool run_jpeg(jpeg_decompress_struct& info, JpegError& error, const std::uint8_t* data, std::size_t size,
              Image& out) {
  // setjmp returns nonzero only when jpeg_fail jumps back. The decompressor is destroyed there, at
  // whatever stage the failure happened.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // RGBA output lets each row land straight in Image's four bytes per pixel. The output_components
  // test below rejects anything else.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  // These checks come before any allocation. Example: 16384x16384 passes the side limit, but its
  // 268M pixels exceed 64Mi, so it fails.
  if (info.output_width == 0 || info.output_height == 0 || info.output_width > kMaxSide ||
      info.output_height > kMaxSide || info.output_components != 4 ||
      std::uint64_t{info.output_width} * info.output_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  out.width = info.output_width;
  out.height = info.output_height;
  try {
    // If the allocation throws, the decompressor is destroyed and the exception goes on to the
    // caller rather than becoming false.
    out.rgba.assign(std::size_t{out.width} * out.height * 4, 0);
  } catch (...) {
    jpeg_destroy_decompress(&info);
    throw;
  }
  while (info.output_scanline < info.output_height) {
    // The row pointer targets the current scanline, so the rows fill top to bottom.
    JSAMPROW row = &out.rgba[std::size_t{info.output_scanline} * out.width * 4];
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      jpeg_destroy_decompress(&info);
      return false;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// ------------------------------------------------------------------ DDS
std::uint32_t read_u32(const std::uint8_t* p) { return read_le32(p); }
std::uint16_t read_u16(const std::uint8_t* p) { return read_le16(p); }

// Widens the 5- and 6-bit fields by repeating their top bits. r = 31 gives 248|7 = 255, and r = 16
// gives 128|4 = 132.
void rgb565(std::uint16_t c, std::uint8_t out[3]) {
  const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
  out[1] = static_cast<std::uint8_t>((g << 2) | (g >> 4));
  out[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
}

// One 4x4 colour block (8 bytes) into a 16-entry RGBA table.
void colour_block(const std::uint8_t* block, bool four_colours_always, std::uint8_t out[16][4]) {
  const std::uint16_t c0 = read_u16(block), c1 = read_u16(block + 2);
  std::uint8_t table[4][4];
  rgb565(c0, table[0]);
  rgb565(c1, table[1]);
  table[0][3] = table[1][3] = 255;
  // When c0 > c1, or when forced as for DXT3/5, there are four opaque colours. Otherwise there are
  // three colours, and index 3 is transparent black.
  if (c0 > c1 || four_colours_always) {
    for (int k = 0; k < 3; ++k) {
      // Example: channel endpoints 255 and 0 give the thirds 170 and 85.
      table[2][k] = static_cast<std::uint8_t>((2 * table[0][k] + table[1][k]) / 3);
      table[3][k] = static_cast<std::uint8_t>((table[0][k] + 2 * table[1][k]) / 3);
    }
    table[2][3] = table[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) {
      table[2][k] = static_cast<std::uint8_t>((table[0][k] + table[1][k]) / 2);
      table[3][k] = 0;
    }
    table[2][3] = 255;
    table[3][3] = 0;
  }
  const std::uint32_t bits = read_u32(block + 4);
  // Each pixel has two index bits, pixel 0 in the lowest bits, in row order across the 4x4 block.
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], table[(bits >> (2 * i)) & 3], 4);
}

enum class Compression { None, Dxt1, Dxt3, Dxt5 };

// Decodes one level of w x h from p (exactly `bytes` long).
void decode_blocks(const std::uint8_t* p, std::uint32_t w, std::uint32_t h, Compression kind, Image& out) {
  out = Image(w, h);
  // Block counts round up: a 5x3 level has 2x1 blocks.
  const std::uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  const std::size_t block_size = kind == Compression::Dxt1 ? 8 : 16;
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx) {
      const std::uint8_t* block = p + (std::size_t{by} * bw + bx) * block_size;
      std::uint8_t px[16][4];
      if (kind == Compression::Dxt1) {
        colour_block(block, false, px);
      } else {
        // In DXT3 and DXT5 the alpha data fills the first 8 bytes and the colour block the second
        // 8.
        colour_block(block + 8, true, px);
        if (kind == Compression::Dxt3) {
          for (int i = 0; i < 16; ++i) {
            // Each byte holds two 4-bit alphas, low nibble first. Multiplying by 17 maps 15 to 255
            // and 8 to 136.
            const unsigned a = (block[i / 2] >> (4 * (i & 1))) & 15;
            px[i][3] = static_cast<std::uint8_t>(a * 17);
          }
        } else {
          const unsigned a0 = block[0], a1 = block[1];
          unsigned table[8] = {a0, a1};
          // When a0 > a1, six values are interpolated between the endpoints. Otherwise four are,
          // and 0 and 255 are added. With a0 = 255 and a1 = 0, table[2] = 1530/7 = 218.
          if (a0 > a1) {
            for (unsigned k = 1; k < 7; ++k) table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
          } else {
            for (unsigned k = 1; k < 5; ++k) table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
            table[6] = 0;
            table[7] = 255;
          }
          std::uint64_t bits = 0;
          // The 48 bits of 3-bit indices are gathered little-endian from bytes 2..7.
          for (int k = 0; k < 6; ++k) bits |= std::uint64_t{block[2 + k]} << (8 * k);
          for (int i = 0; i < 16; ++i) px[i][3] = static_cast<std::uint8_t>(table[(bits >> (3 * i)) & 7]);
        }
      }
      for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
          const std::uint32_t ix = bx * 4 + x, iy = by * 4 + y;
          // Pixels of edge blocks that fall outside a size not a multiple of 4 are dropped.
          if (ix < w && iy < h) std::memcpy(&out.rgba[(std::size_t{iy} * w + ix) * 4], px[y * 4 + x], 4);
        }
      }
    }
  }
}

// One channel from a masked pixel value, scaled to 0..255.
std::uint8_t channel(std::uint32_t value, std::uint32_t mask) {
  // A channel with no mask reads as 0.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const std::uint32_t m = mask >> shift;
  const std::uint32_t v = (value & mask) >> shift;
  // Rescales with rounding. Mask 0xF800 gives m = 31, and v = 16 gives (4080+15)/31 = 132.
  return static_cast<std::uint8_t>((v * 255 + m / 2) / m);
}

void decode_masked(const std::uint8_t* p, std::uint32_t w, std::uint32_t h, std::uint32_t bytes_per_pixel,
                   const std::uint32_t masks[4], Image& out) {
  out = Image(w, h);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    std::uint32_t v = 0;
    // The pixel's 2 to 4 bytes are gathered little-endian.
    for (std::uint32_t k = 0; k < bytes_per_pixel; ++k) v |= std::uint32_t{p[i * bytes_per_pixel + k]} << (8 * k);
    out.rgba[4 * i] = channel(v, masks[0]);
    out.rgba[4 * i + 1] = channel(v, masks[1]);
    out.rgba[4 * i + 2] = channel(v, masks[2]);
    // Without an alpha mask, every pixel is opaque.
    out.rgba[4 * i + 3] = masks[3] ? channel(v, masks[3]) : 255;
  }
}

Format masked_format(std::uint32_t bits, const std::uint32_t m[4]) {
  // Only exact mask sets get their own format. Any other set gives UNKNOWN, and decode_dds then
  // picks A8R8G8B8 or X8R8G8B8 by whether there is an alpha mask.
  if (bits == 32 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) return m[3] == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if (bits == 24 && m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) return D3DFMT_R8G8B8;
  if (bits == 16 && m[0] == 0xF800 && m[1] == 0x7E0 && m[2] == 0x1F) return D3DFMT_R5G6B5;
  if (bits == 16 && m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F) return m[3] == 0x8000 ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
  if (bits == 16 && m[0] == 0xF00 && m[1] == 0xF0 && m[2] == 0xF && m[3] == 0xF000) return D3DFMT_A4R4G4B4;
  return D3DFMT_UNKNOWN;
}

}  // namespace

bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
  // out is reset first, so a failure leaves it empty.
  out = DecodedPicture{};
  // Checks the two JPEG start bytes. The size limit keeps the unsigned long cast in run_jpeg exact
  // even where unsigned long has 32 bits.
  if (data == nullptr || size < 4 || size > 0xFFFFFFFFu || data[0] != 0xFF || data[1] != 0xD8) return false;
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  // Fatal libjpeg errors go to jpeg_fail instead of the library's default handler.
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  error.manager.output_message = jpeg_no_output;
  Image level;
  if (!run_jpeg(info, error, data, size, level)) return false;
  out.format = D3DFMT_X8R8G8B8;
  out.levels.push_back(std::move(level));
  return true;
}

bool decode_dds(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
  out = DecodedPicture{};
  // 128 is the 4-byte magic plus the 124-byte header, so every header read below (the last ends at
  // byte 108) is in range.
  if (data == nullptr || size < 128 || std::memcmp(data, "DDS ", 4) != 0) return false;
  const std::uint8_t* h = data + 4;
  // The header-size and pixel-format-size fields must hold their fixed values.
  if (read_u32(h) != 124 || read_u32(h + 72) != 32) return false;
  const std::uint32_t flags = read_u32(h + 4);
  const std::uint32_t height = read_u32(h + 8);
  const std::uint32_t width = read_u32(h + 12);
  // The stored count is used only when this flag bit is set. Otherwise one level is read.
  std::uint32_t mip_count = (flags & 0x20000) ? read_u32(h + 24) : 1;
  const std::uint32_t pf_flags = read_u32(h + 76);
  const std::uint32_t fourcc = read_u32(h + 80);
  const std::uint32_t bit_count = read_u32(h + 84);
  std::uint32_t masks[4] = {read_u32(h + 88), read_u32(h + 92), read_u32(h + 96), read_u32(h + 100)};
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      std::uint64_t{width} * height > kMaxPixels) {
    return false;
  }
  if (mip_count == 0) mip_count = 1;
  std::uint32_t full = 1;
  // Counts the levels of a full chain down to 1x1. 256x64 gives 9, and a larger stored count is
  // clamped to it.
  for (std::uint32_t w = width, hh = height; w > 1 || hh > 1; w = w > 1 ? w / 2 : 1, hh = hh > 1 ? hh / 2 : 1) ++full;
  if (mip_count > full) mip_count = full;

  Compression kind = Compression::None;
  std::uint32_t bytes_per_pixel = 0;
  // One flag bit selects the compressed formats by fourcc, and 0x40 selects masked pixels. A file
  // with neither is rejected.
  if (pf_flags & 0x4) {
    if (fourcc == D3DFMT_DXT1) kind = Compression::Dxt1;
    else if (fourcc == D3DFMT_DXT2 || fourcc == D3DFMT_DXT3) kind = Compression::Dxt3;
    else if (fourcc == D3DFMT_DXT4 || fourcc == D3DFMT_DXT5) kind = Compression::Dxt5;
    else return false;
    // DXT2 and DXT4 decode like DXT3 and DXT5, but the file's own fourcc is kept as the format.
    out.format = fourcc;
  } else if (pf_flags & 0x40) {
    if (bit_count != 16 && bit_count != 24 && bit_count != 32) return false;
    // The alpha mask counts only when this bit is set.
    if ((pf_flags & 0x1) == 0) masks[3] = 0;
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) return false;
    bytes_per_pixel = bit_count / 8;
    out.format = masked_format(bit_count, masks);
    if (out.format == D3DFMT_UNKNOWN) out.format = masks[3] ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  } else {
    return false;
  }

  std::size_t offset = 128;
  std::uint32_t w = width, hh = height;
  for (std::uint32_t level = 0; level < mip_count; ++level) {
    std::size_t bytes;
    if (kind != Compression::None) {
      // Example: a 5x3 level is 2*1*8 = 16 bytes in DXT1 and 32 in DXT3/5.
      bytes = std::size_t{(w + 3) / 4} * ((hh + 3) / 4) * (kind == Compression::Dxt1 ? 8 : 16);
    } else {
      bytes = std::size_t{w} * hh * bytes_per_pixel;
    }
    // Levels already read are kept. If even the first level is short, the function fails below.
    if (offset > size || size - offset < bytes) break;  // missing levels are made later
    Image image;
    if (kind != Compression::None) {
      decode_blocks(data + offset, w, hh, kind, image);
    } else {
      decode_masked(data + offset, w, hh, bytes_per_pixel, masks, image);
    }
    out.levels.push_back(std::move(image));
    offset += bytes;
    // Each side halves but never goes below 1: 5x3 becomes 2x1, then 1x1.
    w = w > 1 ? w / 2 : 1;
    hh = hh > 1 ? hh / 2 : 1;
  }
  if (out.levels.empty()) {
    out = DecodedPicture{};
    return false;
  }
  return true;
}

bool decode_picture(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
  // Null or too-short buffers fail before any bytes are compared.
  auto starts_with = [&](const char* magic, std::size_t n) {
    return data != nullptr && size >= n && std::memcmp(data, magic, n) == 0;
  };
  if (starts_with("DDS ", 4)) return decode_dds(data, size, out);
  if (starts_with("\x89PNG", 4)) return decode_png(data, size, out);
  if (starts_with("BM", 2)) return decode_bmp(data, size, out);
  if (starts_with("\xFF\xD8", 2)) return decode_jpeg(data, size, out);
  // TGA has no leading signature, so it is tried only after every fixed signature has failed.
  if (looks_like_tga(data, size)) return decode_tga(data, size, out);
  return false;
}

}  // namespace mossvale
