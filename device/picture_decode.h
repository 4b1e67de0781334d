#pragma once
// Decoding of picture files: JPEG (libjpeg-turbo), DDS (our own reader), PNG
// (libpng), BMP and TGA (SDL2_image). Damaged or unknown bytes give false,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/d3d_types.h"
#include "device/image.h"

namespace mossvale {

// A decoded picture: its levels (level 0 first, each RGBA8) and the Direct3D
// format the file stores them in (D3DFMT_X8R8G8B8 for JPEG and for PNG, BMP
// and TGA files without an alpha channel, D3DFMT_A8R8G8B8 for those with one).
struct DecodedPicture {
  Format format = D3DFMT_UNKNOWN;
  std::vector<Image> levels;
};

bool decode_jpeg(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

// DDS: DXT1/DXT2/DXT3/DXT4/DXT5 and uncompressed A8R8G8B8, X8R8G8B8, R5G6B5,
// A1R5G5B5, X1R5G5B5, A4R4G4B4, R8G8B8 surfaces with their mip levels. Sizes
// are limited to 16384 x 16384.
bool decode_dds(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

// PNG of any colour type and bit depth.
bool decode_png(const std::uint8_t* data, std::size_t size, DecodedPicture& out);
// Windows bitmaps (1 to 32 bits per pixel, RLE4/RLE8, bit fields).
bool decode_bmp(const std::uint8_t* data, std::size_t size, DecodedPicture& out);
// Truevision TGA: true colour, colour-mapped and grey, plain or run-length
// coded. TGA files have no signature: a header of a known image type and
// depth with a size within the limits counts as one.
bool decode_tga(const std::uint8_t* data, std::size_t size, DecodedPicture& out);
bool looks_like_tga(const std::uint8_t* data, std::size_t size);

// Any of these, told apart by the first bytes (TGA by its header's fields).
bool decode_picture(const std::uint8_t* data, std::size_t size, DecodedPicture& out);

}  // namespace mossvale
