#include "assets/archive.h"
#include "build_config.h"
#include "scene/asset_texture.h"

namespace mossvale {

namespace {

constexpr int kAssetArchive = 481;
constexpr std::size_t kMaxEntryName = 259;

}  // namespace

AssetSource embedded_asset_source() {
  return [](const std::string& name, std::vector<std::uint8_t>& bytes) {
    if (name.empty() || name.size() > kMaxEntryName) return false;
    MemoryFile archive = load_media_resource(kAssetArchive);
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (!extract_archive_entry(data, size, name.c_str(), archive, MOSSVALE_ASSET_PASSWORD)) return false;
    bytes.assign(data, data + size);
    delete[] data;
    return true;
  };
}

bool AssetTextures::bytes(const std::string& name, std::vector<std::uint8_t>& out) const {
  out.clear();
  return source_ && source_(name, out);
}

void AssetTextures::report_once(const std::string& name, const char* what) {
  if (!reported_.insert(name).second || log_ == nullptr) return;
  log_->line(std::string(what) + " \"" + name + "\": drawn without it.");
}

}  // namespace mossvale
