/*
 * Copies n bytes from cursor into dst and advances cursor; a zero-length read leaves both
 * untouched.
 */
#include "device/math/byte_cursor.h"

#include <cstring>

namespace mossvale {

void read_bytes(void* dst, const std::uint8_t*& cursor, std::size_t n) {
  if (n == 0) return;
  std::memcpy(dst, cursor, n);
  cursor += n;
}

void read_bytes(void* dst, const char*& cursor, std::size_t n) {
  if (n == 0) return;
  std::memcpy(dst, cursor, n);
  cursor += n;
}

}  // namespace mossvale
