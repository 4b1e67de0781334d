/*
 * Reads the wallpaper's frame rate and music switch from the saver's settings key. A field keeps
 * its current value when its entry cannot be read.
 */
#include "shell/wallpaper_settings.h"

#include <algorithm>

#include "shell/settings.h"

namespace mossvale {

bool read_wallpaper_settings(WallpaperSettings& settings, const RegistryStore& store) {
  const auto key = store.open_key(kSettingsKey, RegistryAccess::Read);
  if (!key) return false;
  std::uint32_t stored = 0;
  if (query_setting(*key, "WallpaperFrameRate", stored)) {
    // Clamped while still unsigned, so a large stored value cannot turn negative: 5000 reads as
    // 1000.
    settings.frame_rate = static_cast<std::int32_t>(std::min<std::uint32_t>(stored, 1000));
  }
  query_setting(*key, "WallpaperMusic", stored);
  apply_stored_boolean(settings.music, stored);
  return true;
}

bool read_wallpaper_settings(WallpaperSettings& settings) {
  return read_wallpaper_settings(settings, RegistryStore::user());
}

}  // namespace mossvale
