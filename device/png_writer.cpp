// A small PNG encoder: one IHDR, one zlib-compressed IDAT, IEND.
#include "device/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace mossvale {

namespace {

// Writes v most significant byte first, the byte order PNG uses for every length, size and CRC.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Lays out one chunk: the length of the data alone, then the four type bytes, the data, and a
// CRC-32 over type and data. start marks where the CRC's bytes begin, just after the length.
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Image& image) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, image.width);
  put_u32(header, image.height);
  // Colour type 6 is RGBA, which matches the 4 bytes per pixel that the rows below copy.
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter method, no interlace
  put_chunk(out, "IHDR", header);

  // Each row: filter byte 0 (none) then the pixels.
  const std::size_t row = std::size_t{image.width} * 4;
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
               image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  // compressBound gives room for the worst case, so one compress2 call at level 6 is enough. A
  // failure yields an empty vector, which write_png reports as false.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  packed.resize(packed_size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

bool write_png(const std::string& path, const Image& image) {
  // encode_png reads height rows of width * 4 bytes, so a buffer of any other size is refused
  // before it is read.
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4) return false;
  const std::vector<std::uint8_t> bytes = encode_png(image);
  if (bytes.empty()) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

}  // namespace mossvale
