#pragma once
// The per-user registry: a text file in the REGEDIT4 form under the user's
// configuration directory ($XDG_CONFIG_HOME, by default ~/.config):
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\QUILLFEN Studio\Mossvale 3D Screensaver]
//   "ShowFPS"=dword:00000002
//   "Name"="text"
//   "Blob"=hex:01,02,03
//   "Other"=hex(7):41,00,00
//
// Values are typed (the registry's type numbers) and kept byte for byte, so a
// value of another type or length than a reader expects is reported as such
// (a 4-byte query of an 8-byte value answers "more data" and reads nothing).
//
// Reading never writes the file. A missing file reads as an empty registry; a
// file that cannot be read (permissions, not a regular file, too large) makes
// opening a key fail, and it is then never replaced by a write. Lines the
// parser does not understand (garbage, comments, malformed values) are kept
// verbatim in their place when the file is written again, and every key and
// value of other programs survives a write. Writes go to a temporary file in
// the same folder that then replaces the file in one rename.
//
// Names of keys and values compare without regard to ASCII letter case, as in
// the registry. Text is 8-bit; a string value's data is its bytes followed by
// one NUL byte.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossvale {

// Registry value types, numbered as the registry numbers them.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiString = 7;
inline constexpr std::uint32_t kRegQword = 11;

// The root every key of the store lives under.
inline constexpr const char* kRegistryRoot = "HKEY_CURRENT_USER";

enum class RegistryResult {
  Ok,
  NotFound,  // no such value
  MoreData,  // the buffer is smaller than the value's data; nothing copied
  Failed,    // the file could not be read or written, or the name is not storable
};

struct RegistryValue {
  std::string name;  // "" is the key's default value ("@" in the file)
  std::uint32_t type = kRegNone;
  std::vector<std::uint8_t> data;
};

// The parsed text of a registry file. Keys are full names with the root
// ("HKEY_CURRENT_USER\Software\...").
class RegistryDocument {
 public:
  // Never fails: what is not understood is kept as raw lines.
  static RegistryDocument parse(std::string_view text);
  std::string serialise() const;

  bool has_key(std::string_view key) const;
  void create_key(std::string_view key);
  // The value, or null. When a value appears twice the later one counts.
  const RegistryValue* find_value(std::string_view key, std::string_view name) const;
  // Replaces the value of that name (keeping its place) or appends it,
  // creating the key when needed. Returns false for names or keys that cannot
  // be stored in the text form (line breaks, NUL bytes, "]" in a key name).
  bool set_value(std::string_view key, const RegistryValue& value);
  std::vector<std::string> key_names() const;

 private:
  struct Line {
    std::string raw;                     // kept verbatim when no value was parsed
    std::optional<RegistryValue> value;  // a value line the parser understood
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  Section* find_section(std::string_view key);
  const Section* find_section(std::string_view key) const;

  std::vector<std::string> preamble_;  // raw lines before the first key
  std::vector<Section> sections_;
};

enum class RegistryAccess { Read, Write };

class RegistryKey;

class RegistryStore {
 public:
  explicit RegistryStore(std::filesystem::path file);
  // The user's store: $XDG_CONFIG_HOME/mossvale3d/registry.reg, where an unset,
  // empty or relative XDG_CONFIG_HOME means ~/.config.
  static RegistryStore user();
  static std::filesystem::path user_file_path();

  const std::filesystem::path& path() const { return path_; }

  // Opens a key below HKEY_CURRENT_USER ("Software\QUILLFEN Studio\..."),
  // creating it when missing; a key created for reading exists in memory only.
  // Null when the file exists but cannot be read.
  std::unique_ptr<RegistryKey> open_key(std::string_view sub_key, RegistryAccess access) const;

  // A DWORD-sized value: the value's bytes (at most 4, little-endian, the rest
  // 0), or nothing when the key, file or value is missing or longer than 4 bytes.
  std::optional<std::uint32_t> read_dword(std::string_view sub_key, std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// An open key. Reads see the file as it was when the key was opened plus this
// key's own writes. Writes are collected and stored by flush() (also run when
// the key is destroyed): the file is read again, the written values are merged
// into it, and the result replaces the file atomically.
class RegistryKey {
 public:
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // As the registry's query: with `buffer` null only *size (and *type) are
  // set. When *size is smaller than the data, returns MoreData with *size the
  // needed size and the buffer untouched.
  RegistryResult query_value(std::string_view name, void* buffer, std::uint32_t* size,
                             std::uint32_t* type = nullptr) const;
  RegistryResult set_value(std::string_view name, std::uint32_t type, const void* data,
                           std::uint32_t size);
  RegistryResult set_dword(std::string_view name, std::uint32_t value);
  // Stores the pending writes. Ok when nothing was pending.
  RegistryResult flush();

 private:
  friend class RegistryStore;
  RegistryKey(std::filesystem::path file, std::string key, RegistryAccess access,
              RegistryDocument snapshot);

  std::filesystem::path file_;
  std::string key_;  // full name with the root
  RegistryAccess access_;
  RegistryDocument snapshot_;
  std::vector<RegistryValue> pending_;
  bool must_create_ = false;  // write access and the key is not in the file yet
};

// Reading and writing the file itself (used by the keys; open for tests).
enum class RegistryFileState { Loaded, Missing, Unreadable };
struct RegistryFileLoad {
  RegistryFileState state = RegistryFileState::Missing;
  RegistryDocument document;
};
RegistryFileLoad load_registry_file(const std::filesystem::path& file);
bool save_registry_file(const std::filesystem::path& file, const RegistryDocument& document);

}  // namespace mossvale
