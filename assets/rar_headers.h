#pragma once
// Block layout of RAR 2.0 archives: signature, main header, and the walk over
// the blocks that finds file headers. Every read is bounded by the blob.
#include <cstdint>
#include <string>
#include <string_view>

#include "assets/archive.h"

namespace mossvale::rar {

inline constexpr std::string_view kSignature{"Rar!\x1A\x07\x00", 7};
inline constexpr std::string_view kAltSignature{"UniquE!", 7};

inline constexpr std::uint32_t kMarkSize = 7;
inline constexpr std::uint32_t kBlockBaseSize = 7;  // HeadCRC, HeadType, Flags, HeadSize
inline constexpr std::uint32_t kMainHeaderSize = 13;
inline constexpr std::uint32_t kFileHeaderSize = 32;
inline constexpr std::uint32_t kMaxNameSize = 259;

inline constexpr std::uint8_t kHeadMain = 0x73;
inline constexpr std::uint8_t kHeadFile = 0x74;
inline constexpr std::uint8_t kHeadSub = 0x77;  // e.g. the Unix owner record
inline constexpr std::uint8_t kHeadEnd = 0x7B;

inline constexpr std::uint16_t kMainSolid = 0x0008;
inline constexpr std::uint16_t kFileEncrypted = 0x0004;
inline constexpr std::uint16_t kFileSolid = 0x0010;
inline constexpr std::uint16_t kFileDirectory = 0x00E0;  // all dictionary-size bits set
inline constexpr std::uint16_t kLongBlock = 0x8000;

inline constexpr std::uint8_t kMethodStored = 0x30;
inline constexpr std::uint8_t kUnpackVersion = 20;

struct MainHeader {
  std::uint16_t head_crc = 0;
  std::uint8_t head_type = 0;
  std::uint16_t flags = 0;
  std::uint16_t head_size = 0;
};

struct FileHeader {
  std::uint16_t head_crc = 0;
  std::uint8_t head_type = 0;
  std::uint16_t flags = 0;
  std::uint16_t head_size = 0;
  std::uint32_t pack_size = 0;
  std::uint32_t unp_size = 0;
  std::uint8_t host_os = 0;
  std::uint32_t file_crc = 0;
  std::uint32_t file_time = 0;
  std::uint8_t unp_ver = 0;
  std::uint8_t method = 0;
  std::uint16_t name_size = 0;
  std::uint32_t file_attr = 0;
  std::string name;  // cut to kMaxNameSize characters

  std::uint32_t block_start = 0;
  std::uint64_t data_start = 0;  // block start + HeadSize
  std::uint64_t next_block = 0;  // data start + PackSize for a long block
};

// Reads the signature and the 13-byte main header from position 0. False when
// the blob is too short, the signature is not a RAR one, or the header claims
// fewer than 13 bytes. The position is left right behind the 13 bytes.
bool read_main_header(MemoryFile& file, MainHeader& header);

enum class BlockWalk {
  kFileHeader,  // header filled in; position at the end of the stored name
  kEnd,         // no further header: end of the blob, or a damaged block
};

// Walks from the current position to the next file header, skipping every
// other block (sub-blocks included) by its HeadSize and, for a long block, its
// data size; a block that would reach past the blob ends the walk.
BlockWalk next_file_header(MemoryFile& file, FileHeader& header);

}  // namespace mossvale::rar
