#pragma once
// The shell's stored settings: thirteen values under the program's registry
// key, held in memory in one block. Other parts name a setting by its
// registry value name (given beside each field).
//
// Booleans are stored as DWORD 2 (true) and 1 (false). Reading leaves a field
// unchanged when its value is missing, unreadable, longer than 4 bytes, or
// holds anything other than 1 or 2 (booleans) or 0 (numbers): a stored 0 never
// replaces a number's current value.
#include <cstdint>

#include "platform/registry_store.h"

namespace mossvale {

// The registry key every setting of the saver lives under (HKEY_CURRENT_USER).
inline constexpr const char* kSettingsKey = "Software\\QUILLFEN Studio\\Mossvale 3D Screensaver";

struct Settings {
  bool show_fps = false;              // "ShowFPS"
  bool exit_on_mouse_move = true;     // "ExitOnMouseMove"
  bool show_time = true;              // "ShowTime"
  bool music = true;                  // "Music"
  bool sfx = true;                    // "SFX" (stored and shown only)
  std::int32_t music_volume = 100;    // "MusicVolume", 1 ... 100
  std::int32_t width = 800;           // "Width"
  std::int32_t height = 600;          // "Height"
  std::int32_t bit_count = 32;        // "BitCount", 16 or 32
  std::int32_t fsaa = 0;              // "FSAA", multisample type 0 or 2 ... 16
  bool use_desktop_settings = true;   // "UseDesktopSettings"
  bool clock_24h = true;              // "DigClock_24H"
  std::uint8_t gamma = 100;           // "GmCntrl", percent 10 ... 200

  bool operator==(const Settings&) const = default;
};

// Reads the thirteen values into `settings` in the order ShowFPS, DigClock_24H,
// GmCntrl, ShowTime, ExitOnMouseMove, SFX, Music, MusicVolume,
// UseDesktopSettings, Height, Width, BitCount, FSAA. Returns false (block
// unchanged) when the key cannot be opened. Never writes the store.
bool read_settings(Settings& settings, const RegistryStore& store);
bool read_settings(Settings& settings);  // the user's store

// Writes the thirteen values (booleans as 2/1, GmCntrl widened to a DWORD),
// then flushes. Returns false when the key could not be written; the caller
// goes on silently.
bool write_settings(const Settings& settings, const RegistryStore& store);
bool write_settings(const Settings& settings);

// Helpers shared by both blocks.
// Sets `buffer` to 0 and queries `name` into it with a 4-byte buffer, as the
// settings are read. True when the query succeeded (the buffer then holds the
// value's bytes, little-endian, the rest still 0).
bool query_setting(const RegistryKey& key, const char* name, std::uint32_t& buffer);
// The boolean encoding: 2 sets true, 1 sets false, anything else (0 included)
// leaves the field as it is.
void apply_stored_boolean(bool& field, std::uint32_t stored);
inline std::uint32_t stored_boolean(bool value) { return value ? 2u : 1u; }

// "Restore Defaults" for the shell's block: the values a new application
// object starts with. (The scene's block is reset by its own hook.)
void restore_default_settings(Settings& settings);

}  // namespace mossvale
