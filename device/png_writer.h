#pragma once
// Writing RGBA pictures as PNG files (8-bit RGBA, zlib-compressed).
#include <cstdint>
#include <string>
#include <vector>

#include "device/image.h"

namespace mossvale {

// The PNG file bytes of the picture.
std::vector<std::uint8_t> encode_png(const Image& image);
// Writes the file; false when it cannot be written.
bool write_png(const std::string& path, const Image& image);

}  // namespace mossvale
