#pragma once
// Helpers shared by the archive tests: building small archives and extracting
// entries with the failure contract checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/crc32.h"
#include "tools/rar/rar_writer.h"

namespace mossvale::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = std::uint8_t(rng());
  return b;
}

// The entry's bytes, or nothing when extraction fails; a failure must leave
// a null buffer and a zero size.
inline std::optional<Bytes> extract(const Bytes& archive, const std::string& name, const char* password = nullptr) {
  MemoryFile file{archive.data(), std::uint32_t(archive.size()), 0};
  std::uint8_t* data = reinterpret_cast<std::uint8_t*>(&file);  // anything but null
  std::uint32_t size = 12345;
  const bool ok = extract_archive_entry(data, size, name.c_str(), file, password);
  std::unique_ptr<std::uint8_t[]> owned(ok ? data : nullptr);
  if (!ok) {
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    return std::nullopt;
  }
  EXPECT_NE(data, nullptr);
  return Bytes(data, data + size);
}

// A stored (method 0x30) file block holding `data`.
inline rar::RawFileBlock stored_block(const std::string& name, const Bytes& data) {
  rar::RawFileBlock b;
  b.name = name;
  b.unp_size = std::uint32_t(data.size());
  b.file_crc = crc32(data.data(), data.size());
  b.packed = data;
  return b;
}

inline Bytes archive_of(const std::vector<rar::RawFileBlock>& blocks, std::uint16_t main_flags = 0) {
  Bytes out;
  rar::append_signature(out, main_flags);
  for (const auto& b : blocks) rar::append_file_block(out, b);
  return out;
}

}  // namespace mossvale::test
