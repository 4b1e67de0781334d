#pragma once
// Pictures of the scene taken from the asset archive: where the bytes come
// from (replaceable, so tests can hand in their own), and textures made from
// them, with each picture that cannot be had reported once.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/log_sink.h"

namespace mossvale {

class Device;
struct Image;
class Texture;

// Fills bytes with the named entry and returns true, or returns false.
using AssetSource = std::function<bool(const std::string& name, std::vector<std::uint8_t>& bytes)>;

// The encrypted asset archive embedded in the program.
AssetSource embedded_asset_source();

class AssetTextures {
 public:
  AssetTextures(AssetSource source, LogSink* log) : source_(std::move(source)), log_(log) {}

  // A texture from the named picture, or null (logged the first time for
  // that name) when the entry is missing or is no picture.
  std::shared_ptr<Texture> load(Device& device, const std::string& name);
  bool bytes(const std::string& name, std::vector<std::uint8_t>& out) const;
  // The named picture decoded (level 0), or an empty image.
  Image picture(const std::string& name) const;
  void report_once(const std::string& name, const char* what);

 private:
  AssetSource source_;
  LogSink* log_;
  std::set<std::string> reported_;
};

}  // namespace mossvale
