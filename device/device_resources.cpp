// Textures, vertex and index buffers as plain memory, and the vertex-format
// arithmetic the device and its callers share.
#include <algorithm>

#include "device/device.h"

namespace mossvale {

// Zero sizes are raised to 1, so every level is at least 1 x 1.
Texture::Texture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, Format format,
                 Pool pool, std::uint32_t usage)
    : width_(std::max<std::uint32_t>(width, 1)),
      height_(std::max<std::uint32_t>(height, 1)),
      levels_(levels),
      format_(format),
      pool_(pool),
      usage_(usage) {
  // Counts the levels of the complete chain, halving each side (never below 1) until both are 1.
  // For 256 x 64 that is 9 levels, ending with 2 x 1 and 1 x 1.
  std::uint32_t full = 1;
  for (std::uint32_t w = width_, h = height_; w > 1 || h > 1; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
    ++full;
  }
  // A request of 0 levels, or of more than the chain holds, becomes the full chain.
  if (levels_ == 0 || levels_ > full) levels_ = full;
}

Texture::~Texture() = default;

std::uint32_t Texture::level_width(std::uint32_t level) const {
  // Levels 32 and above return 1, because shifting a 32-bit value by 32 or more is undefined.
  return level >= 32 ? 1 : std::max<std::uint32_t>(width_ >> level, 1);
}
std::uint32_t Texture::level_height(std::uint32_t level) const {
  return level >= 32 ? 1 : std::max<std::uint32_t>(height_ >> level, 1);
}

Status Texture::set_level(std::uint32_t level, const Image& pixels) {
  // The image must match the level's size exactly, with 4 bytes per pixel. For example, level 1 of
  // a 256 x 64 texture needs 128 x 32 and 16384 bytes.
  if (level >= levels_ || pixels.width != level_width(level) || pixels.height != level_height(level) ||
      pixels.rgba.size() != std::size_t{pixels.width} * pixels.height * 4) {
    return D3DERR_INVALIDCALL;
  }
  // Storage for all levels is made on the first write. A level never written stays empty, and
  // get_level reports it as false.
  if (levels_data_.size() < levels_) levels_data_.resize(levels_);
  levels_data_[level] = pixels;
  return S_OK;
}

bool Texture::get_level(std::uint32_t level, Image& out) const {
  if (level >= levels_data_.size() || levels_data_[level].empty()) return false;
  out = levels_data_[level];
  return true;
}

VertexBuffer::VertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool)
    : bytes_(length, 0), usage_(usage), fvf_(fvf), pool_(pool) {}

namespace {
Status lock_range(std::vector<std::uint8_t>& bytes, bool& locked, std::uint32_t offset,
                  std::uint32_t size, std::uint8_t** data) {
  // A size of 0 locks from offset to the end, and an offset equal to the length is accepted. The
  // test subtracts instead of adding offset + size, so it cannot overflow. Only one lock can be
  // held until unlock.
  if (data == nullptr || locked || offset > bytes.size() ||
      (size != 0 && size > bytes.size() - offset)) {
    if (data != nullptr) *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  locked = true;
  *data = bytes.data() + offset;
  return S_OK;
}
}  // namespace

// The last argument (the lock flags) is ignored.
Status VertexBuffer::lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data,
                          std::uint32_t) {
  return lock_range(bytes_, locked_, offset, size, data);
}

Status VertexBuffer::unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return S_OK;
}

IndexBuffer::IndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool)
    : bytes_(length, 0), usage_(usage), format_(format), pool_(pool) {}

Status IndexBuffer::lock(std::uint32_t offset, std::uint32_t size, std::uint8_t** data,
                         std::uint32_t) {
  return lock_range(bytes_, locked_, offset, size, data);
}

Status IndexBuffer::unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return S_OK;
}

std::uint32_t fvf_stride(std::uint32_t fvf) {
  std::uint32_t size = 0;
  // Example: XYZ with a normal, a diffuse colour and one two-float texture set gives 12 + 12 + 4 +
  // 8 = 36 bytes. Position codes not listed add nothing.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size += 12; break;
    case D3DFVF_XYZRHW: size += 16; break;
    case D3DFVF_XYZB1: size += 16; break;
    case D3DFVF_XYZB2: size += 20; break;
    case D3DFVF_XYZB3: size += 24; break;
    case D3DFVF_XYZB4: size += 28; break;
    case D3DFVF_XYZB5: size += 32; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  // At most 8 texture sets are counted. Each set's size code takes two bits, starting at bit 16;
  // codes 0, 1, 2 and 3 mean 2, 3, 4 and 1 floats.
  const std::uint32_t sets = std::min<std::uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (std::uint32_t i = 0; i < sets; ++i) {
    static constexpr std::uint32_t kFloats[4] = {2, 3, 4, 1};
    size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
  }
  return size;
}

std::uint32_t format_bits(Format format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_INDEX32: return 32;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16:
    case D3DFMT_D15S1:
    case D3DFMT_INDEX16: return 16;
    // Block-compressed formats report bits per texel: 4 for DXT1 and 8 for the others. Any
    // unlisted format gives 0.
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 8;
    default: return 0;
  }
}

std::uint32_t vertex_count_for(PrimitiveType type, std::uint32_t primitive_count) {
  // Zero primitives give zero vertices, even for strips and fans. Otherwise, 2 triangles need 6
  // vertices as a list and 4 as a strip or fan. Unknown types give 0.
  if (primitive_count == 0) return 0;
  switch (type) {
    case D3DPT_POINTLIST: return primitive_count;
    case D3DPT_LINELIST: return primitive_count * 2;
    case D3DPT_LINESTRIP: return primitive_count + 1;
    case D3DPT_TRIANGLELIST: return primitive_count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitive_count + 2;
    default: return 0;
  }
}

}  // namespace mossvale
