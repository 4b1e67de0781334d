/*
 * Parses RAR block headers from an in-memory blob, reading little-endian fields at fixed offsets.
 * read_main_header checks the mark and reads the fixed part of the main header. next_file_header
 * then steps block by block from the current position until it meets a file header. The caller
 * owns the position between calls and must move it, for example to next_block, before asking for
 * the next file.
 */
#include "assets/rar_headers.h"

#include <algorithm>
#include <cstring>

#include "platform/little_endian.h"

namespace mossvale::rar {
namespace {

std::uint16_t u16(const std::uint8_t* p) { return read_le16(p); }
std::uint32_t u32(const std::uint8_t* p) { return read_le32(p); }

}  // namespace

bool read_main_header(MemoryFile& file, MainHeader& header) {
  file.position = 0;
  std::uint8_t mark[kMarkSize];
  if (memory_file_read(file, mark, kMarkSize) != kMarkSize) return false;
  const std::string_view m(reinterpret_cast<const char*>(mark), kMarkSize);
  // Either of the two accepted marks passes; anything else is not read as an archive.
  if (m != kSignature && m != kAltSignature) return false;
  std::uint8_t raw[kMainHeaderSize];
  if (memory_file_read(file, raw, kMainHeaderSize) != kMainHeaderSize) return false;
  header.head_crc = u16(raw);
  header.head_type = raw[2];
  header.flags = u16(raw + 3);
  header.head_size = u16(raw + 5);
  return header.head_size >= kMainHeaderSize;
}

BlockWalk next_file_header(MemoryFile& file, FileHeader& header) {
  for (;;) {
    const std::uint32_t start = file.position;
    std::uint8_t raw[kFileHeaderSize];
    // All 32 bytes are read before the type is known, so a shorter block at the very end of the
    // blob, such as a lone 7-byte one, ends the walk here.
    if (memory_file_read(file, raw, kFileHeaderSize) != kFileHeaderSize) return BlockWalk::kEnd;
    header.head_crc = u16(raw);
    header.head_type = raw[2];
    header.flags = u16(raw + 3);
    header.head_size = u16(raw + 5);
    header.pack_size = u32(raw + 7);
    header.unp_size = u32(raw + 11);
    header.host_os = raw[15];
    header.file_crc = u32(raw + 16);
    header.file_time = u32(raw + 20);
    header.unp_ver = raw[24];
    header.method = raw[25];
    header.name_size = u16(raw + 26);
    header.file_attr = u32(raw + 28);
    header.block_start = start;
    header.name.clear();
    if (header.head_size < kBlockBaseSize) return BlockWalk::kEnd;
    header.data_start = std::uint64_t(start) + header.head_size;
    // Example: a long block at 20 with HeadSize 40 and PackSize 1000 gives data_start 60 and
    // next_block 1060; without the flag, next_block is 60.
    header.next_block = header.data_start + ((header.flags & kLongBlock) ? header.pack_size : 0);
    if (header.next_block <= start) return BlockWalk::kEnd;

    if (header.head_type == kHeadFile) {
      // The name must lie inside the header it belongs to.
      if (header.head_size < kFileHeaderSize + std::uint32_t(header.name_size)) return BlockWalk::kEnd;
      const std::uint32_t keep = std::min<std::uint32_t>(header.name_size, kMaxNameSize);
      char name[kMaxNameSize];
      if (keep > 0 && memory_file_read(file, name, keep) != keep) return BlockWalk::kEnd;
      // strnlen stops at the first zero byte, so a zero-padded name keeps only its text.
      header.name.assign(name, strnlen(name, keep));
      return BlockWalk::kFileHeader;
    }
    // Sub-blocks (the Unix owner record RAR 2.x archivers write behind each
    // file) and block types we do not know are stepped over by their sizes.
    if (header.next_block > file.size) return BlockWalk::kEnd;
    // The cast keeps every bit, since next_block was just checked against the 32-bit size.
    file.position = std::uint32_t(header.next_block);
  }
}

}  // namespace mossvale::rar
