/*
 * Computes the reflected CRC-32 one byte at a time with a 256-entry table built at compile time;
 * crc32 runs begin, update and end over one buffer, and crc32_table hands out the same table.
 */
#include "assets/crc32.h"

namespace mossvale {
namespace {

constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();

}  // namespace

const std::array<std::uint32_t, 256>& crc32_table() { return kTable; }

std::uint32_t crc32_update(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
  // The low byte of register XOR input byte picks the table entry, and the register shifts right
  // by 8.
  for (std::size_t i = 0; i < size; ++i) reg = (reg >> 8) ^ kTable[(reg ^ data[i]) & 0xFF];
  return reg;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  return crc32_end(crc32_update(crc32_begin(), data, size));
}

}  // namespace mossvale
