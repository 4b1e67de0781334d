#include "assets/media_archives.h"
#include "scene/asset_texture.h"

namespace mossvale {

AssetSource embedded_asset_source() {
  return [](const std::string& name, std::vector<std::uint8_t>& bytes) {
    // An entry that is missing or does not extract gives no bytes.
    bytes = extract_asset_entry(name);
    return !bytes.empty();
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
