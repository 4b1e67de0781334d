// The DDS reader and the texture loader behind it on arbitrary bytes: every
// input must give a picture or a failure, never a crash or a read past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/null_device.h"
#include "device/picture_decode.h"
#include "device/texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copy into a buffer of exactly `size` bytes so that any over-read is seen.
  std::vector<std::uint8_t> bytes(data, data + size);
  mossvale::DecodedPicture picture;
  if (mossvale::decode_dds(bytes.data(), bytes.size(), picture)) {
    for (const mossvale::Image& level : picture.levels) {
      if (level.rgba.size() != std::size_t{level.width} * level.height * 4) __builtin_trap();
    }
    // Small pictures also go through the texture loader (resize, mips, 16-bit).
    if (picture.levels[0].width <= 256 && picture.levels[0].height <= 256) {
      mossvale::NullDevice device;
      mossvale::TexturePtr texture;
      mossvale::create_texture_from_file_in_memory_ex(device, bytes.data(), bytes.size(), 37, 21, 0, 0,
                                                      mossvale::D3DFMT_R5G6B5, mossvale::D3DPOOL_MANAGED,
                                                      mossvale::D3DX_DEFAULT, mossvale::D3DX_DEFAULT, 0, texture);
    }
  }
  return 0;
}
