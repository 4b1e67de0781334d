#pragma once
// The wallpaper's own two settings, stored beside the others under the
// saver's registry key. The settings dialog neither shows nor writes them, so
// writing the other settings leaves them as they are.
#include <cstdint>

#include "platform/registry_store.h"

namespace mossvale {

struct WallpaperSettings {
  // "WallpaperFrameRate": frames per second the wallpaper draws at most;
  // a stored 0 means no cap, values above 1000 read as 1000.
  std::int32_t frame_rate = 30;
  // "WallpaperMusic": boolean (2 true, 1 false): music plays behind the desktop.
  bool music = false;

  bool operator==(const WallpaperSettings&) const = default;
};

// Reads both values; a missing or unreadable value keeps the field. False when
// the key cannot be opened.
bool read_wallpaper_settings(WallpaperSettings& settings, const RegistryStore& store);
bool read_wallpaper_settings(WallpaperSettings& settings);  // the user's store

}  // namespace mossvale
