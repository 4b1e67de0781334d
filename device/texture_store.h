#pragma once
// The registry of textures made from picture files held in memory, one per
// name and folder for the life of the process. It picks the texture format
// for the device once per binding (a DXT format where the adapter has one,
// a 16-bit format for the second try), loads each picture at most once,
// warns the user once when pictures cannot be made, and sets textures on
// texture stages by entry index. The clock glyphs use it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "device/direct3d.h"
#include "platform/log_sink.h"

namespace mossvale {

struct TextureEntry {
  TexturePtr texture;
  bool loaded = false;
  std::string name;    // at most 127 characters, e.g. "digit_0.JPG"
  std::string folder;  // at most 127 characters, e.g. "Digits\"
};

class TextureStore {
 public:
  static constexpr int kCapacity = 1000;
  static constexpr std::size_t kMaxNameLength = 127;
  static constexpr std::string_view kWarningCaption = "Warning!";
  static constexpr std::string_view kOutOfVideoMemoryText =
      "Not enought video memory. There why some objects will be white color.";
  static constexpr std::string_view kNotLoadedText =
      "Some textures was not loaded. There why some objects will be white color.";

  // Shows the warning box (owned by the store's window, caption "Warning!",
  // warning icon) and then hides the mouse cursor.
  using WarningHandler = std::function<void(std::string_view text, std::string_view caption)>;
  // Makes a texture from a file image: (device, bytes, size, width, height, format, out).
  using TextureMaker = std::function<Status(Device&, const std::uint8_t*, std::size_t, std::uint32_t,
                                            std::uint32_t, Format, TexturePtr&)>;

  TextureStore();

  // After every device creation. Entries and their textures persist.
  void bind(Direct3D* direct3d, Device* device, Format adapter_format, WarningHandler warn, LogSink* log);
  // Entry index, or -1 without a bound device (or when the store is full).
  int load_from_memory(const std::uint8_t* bytes, std::size_t size, std::string_view name, std::string_view folder);
  void set_texture(std::uint32_t stage, int index);
  // Releases every texture; the entries (names, folders, count) remain.
  void release_all();
  // Forgets the device (before it is released); entries remain.
  void unbind() { device_ = nullptr; }

  int entry_count() const { return static_cast<int>(entries_.size()); }
  const TextureEntry& entry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  bool compression_available() const { return compression_available_; }
  Format compressed_format() const { return compressed_format_; }
  Format fallback_format() const { return fallback_format_; }
  int largest_texture_width() const { return largest_texture_width_; }
  bool warned() const { return warned_; }
  // For tests: replaces the texture loader.
  void set_texture_maker(TextureMaker maker) { maker_ = std::move(maker); }

 private:
  bool compression_available_ = false;
  Format compressed_format_ = D3DFMT_UNKNOWN;
  Format fallback_format_ = D3DFMT_R5G6B5;
  int largest_texture_width_ = 0;
  std::vector<TextureEntry> entries_;
  WarningHandler warn_;
  Device* device_ = nullptr;
  bool warned_ = false;
  LogSink* log_ = nullptr;
  TextureMaker maker_;
};

// The one store of the process.
TextureStore& texture_store();

}  // namespace mossvale
