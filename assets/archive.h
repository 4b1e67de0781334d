#pragma once
// Media archives embedded in the program: a read cursor over a resource blob and
// the extraction of one named entry of a RAR 2.0 archive into a heap buffer.
#include <cstdint>

namespace mossvale {

// Read cursor over one resource blob. The blob belongs to the program image:
// it is never freed and never written. A MemoryFile is a small value; one
// instance serves any number of extractions.
struct MemoryFile {
  const std::uint8_t* data = nullptr;  // null when the resource is missing
  std::uint32_t size = 0;              // 0 when the resource is missing
  std::uint32_t position = 0;          // offset of the next byte to read
};

// The "MediaData" resource with this id (452 media archive, 481 asset archive).
// A missing resource gives data == nullptr, size == 0; position is always 0.
MemoryFile load_media_resource(int resource_id);

// Reads n bytes at position into dest. Yields 0 and changes nothing when n is 0
// or fewer than n bytes remain; otherwise copies n bytes, advances and yields n.
std::uint32_t memory_file_read(MemoryFile& file, void* dest, std::uint32_t n);

// Extracts the entry named entry_name (at most 259 characters, "\" between
// folder and file; letter case and the characters \ / _ are not told apart)
// from the RAR 2.0 archive in `archive`, whose position is reset to 0 first and
// left anywhere afterwards. password may be null or empty (encrypted entries
// then fail their CRC check).
//
// Success: returns true; data receives a buffer of exactly the entry's unpacked
// size allocated with new[] (the caller frees it with delete[]), size that count.
// Failure: returns false with data == nullptr and size == 0; nothing to free.
bool extract_archive_entry(std::uint8_t*& data, std::uint32_t& size, const char* entry_name,
                           MemoryFile& archive, const char* password);

}  // namespace mossvale
