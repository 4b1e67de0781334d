/*
 * Wraps a platform resource as a MemoryFile and reads from it with bounds checks; each read copies
 * either all bytes asked for or none.
 */
#include "assets/archive.h"

#include <cstring>

#include "platform/resources.h"

namespace mossvale {

MemoryFile load_media_resource(int resource_id) {
  MemoryFile file;
  const auto blob = find_resource("MediaData", resource_id);
  // A blob too large for a 32-bit size is treated as missing, so data stays null and size 0.
  if (!blob.empty() && blob.size() <= 0xFFFFFFFFu) {
    file.data = blob.data();
    file.size = static_cast<std::uint32_t>(blob.size());
  }
  return file;
}

std::uint32_t memory_file_read(MemoryFile& file, void* dest, std::uint32_t n) {
  if (n == 0 || file.data == nullptr || file.position > file.size || file.size - file.position < n)
    return 0;
  std::memcpy(dest, file.data + file.position, n);
  file.position += n;
  return n;
}

}  // namespace mossvale
