#pragma once
// Reads device-independent bitmaps as stored in resources: the bitmap
// information header followed by the pixels, with or without the "BM" file
// header in front. Uncompressed 24- and 32-bit pictures, bottom-up or top-down.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

namespace mossvale {

// The picture, or nothing when the bytes are not such a bitmap (or are cut short).
std::optional<Picture> decode_bitmap(std::span<const std::uint8_t> bytes);

}  // namespace mossvale
