#pragma once
// The one little-endian reader: the file formats the program reads (BMP, DDS,
// RAR headers, .X binary and MSZIP) store their numbers least significant
// byte first. No bounds checks: callers check the bytes they have first.
#include <cstdint>

namespace mossvale {

inline std::uint16_t read_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8));
}

inline std::uint32_t read_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

}  // namespace mossvale
