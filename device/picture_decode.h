#pragma once
// Decoding of the picture files the program carries: JPEG (libjpeg-turbo) and
// DDS (our own reader). Damaged or unknown bytes give false, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/d3d_types.h"
#include "device/image.h"

namespace mossvale {

// A decoded picture: its levels (level 0 first, each RGBA8) and the Direct3D
// format the file stores them in (D3DFMT_X8R8G8B8 for JPEG).
struct DecodedPicture {
  Format format = D3DFMT_UNKNOWN;
  std::vector<Image> levels;
};

bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

// DDS: DXT1/DXT2/DXT3/DXT4/DXT5 and uncompressed A8R8G8B8, X8R8G8B8, R5G6B5,
// A1R5G5B5, X1R5G5B5, A4R4G4B4, R8G8B8 surfaces with their mip levels. Sizes
// are limited to 16384 x 16384.
bool decode_dds(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

// Either of the two, told apart by the first bytes.
bool decode_picture(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

}  // namespace mossvale
