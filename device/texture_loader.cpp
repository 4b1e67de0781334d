// Textures from picture files in memory (JPEG, DDS, PNG, BMP, TGA): decode, resize, convert to the
// asked format, build the mip chain, hand the levels to the device.
#include "device/texture_loader.h"

#include <algorithm>
#include <new>

#include "device/picture_decode.h"

namespace mossvale {

namespace {

bool is_dxt(Format f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

// DXT2 to DXT5 count as having alpha and DXT1 does not. The 16-bit and 32-bit alpha formats are
// listed by name.
bool has_alpha(Format f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 || (is_dxt(f) && f != D3DFMT_DXT1);
}

// The format actually made: the asked one when the device has it, otherwise
// the nearest it has (as the kit does), or UNKNOWN when there is none.
Format usable_format(Device& device, Format wanted) {
  if (device.supports_texture_format(wanted)) return wanted;
  // DXT1 also goes to A8R8G8B8, which matches the one-bit alpha that convert gives it. A8R8G8B8 is
  // the last try before UNKNOWN.
  const Format wide = (has_alpha(wanted) || wanted == D3DFMT_DXT1) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if (device.supports_texture_format(wide)) return wide;
  if (device.supports_texture_format(D3DFMT_A8R8G8B8)) return D3DFMT_A8R8G8B8;
  return D3DFMT_UNKNOWN;
}

// Bilinear resampling (a box average when shrinking by more than two).
Image resize(const Image& src, std::uint32_t w, std::uint32_t h) {
  if (src.width == w && src.height == h) return src;
  Image out(w, h);
  const float sx = static_cast<float>(src.width) / static_cast<float>(w);
  const float sy = static_cast<float>(src.height) / static_cast<float>(h);
  // rx and ry are the whole steps per output pixel. Shrinking 100 to 30 gives sx 3.33 and rx 3, so
  // 3 x 3 bilinear samples are averaged. Enlarging gives 1, a single sample.
  const int rx = std::max(1, static_cast<int>(sx)), ry = std::max(1, static_cast<int>(sy));
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      for (int j = 0; j < ry; ++j) {
        for (int i = 0; i < rx; ++i) {
          // Sample centres are spread evenly inside the output pixel's footprint and clamped to
          // the source, so edge samples repeat the border pixels. For x 0, i 0 and rx 3 the
          // position is 0.06.
          const float fx = std::clamp((static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / static_cast<float>(rx)) * sx - 0.5f, 0.0f, static_cast<float>(src.width - 1));
          const float fy = std::clamp((static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / static_cast<float>(ry)) * sy - 0.5f, 0.0f, static_cast<float>(src.height - 1));
          const std::uint32_t x0 = static_cast<std::uint32_t>(fx), y0 = static_cast<std::uint32_t>(fy);
          const std::uint32_t x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
          const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
          for (int c = 0; c < 4; ++c) {
            auto at = [&](std::uint32_t px, std::uint32_t py) {
              return static_cast<float>(src.rgba[(std::size_t{py} * src.width + px) * 4 + c]);
            };
            const float top = at(x0, y0) * (1 - ax) + at(x1, y0) * ax;
            const float bottom = at(x0, y1) * (1 - ax) + at(x1, y1) * ax;
            acc[c] += top * (1 - ay) + bottom * ay;
          }
          ++n;
        }
      }
      for (int c = 0; c < 4; ++c) {
        // The 0.5 rounds to nearest before the cast, and the clamp keeps the float within a byte.
        out.rgba[(std::size_t{y} * w + x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(acc[c] / static_cast<float>(n) + 0.5f, 0.0f, 255.0f));
      }
    }
  }
  return out;
}

// The next mip level: each pixel the average of (up to) 2 x 2 pixels.
Image half(const Image& src) {
  // Each side halves but stops at 1, so a 4 x 1 level becomes 2 x 1. The min clamps on the next
  // lines repeat the last row or column for odd or unit sizes.
  const std::uint32_t w = std::max(src.width / 2, 1u), h = std::max(src.height / 2, 1u);
  Image out(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
      const std::uint32_t y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](std::uint32_t px, std::uint32_t py) { return unsigned{src.rgba[(std::size_t{py} * src.width + px) * 4 + c]}; };
        // The + 2 rounds the four-pixel average to nearest.
        out.rgba[(std::size_t{y} * w + x) * 4 + c] = static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
    }
  }
  return out;
}

std::uint8_t quantise(std::uint8_t v, int bits) {
  // Maps v to the nearest of 2^bits levels and back to 0..255. For v 200 and 5 bits, q is 24 and
  // the result is 197.
  const unsigned max = (1u << bits) - 1;
  const unsigned q = (unsigned{v} * max + 127) / 255;
  return static_cast<std::uint8_t>((q * 255 + max / 2) / max);
}

