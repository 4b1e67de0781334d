/*
 * Turns an Image into file bytes in four formats, each first quantised through to_rgba8.
 * Little-endian helpers write the DDS and BMP headers, and a big-endian one writes the PNG fields.
 * JPEG goes through libjpeg with an in-memory destination, and PNG through zlib's compress2, with
 * each chunk followed by its CRC.
 */
#include "tools/gen/image_io.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <zlib.h>

namespace mossvale::gen {

namespace {

// Low byte first; put32 writes two such halves, giving little-endian order.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Big-endian, the order PNG lengths, sizes and CRCs use.
void put32be(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 24));
  b.push_back(uint8_t(v >> 16));
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}

}  // namespace

Bytes encode_jpeg(const Image& image, int quality) {
  Bytes rgba = to_rgba8(image);
  // Alpha is dropped, and RGB is packed tightly for libjpeg's 3-component rows.
  std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
  for (size_t i = 0; i < size_t(image.width) * image.height; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];

  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and grows it; the caller owns it and releases it with
  // free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(image.width);
  cinfo.image_height = JDIMENSION(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // in_color_space must be set before jpeg_set_defaults, which reads it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[size_t(cinfo.next_scanline) * image.width * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes encode_dds_argb(const Image& image) {
  Bytes b;
  const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
  // A 4-byte magic followed by the 124-byte header whose fields follow.
  b.insert(b.end(), {'D', 'D', 'S', ' '});
  put32(b, 124);                                // header size
  put32(b, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);     // caps, height, width, pitch, pixel format
  put32(b, h);
  put32(b, w);
  put32(b, w * 4);                              // pitch
  put32(b, 0);                                  // depth
  put32(b, 0);                                  // mip count
  for (int i = 0; i < 11; ++i) put32(b, 0);     // reserved
  put32(b, 32);                                 // pixel format size
  put32(b, 0x1 | 0x40);                         // alpha pixels, RGB
  put32(b, 0);                                  // four cc
  put32(b, 32);                                 // bits per pixel
  put32(b, 0x00FF0000);                         // red mask
  put32(b, 0x0000FF00);                         // green mask
  put32(b, 0x000000FF);                         // blue mask
  put32(b, 0xFF000000);                         // alpha mask
  put32(b, 0x1000);                             // caps: texture
  for (int i = 0; i < 4; ++i) put32(b, 0);      // caps2..4, reserved
  Bytes rgba = to_rgba8(image);
  // Stored little-endian as B, G, R, A, each pixel reads as the 32-bit value matching the masks
  // above; rows go top-down.
  for (size_t i = 0; i < size_t(w) * h; ++i) {  // B, G, R, A in memory
    b.push_back(rgba[i * 4 + 2]);
    b.push_back(rgba[i * 4 + 1]);
    b.push_back(rgba[i * 4 + 0]);
    b.push_back(rgba[i * 4 + 3]);
  }
  return b;
}

Bytes encode_bmp(const Image& image) {
  const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
  // Rows are padded to a multiple of 4 bytes. Example: width 5 needs 15 bytes and gets 16.
  const uint32_t row = (w * 3 + 3) & ~3u;
  Bytes b;
  b.insert(b.end(), {'B', 'M'});
  put32(b, 54 + row * h);
  put32(b, 0);
  // Pixel data starts after the 14-byte file header and the 40-byte info header.
  put32(b, 54);
  put32(b, 40);
  put32(b, w);
  put32(b, h);  // positive: rows stored bottom-up
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);  // uncompressed
  put32(b, row * h);
  // Horizontal and vertical resolution in pixels per metre.
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  Bytes rgba = to_rgba8(image);
  // Counts y down from h-1 to 0 without unsigned wrap-around, writing the bottom row first.
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      b.push_back(p[2]);
      b.push_back(p[1]);
      b.push_back(p[0]);
    }
    for (uint32_t pad = w * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

Bytes encode_png(const Image& image) {
  const uint32_t w = uint32_t(image.width), h = uint32_t(image.height);
  Bytes rgba = to_rgba8(image);
  Bytes raw;
  raw.reserve((size_t(w) * 4 + 1) * h);
  for (uint32_t y = 0; y < h; ++y) {
    // Each row is prefixed with filter byte 0, so raw holds (4w+1)h bytes.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + size_t(y) * w * 4, rgba.begin() + size_t(y + 1) * w * 4);
  }
  // compressBound gives the worst-case size, and compress2 shrinks zsize to the bytes actually
  // written.
  uLongf zsize = compressBound(uLong(raw.size()));
  Bytes z(zsize);
  if (compress2(z.data(), &zsize, raw.data(), uLong(raw.size()), 9) != Z_OK)
    throw std::runtime_error("PNG compression failed");
  z.resize(zsize);

  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&b](const char* type, const Bytes& data) {
    put32be(b, uint32_t(data.size()));
    size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    // The length counts only the data; the CRC covers the type and the data, starting at start.
    uLong crc = crc32(0, b.data() + start, uInt(b.size() - start));
    put32be(b, uint32_t(crc));
  };
  Bytes ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  // Bit depth 8, colour type 6, then compression, filter and interlace all 0.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return b;
}

}  // namespace mossvale::gen
