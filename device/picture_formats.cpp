// PNG through libpng, BMP and TGA through SDL2_image: the other picture files
// a texture may come from. The sizes in each header are checked before any
// pixel memory is asked for; damaged bytes give false.
#include <png.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include "device/picture_decode.h"

namespace mossvale {
namespace {

constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

bool size_allowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// One RGBA8 level from the picture; the format says whether the file carries
// an alpha channel (or a colour key).
void finish(Image&& image, bool has_alpha, DecodedPicture& out) {
  out.format = has_alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  out.levels.clear();
  out.levels.push_back(std::move(image));
}

// Decodes through SDL2_image's loader for one file type and converts the
// surface to RGBA bytes.
bool decode_with_sdl_image(const std::uint8_t* data, std::size_t size, const char* type, DecodedPicture& out) {
  if (size > std::size_t{0x7FFFFFFF}) return false;
  SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (source == nullptr) return false;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(IMG_LoadTyped_RW(source, 1, type),
                                                                    &SDL_FreeSurface);
  if (!surface || !size_allowed(std::uint64_t(surface->w), std::uint64_t(surface->h))) return false;
  const bool keyed = SDL_HasColorKey(surface.get()) == SDL_TRUE;
  const bool alpha_channel = surface->format->Amask != 0;
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
      SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_RGBA32, 0), &SDL_FreeSurface);
  if (!rgba || SDL_LockSurface(rgba.get()) != 0) return false;
  Image image;
  image.width = static_cast<std::uint32_t>(rgba->w);
  image.height = static_cast<std::uint32_t>(rgba->h);
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(&image.rgba[std::size_t{y} * image.width * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t{y} * std::size_t(rgba->pitch),
                std::size_t{image.width} * 4);
  SDL_UnlockSurface(rgba.get());
  finish(std::move(image), alpha_channel || keyed, out);
  return true;
}

}  // namespace

bool decode_png(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    png_image_free(&png);
    return false;
  }
  if (!size_allowed(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  const bool has_alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.width = png.width;
  image.height = png.height;
  try {
    image.rgba.resize(PNG_IMAGE_SIZE(png));
  } catch (...) {
    png_image_free(&png);
    throw;
  }
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  png_image_free(&png);
  finish(std::move(image), has_alpha, out);
  return true;
}

bool decode_bmp(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
  // File header (14 bytes), then at least the width and height of the info header.
  if (data == nullptr || size < 26 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t info_size = le32(data + 14);
  std::int64_t width = 0, height = 0;
  if (info_size == 12) {  // OS/2 core header: 16-bit sizes
    width = le16(data + 18);
    height = le16(data + 20);
  } else {
    width = static_cast<std::int32_t>(le32(data + 18));
    height = static_cast<std::int32_t>(le32(data + 22));
  }
  if (height < 0) height = -height;  // top-down rows
  if (width <= 0 || !size_allowed(std::uint64_t(width), std::uint64_t(height))) return false;
  return decode_with_sdl_image(data, size, "BMP", out);
}

bool looks_like_tga(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 18) return false;
  const std::uint8_t colour_map = data[1], type = data[2], depth = data[16];
  const bool type_known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depth_known = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  return colour_map <= 1 && type_known && depth_known && size_allowed(le16(data + 12), le16(data + 14));
}

// Whether the file holds all the pixels its header promises (the decoder
// would give a partly black picture for a cut file): walks the run-length
// packets without decoding them.
bool tga_pixels_complete(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t id_length = data[0];
  const std::uint32_t map_entries = data[1] ? le16(data + 5) : 0;
  const std::uint32_t map_bytes = (map_entries * data[7] + 7) / 8;
  const std::uint64_t pixels = std::uint64_t{le16(data + 12)} * le16(data + 14);
  const std::uint32_t pixel_bytes = (data[16] + 7u) / 8u;
  std::uint64_t at = 18u + id_length + map_bytes;
  if (data[2] < 9) return at + pixels * pixel_bytes <= size;
  for (std::uint64_t done = 0; done < pixels;) {
    if (at >= size) return false;
    const std::uint8_t packet = data[at++];
    const std::uint32_t count = (packet & 0x7Fu) + 1u;
    at += (packet & 0x80u) ? pixel_bytes : std::uint64_t{count} * pixel_bytes;
    done += count;
  }
  return at <= size;
}

bool decode_tga(const std::uint8_t* data, std::size_t size, DecodedPicture& out) {
  if (!looks_like_tga(data, size) || !tga_pixels_complete(data, size)) return false;
  return decode_with_sdl_image(data, size, "TGA", out);
}

}  // namespace mossvale
