// Every picture decoder (JPEG, DDS, PNG, BMP, TGA, told apart by their first
// bytes) and the texture loader behind them on arbitrary bytes: a picture or
// a failure, never a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/null_device.h"
#include "device/picture_decode.h"
#include "device/texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copy into a buffer of exactly `size` bytes so that any over-read is seen.
  std::vector<std::uint8_t> bytes(data, data + size);
  mossvale::DecodedPicture picture;
  if (mossvale::decode_picture(bytes.data(), bytes.size(), picture)) {
    if (picture.levels.empty()) __builtin_trap();
    for (const mossvale::Image& level : picture.levels) {
      if (level.rgba.size() != std::size_t{level.width} * level.height * 4) __builtin_trap();
    }
    if (picture.levels[0].width <= 256 && picture.levels[0].height <= 256) {
      mossvale::NullDevice device;
      mossvale::TexturePtr texture;
      mossvale::create_texture_from_file_in_memory(device, bytes.data(), bytes.size(), texture);
    }
  }
  return 0;
}