// The pixels reduced to what the format can hold.
void convert(Image& image, Format format) {
  int r = 8, g = 8, b = 8, a = 8;
  bool opaque = false;
  switch (format) {
    case D3DFMT_R5G6B5: r = 5; g = 6; b = 5; opaque = true; break;
    case D3DFMT_X1R5G5B5: r = g = b = 5; opaque = true; break;
    case D3DFMT_A1R5G5B5: r = g = b = 5; a = 1; break;
    case D3DFMT_A4R4G4B4: r = g = b = a = 4; break;
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8: opaque = true; break;
    case D3DFMT_DXT1: a = 1; break;
    default: break;
  }
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    if (r < 8) image.rgba[i] = quantise(image.rgba[i], r);
    if (g < 8) image.rgba[i + 1] = quantise(image.rgba[i + 1], g);
    if (b < 8) image.rgba[i + 2] = quantise(image.rgba[i + 2], b);
    // Opaque formats force alpha to 255. One-bit alpha (A1R5G5B5 and DXT1) becomes 0 or 255, split
    // at 128.
    if (opaque) image.rgba[i + 3] = 255;
    else if (a == 1) image.rgba[i + 3] = image.rgba[i + 3] >= 128 ? 255 : 0;
    else if (a < 8) image.rgba[i + 3] = quantise(image.rgba[i + 3], a);
  }
}

Status load(Device& device, const void* data, std::size_t size, std::uint32_t width, std::uint32_t height,
            std::uint32_t mip_levels, std::uint32_t usage, Format format, Pool pool, Color color_key,
            TexturePtr& out) {
  DecodedPicture picture;
  // Any decode failure, from damaged or unknown bytes, becomes D3DXERR_INVALIDDATA.
  if (!decode_picture(static_cast<const std::uint8_t*>(data), size, picture)) return D3DXERR_INVALIDDATA;

  // D3DFMT_UNKNOWN asks for the decoder's format. Either way the device may substitute a wider
  // one.
  Format target = usable_format(device, format == D3DFMT_UNKNOWN ? picture.format : format);
  if (target == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
  DeviceCaps caps;
  device.get_device_caps(caps);
  const Image& source = picture.levels[0];
  std::uint32_t w = (width == 0 || width == D3DX_DEFAULT) ? source.width : width;
  std::uint32_t h = (height == 0 || height == D3DX_DEFAULT) ? source.height : height;
  // A cap of 0 means no limit. Each side is clamped on its own, so the aspect ratio can change.
  if (caps.max_texture_width != 0) w = std::min(w, caps.max_texture_width);
  if (caps.max_texture_height != 0) h = std::min(h, caps.max_texture_height);

  std::uint32_t full = 1;
  // Counts levels until both sides reach 1, so 256 x 64 gives 9.
  for (std::uint32_t a = w, b = h; a > 1 || b > 1; a = std::max(a / 2, 1u), b = std::max(b / 2, 1u)) ++full;
  // An explicit count above the full chain is cut down to it.
  const std::uint32_t levels = (mip_levels == 0 || mip_levels == D3DX_DEFAULT) ? full : std::min(mip_levels, full);

  TexturePtr texture;
  Status s = device.create_texture(w, h, levels, usage, target, pool, texture);
  if (failed(s)) return s;

  // Once resized, the file's own lower levels no longer fit, so every level after 0 is halved from
  // the previous one.
  const bool resized = w != source.width || h != source.height;
  Image level = resize(source, w, h);
  for (std::uint32_t i = 0; i < levels; ++i) {
    if (i > 0) {
      // The file's own level when it has one of this size, else made from the previous.
      if (!resized && i < picture.levels.size()) level = picture.levels[i];
      else level = half(level);
    }
    // The copy is keyed and quantised while level stays untouched. The next half therefore works
    // from full 8-bit pixels, not from reduced ones.
    Image converted = level;
    if (color_key != 0) {
      for (std::uint32_t y = 0; y < converted.height; ++y) {
        for (std::uint32_t x = 0; x < converted.width; ++x) {
          // The comparison is of the whole packed colour, alpha included. Matching pixels become
          // 0, which is transparent black.
          if (converted.argb(x, y) == color_key) converted.set_argb(x, y, 0);
        }
      }
    }
    convert(converted, target);
    // A failed level returns at once, and out is still empty because the Ex entry point reset it.
    s = texture->set_level(i, converted);
    if (failed(s)) return s;
  }
  out = std::move(texture);
  return S_OK;
}

}  // namespace

// Every size, mip and filter argument is D3DX_DEFAULT, the format is UNKNOWN and the colour key is
// 0.
Status create_texture_from_file_in_memory(Device& device, const void* data, std::size_t size, TexturePtr& out) {
  return create_texture_from_file_in_memory_ex(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, out);
}

Status create_texture_from_file_in_memory_ex(Device& device, const void* data, std::size_t size,
                                             std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels,
                                             std::uint32_t usage, Format format, Pool pool, std::uint32_t,
                                             std::uint32_t, Color color_key, TexturePtr& out) {
  // Reset first, so every failure, including thrown ones, returns with out empty.
  out.reset();
  if (data == nullptr || size == 0) return D3DERR_INVALIDCALL;
  try {
    return load(device, data, size, width, height, mip_levels, usage, format, pool, color_key, out);
  } catch (const std::bad_alloc&) {
    out.reset();
    return E_OUTOFMEMORY;
  }
}

}  // namespace mossvale
