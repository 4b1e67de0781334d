#pragma once
// The two archives embedded in the program and one extraction call for every
// caller (models, texture store, overlay glyphs, tools, ...): the archive ids,
// the passwords they are read with (from build_config.h), and the entry's
// bytes in a vector.
#include <cstdint>
#include <string_view>
#include <vector>

namespace mossvale {

// "MediaData" 452: solid, not encrypted (the media password is passed all the
// same); the loading screen and the clock glyphs.
inline constexpr int kMediaArchiveId = 452;
// "MediaData" 481: not solid, every entry encrypted with the asset password;
// models, textures, web-state files.
inline constexpr int kAssetArchiveId = 481;

// The password the program reads archive `archive_id` with; null for other ids.
const char* archive_password(int archive_id);

// The bytes of entry `name` ("\" between folder and file; letter case and the
// characters \ / _ are not told apart) of the embedded archive `archive_id`,
// read with its password. Empty when the archive or the entry is missing or
// the entry does not extract.
std::vector<std::uint8_t> extract_embedded_entry(int archive_id, std::string_view name);
// The same for the media archive (452) and the asset archive (481).
std::vector<std::uint8_t> extract_media_entry(std::string_view name);
std::vector<std::uint8_t> extract_asset_entry(std::string_view name);

}  // namespace mossvale
