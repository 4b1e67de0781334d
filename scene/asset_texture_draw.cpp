/*
 * Turns asset-archive bytes into a device texture or a decoded image, reporting a missing or
 * unreadable texture once per name through report_once.
 */
#include "device/picture_decode.h"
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

namespace mossvale {

Image AssetTextures::picture(const std::string& name) const {
  std::vector<std::uint8_t> data;
  DecodedPicture decoded;
  // Any failure, including a decode that yields no levels, gives an empty Image with nothing
  // logged; only the first level is returned.
  if (!bytes(name, data) || !decode_picture(data.data(), data.size(), decoded) || decoded.levels.empty()) return {};
  return decoded.levels.front();
}

}  // namespace mossvale
