#pragma once
// Encoders for the picture formats the product carries: JPEG (libjpeg-turbo),
// uncompressed DDS with alpha (A8R8G8B8), Windows BMP (24-bit) and PNG (zlib).
#include <cstdint>
#include <vector>

#include "tools/gen/image.h"

namespace mossvale::gen {

using Bytes = std::vector<uint8_t>;

Bytes encode_jpeg(const Image& image, int quality = 90);
Bytes encode_dds_argb(const Image& image);
Bytes encode_bmp(const Image& image);
Bytes encode_png(const Image& image);

}  // namespace mossvale::gen
