#pragma once
// The reflected CRC-32 of ZIP and PNG (polynomial 0xEDB88320). Archive entries
// are checked with it, and the RAR 2.0 cipher takes bytes of its table.
#include <array>
#include <cstddef>
#include <cstdint>

namespace mossvale {

const std::array<std::uint32_t, 256>& crc32_table();

// Continues a CRC over more bytes: start with crc32_begin(), finish with crc32_end().
inline constexpr std::uint32_t crc32_begin() { return 0xFFFFFFFFu; }
std::uint32_t crc32_update(std::uint32_t reg, const std::uint8_t* data, std::size_t size);
inline constexpr std::uint32_t crc32_end(std::uint32_t reg) { return ~reg; }

// CRC-32 of one buffer.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

}  // namespace mossvale
