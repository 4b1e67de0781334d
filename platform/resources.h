#pragma once
// Resources embedded in the executable, looked up by type name and numeric id
// ("MediaData" 452, "SOUND" 468, "Images" 469, ...). The table is filled by the
// resources/ module at static-initialisation time; the bytes live in the
// program image and are never freed or written.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mossvale {

struct ResourceEntry {
  const char* type;            // "MediaData", "SOUND", "Images", "BITMAP", "ICON"
  int id;
  const std::uint8_t* data;
  std::size_t size;
};

// Registers a resource; the strings and bytes must live for the whole program.
void register_resource(const ResourceEntry& entry);

// The resource's bytes, or an empty span when there is none of that type and id.
// Type names compare without regard to letter case, as the platform's did.
std::span<const std::uint8_t> find_resource(std::string_view type, int id);

}  // namespace mossvale
