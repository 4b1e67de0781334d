/*
 * Keeps the process-wide list of textures made from in-memory picture files, along with the
 * formats chosen for the bound device. bind reads the device's width limit and probes the adapter
 * for DXT and 16-bit formats. load_from_memory finds or adds an entry by name and folder and makes
 * its texture through maker_, retrying in a 16-bit format at a capped size on failure. Entries
 * only grow, so indices stay valid after release_all or unbind.
 */
#include "device/texture_store.h"

#include <algorithm>

#include "device/texture_loader.h"

namespace mossvale {

TextureStore& texture_store() {
  static TextureStore store;
  return store;
}

TextureStore::TextureStore() {
  maker_ = [](Device& device, const std::uint8_t* bytes, std::size_t size, std::uint32_t width, std::uint32_t height,
              Format format, TexturePtr& out) {
    // Mip levels 0 ask for the full chain. Usage, pool and colour key are the same for every store
    // texture.
    return create_texture_from_file_in_memory_ex(device, bytes, size, width, height, 0, 0, format, D3DPOOL_MANAGED,
                                                 D3DX_DEFAULT, D3DX_DEFAULT, 0, out);
  };
}

void TextureStore::bind(Direct3D* direct3d, Device* device, Format adapter_format, WarningHandler warn, LogSink* log) {
  warn_ = std::move(warn);
  log_ = log;
  device_ = device;
  if (device_ != nullptr) {
    DeviceCaps caps;
    if (succeeded(device_->get_device_caps(caps))) largest_texture_width_ = static_cast<int>(caps.max_texture_width);
  }
  auto accepts = [&](Format f) {
    return direct3d != nullptr &&
           succeeded(direct3d->check_device_format(0, D3DDEVTYPE_HAL, adapter_format, 0, D3DRTYPE_TEXTURE, f));
  };
  // Without a Direct3D object nothing is accepted, leaving R5G6B5 and no compression. Among the
  // DXT formats, DXT5 is tried first.
  fallback_format_ = accepts(D3DFMT_A1R5G5B5) ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
  compression_available_ = false;
  for (Format f : {D3DFMT_DXT5, D3DFMT_DXT4, D3DFMT_DXT3, D3DFMT_DXT2, D3DFMT_DXT1}) {
    if (accepts(f)) {
      compressed_format_ = f;
      compression_available_ = true;
      break;
    }
  }
}

int TextureStore::load_from_memory(const std::uint8_t* bytes, std::size_t size, std::string_view name,
                                   std::string_view folder) {
  if (device_ == nullptr) return -1;
  name = name.substr(0, kMaxNameLength);
  folder = folder.substr(0, kMaxNameLength);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name && entries_[i].folder == folder) return static_cast<int>(i);
  }
  if (entries_.size() >= static_cast<std::size_t>(kCapacity)) return -1;
  // The entry is added before the load, so a failed picture keeps its slot. Later calls with the
  // same name and folder return it without retrying.
  entries_.push_back(TextureEntry{nullptr, false, std::string(name), std::string(folder)});
  TextureEntry& entry = entries_.back();

  const char last = name.empty() ? '\0' : name.back();
  // Names ending in A, a, s or S skip compression and keep the file's format.
  const bool keep_own_format = last == 'A' || last == 'a' || last == 's' || last == 'S';
  const Format first_format = (compression_available_ && !keep_own_format) ? compressed_format_ : D3DFMT_UNKNOWN;
  Status s = maker_(*device_, bytes, size, 0, 0, first_format, entry.texture);
  if (failed(s)) {
    // With no width read from the device, side is 0, which asks for the file's own size.
    const std::uint32_t side = static_cast<std::uint32_t>(std::min(256, largest_texture_width_));
    entry.texture.reset();
    s = maker_(*device_, bytes, size, side, side, fallback_format_, entry.texture);
  }
  if (succeeded(s) && entry.texture) {
    entry.loaded = true;
    if (log_ != nullptr) {
      log_->line("Texture " + entry.name + " was Loaded.");
      log_->line("");
    }
  } else {
    entry.loaded = false;
    entry.texture.reset();
    // bind never resets warned_, so only the store's first failure shows a message.
    if (!warned_) {
      warned_ = true;
      if (warn_) warn_(s == D3DERR_OUTOFVIDEOMEMORY ? kOutOfVideoMemoryText : kNotLoadedText, kWarningCaption);
    }
  }
  return static_cast<int>(entries_.size()) - 1;
}

void TextureStore::set_texture(std::uint32_t stage, int index) {
  if (device_ == nullptr) return;
  if (index == -1) {
    device_->set_texture(stage, nullptr);
    return;
  }
  // -1 clears the stage. Other out-of-range indices and stages above 7 are ignored.
  if (index < 0 || index >= entry_count() || stage > 7) return;
  device_->set_texture(stage, entries_[static_cast<std::size_t>(index)].texture);
}

void TextureStore::release_all() {
  for (TextureEntry& e : entries_) {
    e.texture.reset();
    e.loaded = false;
  }
}

}  // namespace mossvale
