/*
 * Reads and writes the shell's thirteen settings and provides the helpers the scene block shares:
 * a fixed 4-byte registry query and the 2/1 boolean decoding. Unlike read_scene_settings,
 * read_settings starts from whatever the block already holds, so a missing, unreadable or zero
 * value keeps the current one. Writing sets each value in turn and reports only whether the final
 * flush succeeded.
 */
#include "shell/settings.h"

namespace mossvale {

bool query_setting(const RegistryKey& key, const char* name, std::uint32_t& buffer) {
  // Zeroed first so bytes the query does not fill read back as 0; a two-byte value 0x01 0x02 gives
  // 0x0201 = 513.
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  std::uint32_t size = sizeof bytes;
  const bool ok = key.query_value(name, bytes, &size) == RegistryResult::Ok;
  // Data longer than 4 bytes is not read: the buffer stays 0.
  buffer = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return ok;
}

void apply_stored_boolean(bool& field, std::uint32_t stored) {
  // Only 2 and 1 change the field; the 0 of a missing value leaves it alone.
  if (stored == 2) field = true;
  if (stored == 1) field = false;
}

namespace {

void read_boolean(const RegistryKey& key, const char* name, bool& field) {
  std::uint32_t buffer = 0;
  query_setting(key, name, buffer);
  apply_stored_boolean(field, buffer);
}

// Numbers take the stored value only when it is not 0.
void read_number(const RegistryKey& key, const char* name, std::int32_t& field) {
  std::uint32_t buffer = 0;
  query_setting(key, name, buffer);
  // A stored value above INT32_MAX becomes negative through the conversion.
  if (buffer != 0) field = static_cast<std::int32_t>(buffer);
}

}  // namespace

bool read_settings(Settings& s, const RegistryStore& store) {
  const auto key = store.open_key(kSettingsKey, RegistryAccess::Read);
  if (!key) return false;
  read_boolean(*key, "ShowFPS", s.show_fps);
  read_boolean(*key, "DigClock_24H", s.clock_24h);
  std::uint32_t gamma = 0;
  query_setting(*key, "GmCntrl", gamma);
  // Gamma keeps only the low byte; a stored 300 becomes 44, a stored 0 is skipped.
  if (gamma != 0) s.gamma = static_cast<std::uint8_t>(gamma & 0xFFu);
  read_boolean(*key, "ShowTime", s.show_time);
  read_boolean(*key, "ExitOnMouseMove", s.exit_on_mouse_move);
  read_boolean(*key, "SFX", s.sfx);
  read_boolean(*key, "Music", s.music);
  read_number(*key, "MusicVolume", s.music_volume);
  read_boolean(*key, "UseDesktopSettings", s.use_desktop_settings);
  read_number(*key, "Height", s.height);
  read_number(*key, "Width", s.width);
  read_number(*key, "BitCount", s.bit_count);
  read_number(*key, "FSAA", s.fsaa);
  return true;
}

bool read_settings(Settings& settings) { return read_settings(settings, RegistryStore::user()); }

bool write_settings(const Settings& s, const RegistryStore& store) {
  auto key = store.open_key(kSettingsKey, RegistryAccess::Write);
  if (!key) return false;
  key->set_dword("ShowFPS", stored_boolean(s.show_fps));
  key->set_dword("DigClock_24H", stored_boolean(s.clock_24h));
  key->set_dword("ShowTime", stored_boolean(s.show_time));
  key->set_dword("ExitOnMouseMove", stored_boolean(s.exit_on_mouse_move));
  key->set_dword("SFX", stored_boolean(s.sfx));
  key->set_dword("Music", stored_boolean(s.music));
  key->set_dword("UseDesktopSettings", stored_boolean(s.use_desktop_settings));
  // The one-byte gamma widens to a DWORD unchanged.
  key->set_dword("GmCntrl", s.gamma);
  key->set_dword("Height", static_cast<std::uint32_t>(s.height));
  key->set_dword("Width", static_cast<std::uint32_t>(s.width));
  key->set_dword("BitCount", static_cast<std::uint32_t>(s.bit_count));
  key->set_dword("FSAA", static_cast<std::uint32_t>(s.fsaa));
  key->set_dword("MusicVolume", static_cast<std::uint32_t>(s.music_volume));
  return key->flush() == RegistryResult::Ok;
}

bool write_settings(const Settings& settings) {
  return write_settings(settings, RegistryStore::user());
}

// Only the shell's block; no registry access happens here.
void restore_default_settings(Settings& settings) { settings = Settings{}; }

}  // namespace mossvale
