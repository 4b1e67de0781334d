#pragma once
// Textures from picture files held in memory (JPEG and DDS), as the Direct3D
// extension kit's D3DXCreateTextureFromFileInMemory(Ex) made them.
#include <cstddef>
#include <cstdint>

#include "device/device.h"

namespace mossvale {

// Default size (the file's), full mip chain, the file's format, managed pool,
// default filters. The same as the Ex form with D3DX_DEFAULT / 0 everywhere.
Status create_texture_from_file_in_memory(Device& device, const void* data, std::size_t size,
                                          TexturePtr& out);

// width, height: 0 or D3DX_DEFAULT take the file's size; other values resize
// the picture. mip_levels: 0 or D3DX_DEFAULT make the full chain (levels the
// file lacks are generated), n makes n levels. format: D3DFMT_UNKNOWN keeps the
// file's format; 16-bit and DXT formats convert the picture. filter and
// mip_filter: D3DX_DEFAULT or D3DX_FILTER_*; color_key 0 means none, else
// pixels of that colour (0xAARRGGBB) become transparent black.
// Results: S_OK with `out` set; D3DXERR_INVALIDDATA when the bytes are no
// readable picture; D3DERR_INVALIDCALL for null data, a size of 0 or a format
// the device cannot make; E_OUTOFMEMORY when memory runs out.
Status create_texture_from_file_in_memory_ex(Device& device, const void* data, std::size_t size,
                                             std::uint32_t width, std::uint32_t height,
                                             std::uint32_t mip_levels, std::uint32_t usage,
                                             Format format, Pool pool, std::uint32_t filter,
                                             std::uint32_t mip_filter, Color color_key,
                                             TexturePtr& out);

}  // namespace mossvale
