#pragma once
// read_bytes(dst, cursor, n): copies n bytes from the address held in cursor to
// dst and advances cursor by n. Readers of in-memory data files use it field
// after field. It performs no bounds check: callers check the size of what
// they read against the bytes they have before reading.
#include <cstddef>
#include <cstdint>

namespace mossvale {

void read_bytes(void* dst, const std::uint8_t*& cursor, std::size_t n);
void read_bytes(void* dst, const char*& cursor, std::size_t n);

}  // namespace mossvale
