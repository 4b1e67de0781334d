#pragma once
// Writes RAR 2.0 archives: signature, main header (solid on request), file
// headers with unpack version 20, stored (0x30) or compressed (0x31..0x35)
// entries, folder entries, and the RAR 2.0 cipher for a password.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/rar/rar20_compressor.h"

namespace mossvale::rar {

struct InputEntry {
  std::string name;  // relative, "\" between folder and file
  std::vector<std::uint8_t> data;
  bool directory = false;
  std::uint32_t file_time = 0x5C210000;  // DOS date and time (2026-01-01 00:00)
};

struct WriteOptions {
  bool solid = false;
  int method = 3;        // 0 stored, 1..5 compressed (methods 0x30..0x35)
  std::string password;  // empty: not encrypted
  rar20::CompressMode mode = rar20::CompressMode::kAuto;
  // Called after each entry with the bytes of the entries packed so far and
  // of all of them (to show progress on long runs); may be empty.
  std::function<void(std::size_t done, std::size_t total)> on_entry;
};

std::vector<std::uint8_t> write_archive(const std::vector<InputEntry>& entries, const WriteOptions& options);

// Lower level, for hand-made archives (tests, fixtures): one block each.
struct RawFileBlock {
  std::string name;
  std::uint16_t flags = 0x8000;
  std::uint8_t host_os = 2;
  std::uint8_t unp_ver = 20;
  std::uint8_t method = 0x30;
  std::uint32_t unp_size = 0;
  std::uint32_t file_crc = 0;
  std::uint32_t file_time = 0x5C210000;
  std::uint32_t file_attr = 0x20;
  std::vector<std::uint8_t> after_name;  // more header bytes behind the name
  std::vector<std::uint8_t> packed;      // PackSize bytes of data
  std::int64_t name_size = -1;           // NameSize field; -1: the name's length
};
void append_signature(std::vector<std::uint8_t>& out, std::uint16_t main_flags,
                      const std::vector<std::uint8_t>& main_extra = {});
void append_file_block(std::vector<std::uint8_t>& out, const RawFileBlock& block);
// Any other block type (type byte and body after the 7-byte base header).
void append_block(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t flags,
                  const std::vector<std::uint8_t>& body);

// Encrypts data with the RAR 2.0 cipher, padded with zeros to whole blocks.
std::vector<std::uint8_t> encrypt(const std::vector<std::uint8_t>& data, const std::string& password);

}  // namespace mossvale::rar
