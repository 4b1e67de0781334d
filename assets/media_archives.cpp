/*
 * Turns an archive id into an owned byte vector: it looks up the embedded resource, picks that
 * archive's password, runs the extraction and copies the returned new[] buffer into the vector.
 * Any failure along the way gives an empty vector.
 */
#include "assets/media_archives.h"

#include <string>

#include "assets/archive.h"
#include "build_config.h"

namespace mossvale {

const char* archive_password(int archive_id) {
  switch (archive_id) {
    case kMediaArchiveId:
      return MOSSVALE_MEDIA_PASSWORD;
    case kAssetArchiveId:
      return MOSSVALE_ASSET_PASSWORD;
    default:
      return nullptr;
  }
}

std::vector<std::uint8_t> extract_embedded_entry(int archive_id, std::string_view name) {
  std::vector<std::uint8_t> out;
  MemoryFile archive = load_media_resource(archive_id);
  if (archive.data == nullptr) return out;
  const std::string entry(name);
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  if (!extract_archive_entry(data, size, entry.c_str(), archive, archive_password(archive_id))) return out;
  // extract_archive_entry hands over a new[] buffer only on success, so it is freed here once
  // copied.
  out.assign(data, data + size);
  delete[] data;
  return out;
}

std::vector<std::uint8_t> extract_media_entry(std::string_view name) {
  return extract_embedded_entry(kMediaArchiveId, name);
}

std::vector<std::uint8_t> extract_asset_entry(std::string_view name) {
  return extract_embedded_entry(kAssetArchiveId, name);
}

}  // namespace mossvale
