#pragma once
// A bounded read cursor over bytes in memory (an extracted web-state file).
// Reads never go past the end: a read that does not fit fails and leaves the
// cursor where it was. Numbers are little-endian.
#include <cstddef>
#include <cstdint>

namespace mossvale {

struct StateCursor {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;

  std::size_t remaining() const { return position <= size ? size - position : 0; }
  bool read(void* dst, std::size_t n);
  bool read_i32(std::int32_t& value);
  bool read_f32(float& value);
  bool read_u8(std::uint8_t& value);
};

}  // namespace mossvale
