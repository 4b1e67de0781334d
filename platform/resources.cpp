/*
 * Registered resources sit in one process-wide vector; lookups scan it in order and return the
 * first entry with the id and, letter case aside, the type.
 */
#include "platform/resources.h"

#include <cctype>
#include <vector>

namespace mossvale {
namespace {

// Built on first use, so registrations made during static initialisation elsewhere never meet an
// unconstructed vector.
std::vector<ResourceEntry>& table() {
  static std::vector<ResourceEntry> entries;
  return entries;
}

bool same_type(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

void register_resource(const ResourceEntry& entry) { table().push_back(entry); }

std::span<const std::uint8_t> find_resource(std::string_view type, int id) {
  for (const ResourceEntry& e : table()) {
    if (e.id == id && same_type(e.type, type)) return {e.data, e.size};
  }
  return {};
}

}  // namespace mossvale
