#include "device/texture_loader.h"
#include "scene/asset_texture.h"

namespace mossvale {

std::shared_ptr<Texture> AssetTextures::load(Device& device, const std::string& name) {
  std::vector<std::uint8_t> data;
  if (!bytes(name, data) || data.empty()) {
    report_once(name, "Picture not found");
    return nullptr;
  }
  TexturePtr texture;
  if (failed(create_texture_from_file_in_memory(device, data.data(), data.size(), texture)) || !texture) {
    report_once(name, "Picture could not be read");
    return nullptr;
  }
  return texture;
}

}  // namespace mossvale
