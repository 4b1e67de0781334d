/*
 * Parses REGEDIT4 text into a document of sections and lines, keeping every line it cannot read as
 * raw text, and writes it back with parsed values reformatted and raw lines verbatim.
 * load_registry_file and save_registry_file move that document between disk and memory, the save
 * going through a temporary file and a rename. RegistryStore::open_key loads the file once into a
 * snapshot held by a RegistryKey. The key answers reads from its pending writes and then the
 * snapshot, and only flush (or the destructor) reloads the file, merges the pending values in and
 * saves it.
 */
#include "platform/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace mossvale {

namespace {

// Files larger than this are not a registry we wrote; they are left alone.
constexpr std::uintmax_t kMaxFileSize = 16u * 1024u * 1024u;

// Only A to Z are folded, with no locale, so bytes above 127 must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Used for both key and value names: "ShowFPS" matches "showfps", but names of different lengths
// never match.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// A line feed is not a blank, because the text is already split on it; the carriage return is, so
// files with CRLF line ends trim cleanly.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Callers treat a negative result as a parse failure of the whole value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text starting at s[0] == '"' with the escapes \\ and \".
// On success `s` is left after the closing quote.
std::optional<std::string> parse_quoted(std::string_view& s) {
  // Example: for the text "a\"b"=x it yields a"b and leaves =x. On failure `s` is not advanced, so
  // the caller's view stays where it was.
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  std::size_t i = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      if (i + 1 >= s.size()) return std::nullopt;
      const char e = s[i + 1];
      if (e != '\\' && e != '"') return std::nullopt;
      out.push_back(e);
      i += 2;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return std::nullopt;
}

// "aa,bb,cc" with optional blanks around the bytes; "" is no bytes.
std::optional<std::vector<std::uint8_t>> parse_hex_bytes(std::string_view s) {
  // Each byte must be exactly two hex digits: "01, 0a" gives {1, 10}, while "1,2" and a trailing
  // comma as in "01," both fail.
  std::vector<std::uint8_t> bytes;
  s = trim(s);
  if (s.empty()) return bytes;
  while (true) {
    s = trim(s);
    if (s.size() < 2) return std::nullopt;
    const int hi = hex_digit(s[0]);
    const int lo = hex_digit(s[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    s.remove_prefix(2);
    s = trim(s);
    if (s.empty()) return bytes;
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
  }
}

// One value line (continuations already joined), or nothing when the line is
// not a value this parser understands.
std::optional<RegistryValue> parse_value_line(std::string_view line) {
  std::string_view s = trim(line);
  RegistryValue value;
  // An @ instead of a quoted name marks the default value, which keeps an empty name.
  if (!s.empty() && s.front() == '@') {
    s.remove_prefix(1);
  } else {
    auto name = parse_quoted(s);
    if (!name) return std::nullopt;
    value.name = std::move(*name);
  }
  s = trim(s);
  if (s.empty() || s.front() != '=') return std::nullopt;
  s = trim(s.substr(1));

  if (!s.empty() && s.front() == '"') {
    auto text = parse_quoted(s);
    // Anything after the closing quote rejects the line, so it is kept raw rather than half read.
    if (!text || !trim(s).empty()) return std::nullopt;
    value.type = kRegString;
    value.data.assign(text->begin(), text->end());
    // String data carries one terminating NUL byte, the form format_value expects before writing
    // it as quoted text.
    value.data.push_back(0);
    return value;
  }
  if (s.starts_with("dword:")) {
    s.remove_prefix(6);
    // One to eight digits, so the value always fits in 32 bits; "dword:ff" becomes 255.
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t n = 0;
    for (char c : s) {
      const int d = hex_digit(c);
      if (d < 0) return std::nullopt;
      n = n * 16 + static_cast<std::uint32_t>(d);
    }
    value.type = kRegDword;
    // Stored little-endian: 255 becomes ff,00,00,00.
    value.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    return value;
  }
  if (s.starts_with("hex:")) {
    value.type = kRegBinary;
    s.remove_prefix(4);
  } else if (s.starts_with("hex(")) {
    s.remove_prefix(4);
    const std::size_t close = s.find(')');
    // The type number in hex(N) has one to eight hex digits: "hex(7):41,00,00" gives type 7 with
    // data {0x41, 0, 0}.
    if (close == std::string_view::npos || close == 0 || close > 8) return std::nullopt;
    std::uint32_t type = 0;
    for (char c : s.substr(0, close)) {
      const int d = hex_digit(c);
      if (d < 0) return std::nullopt;
      type = type * 16 + static_cast<std::uint32_t>(d);
    }
    s.remove_prefix(close + 1);
    if (s.empty() || s.front() != ':') return std::nullopt;
    s.remove_prefix(1);
    value.type = type;
  } else {
    return std::nullopt;
  }
  // An empty list after the colon is accepted and gives a value with no data.
  auto bytes = parse_hex_bytes(s);
  if (!bytes) return std::nullopt;
  value.data = std::move(*bytes);
  return value;
}

bool storable_text(std::string_view s) {
  // The explicit length 3 makes the NUL byte part of the searched set instead of ending the
  // literal.
  return s.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Chooses the most readable form that parse_value_line reads back to the same bytes. A DWORD is
// written as dword only when it has exactly 4 bytes, and a string as quoted text only when it ends
// in NUL and holds no line break or NUL; anything else falls back to hex(type). For example, a
// kRegString "ab" without its NUL becomes hex(1):61,62.
std::string format_value(const RegistryValue& v) {
  std::string line = v.name.empty() ? std::string("@") : quote_text(v.name);
  line += '=';
  char buf[16];
  if (v.type == kRegDword && v.data.size() == 4) {
    const std::uint32_t n = static_cast<std::uint32_t>(v.data[0]) |
                            static_cast<std::uint32_t>(v.data[1]) << 8 |
                            static_cast<std::uint32_t>(v.data[2]) << 16 |
                            static_cast<std::uint32_t>(v.data[3]) << 24;
    std::snprintf(buf, sizeof buf, "dword:%08x", n);
    return line + buf;
  }
  if (v.type == kRegString && !v.data.empty() && v.data.back() == 0) {
    const std::string_view text(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1);
    if (storable_text(text)) return line + quote_text(text);
  }
  if (v.type == kRegBinary) {
    line += "hex:";
  } else {
    // The 16-byte buffer holds the longest form, "hex(ffffffff):", at 14 characters plus the NUL.
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    line += buf;
  }
  for (std::size_t i = 0; i < v.data.size(); ++i) {
    // Bytes are written on one line, never wrapped with continuations, however long the value is.
    std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : ",%02x", v.data[i]);
    line += buf;
  }
  return line;
}

// An empty sub_key gives the bare root; "Software\X" gives "HKEY_CURRENT_USER\Software\X".
std::string full_key(std::string_view sub_key) {
  std::string key = kRegistryRoot;
  if (!sub_key.empty()) {
    key += '\\';
    key += sub_key;
  }
  return key;
}

}  // namespace

// ---------------------------------------------------------------------------
// RegistryDocument

RegistryDocument RegistryDocument::parse(std::string_view text) {
  RegistryDocument doc;
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A carriage return before the line feed is trimmed with the other
    // blanks, so that unparsed lines are written back exactly as they came.
    lines.emplace_back(text.substr(0, end));
    // A last line without a line feed is still taken, and a text ending in a line feed adds no
    // empty final line because the loop stops once the text is empty.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }

  bool header_seen = false;
  Section* section = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The untrimmed copy is what gets written back for lines that are not parsed.
    std::string raw = lines[i];
    const std::string_view t = trim(raw);
    if (t.empty()) continue;  // blank lines are rewritten, not kept
    // The header counts only before any other content; a second header or one after a key is kept
    // as a raw line.
    if (!header_seen && section == nullptr && doc.preamble_.empty() &&
        (t == "REGEDIT4" || t == "Windows Registry Editor Version 5.00")) {
      header_seen = true;
      continue;
    }
    // "[]" or "[  ]" is not a key and stays a raw line, and key names are stored trimmed.
    if (t.front() == '[' && t.back() == ']' && !trim(t.substr(1, t.size() - 2)).empty()) {
      doc.sections_.push_back(Section{std::string(trim(t.substr(1, t.size() - 2))), {}});
      // The pointer is reset after every push_back, because growing the vector can move the
      // sections.
      section = &doc.sections_.back();
      continue;
    }
    Line entry;
    if (t.front() == '"' || t.front() == '@') {
      // Binary data continues over lines ending in ",\" (or ":\" right after
      // the type), the way long hex values are wrapped. The following lines
      // are taken only when together they make a valid value: a cut-off value
      // must not swallow the lines after it (such as a value written later).
      std::string joined(t);
      std::size_t last = i;
      std::string joined_raw = raw;
      // Only hex values are joined across lines; a quoted string ending in a backslash is read as
      // a single line.
      if (joined.find("=hex") != std::string::npos) {
        while (last + 1 < lines.size() && (joined.ends_with(",\\") || joined.ends_with(":\\"))) {
          joined.pop_back();
          joined_raw += '\n';
          joined_raw += lines[++last];
          joined += trim(lines[last]);
        }
      }
      entry.value = parse_value_line(joined);
      // When the joined text fails to parse, i is not advanced, so the following lines are handled
      // again on their own in later rounds.
      if (entry.value && last != i) {
        raw = std::move(joined_raw);
        i = last;
      } else if (last != i) {
        entry.value.reset();  // the first line alone stays as it is
      }
    }
    entry.raw = std::move(raw);
    if (section != nullptr) {
      section->lines.push_back(std::move(entry));
    } else {
      // Lines before the first key keep only their raw text, even when they look like values.
      doc.preamble_.push_back(std::move(entry.raw));
    }
  }
  return doc;
}

std::string RegistryDocument::serialise() const {
  // The header is always REGEDIT4, whichever header was read, and blank lines come out as one
  // after the preamble and one after each key.
  std::string out = "REGEDIT4\n\n";
  for (const std::string& raw : preamble_) out += raw + "\n";
  if (!preamble_.empty()) out += "\n";
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\n";
    for (const Line& line : s.lines) {
      // Parsed values are rebuilt from their data, so the spelling can change: "dword:FF" is
      // written as "dword:000000ff".
      out += line.value ? format_value(*line.value) : line.raw;
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

RegistryDocument::Section* RegistryDocument::find_section(std::string_view key) {
  // Searching from the end makes a key that appears more than once resolve to its last section,
  // where set_value then appends.
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    if (same_name(it->name, key)) return &*it;
  }
  return nullptr;
}

const RegistryDocument::Section* RegistryDocument::find_section(std::string_view key) const {
  // The const overload reuses the same search through the non-const one.
  return const_cast<RegistryDocument*>(this)->find_section(key);
}

bool RegistryDocument::has_key(std::string_view key) const { return find_section(key) != nullptr; }

void RegistryDocument::create_key(std::string_view key) {
  // Duplicates are checked case-insensitively, so "hkey_current_user\x" is not added when
  // "HKEY_CURRENT_USER\X" exists.
  if (!has_key(key)) sections_.push_back(Section{std::string(key), {}});
}

const RegistryValue* RegistryDocument::find_value(std::string_view key,
                                                  std::string_view name) const {
  // A key may appear more than once; as on import, later lines win.
  const RegistryValue* found = nullptr;
  // Every section with a matching name is scanned in file order, so the last match overall wins.
  for (const Section& s : sections_) {
    if (!same_name(s.name, key)) continue;
    for (const Line& line : s.lines) {
      if (line.value && same_name(line.value->name, name)) found = &*line.value;
    }
  }
  return found;
}

bool RegistryDocument::set_value(std::string_view key, const RegistryValue& value) {
  // A key name with surrounding blanks is refused, since parse trims key names and would not find
  // it under the same spelling again.
  if (key.empty() || !storable_text(key) || key.find(']') != std::string_view::npos ||
      trim(key) != key || !storable_text(value.name)) {
    return false;
  }
  RegistryValue* found = const_cast<RegistryValue*>(find_value(key, value.name));
  if (found != nullptr) {
    // Setting "showfps" over a stored "ShowFPS" replaces type and data but leaves the name written
    // as "ShowFPS".
    const std::string name = found->name;  // keep the stored spelling
    *found = value;
    found->name = name;
    return true;
  }
  create_key(key);
  // find_section returns the last section of that key, so a duplicated key receives the new line
  // in its last occurrence.
  find_section(key)->lines.push_back(Line{{}, value});
  return true;
}

std::vector<std::string> RegistryDocument::key_names() const {
  std::vector<std::string> names;
  // Keys that appear more than once are listed once per appearance, in file order.
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

// ---------------------------------------------------------------------------
// The file

RegistryFileLoad load_registry_file(const std::filesystem::path& file) {
  RegistryFileLoad result;
  if (file.empty()) {
    // An empty path, as user_file_path returns when no home folder is found, counts as unreadable,
    // so no key opens and nothing is written.
    result.state = RegistryFileState::Unreadable;
    return result;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) {
    // Only "no such file" counts as Missing, which callers read as an empty registry; any other
    // status error, such as permission denied, blocks opening and writing.
    result.state = (ec && ec != std::errc::no_such_file_or_directory)
                       ? RegistryFileState::Unreadable
                       : RegistryFileState::Missing;
    return result;
  }
  if (!std::filesystem::is_regular_file(status)) {
    result.state = RegistryFileState::Unreadable;
    return result;
  }
  const auto size = std::filesystem::file_size(file, ec);
  // Oversized files are reported as Unreadable, so they are never replaced by a save.
  if (ec || size > kMaxFileSize) {
    result.state = RegistryFileState::Unreadable;
    return result;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    result.state = RegistryFileState::Unreadable;
    return result;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (in.bad()) {
    result.state = RegistryFileState::Unreadable;
    return result;
  }
  // If the file shrank after its size was taken, gcount trims the text to what was actually read;
  // growth beyond that size is not read.
  text.resize(static_cast<std::size_t>(in.gcount()));
  result.state = RegistryFileState::Loaded;
  result.document = RegistryDocument::parse(text);
  return result;
}

namespace {

// The file a chain of symbolic links ends at, whether that file exists or not.
// Relative link contents count from the link's own folder. Empty when the
// chain is too long (a loop) or a link cannot be read.
std::filesystem::path follow_links(std::filesystem::path path) {
  constexpr int kMaxLinks = 40;
  for (int i = 0; i < kMaxLinks; ++i) {
    std::error_code ec;
    // A path that is not a link, including one that does not exist, ends the chain.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    const std::filesystem::path next = std::filesystem::read_symlink(path, ec);
    if (ec) return {};
    // A relative link target counts from the link's own folder: for /a/reg.reg pointing to
    // ../b.reg the next path is /a/../b.reg.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return {};
}

// Whether the user may change an existing file. A file the user owns counts
// by its owner-write bit, so a file made read-only stays protected even for a
// user (root) whom the system would let write anyway.
bool writable_by_user(const std::filesystem::path& file, const struct stat& st) {
  // For a file the user owns, only its owner-write bit decides, whatever the system's access check
  // would say.
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  return ::access(file.c_str(), W_OK) == 0;
}

}  // namespace

bool save_registry_file(const std::filesystem::path& file, const RegistryDocument& document) {
  if (file.empty()) return false;
  std::error_code ec;
  // Write the file a link points to (existing or not), keeping the link.
  const std::filesystem::path target = follow_links(file);
  if (target.empty()) return false;
  const std::filesystem::path dir = target.parent_path();
  if (!dir.empty()) {
    // Creates missing configuration folders, for example ~/.config/mossvale3d on a first save.
    std::filesystem::create_directories(dir, ec);
    if (ec) return false;
  }
  // New files get mode 0600; an existing file keeps its permission bits, which fchmod puts on the
  // temporary file.
  mode_t mode = 0600;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // Replacing the file by a rename would defeat a read-only file.
    if (!writable_by_user(target, st)) return false;
    mode = st.st_mode & 07777;
  }

  std::string temp = target.string() + ".XXXXXX";
  // mkstemp replaces the XXXXXX and creates the file exclusively; keeping it in the target's
  // folder puts the rename on one file system.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const std::string text = document.serialise();
  bool ok = true;
  std::size_t done = 0;
  // Writes are repeated until all bytes are written, continuing after partial writes and after
  // EINTR.
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The mode is set and the data synced before the rename, so the file that appears under the
  // target name is complete.
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  // close runs even after an earlier failure, so the descriptor is always released.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  // On any failure the temporary file is removed and the target is left unchanged.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// ---------------------------------------------------------------------------
// RegistryStore

RegistryStore::RegistryStore(std::filesystem::path file) : path_(std::move(file)) {}

std::filesystem::path RegistryStore::user_file_path() {
  std::filesystem::path config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is absolute; HOME must be absolute too, otherwise the
  // password entry's home folder is tried.
  if (xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string home_dir = (home != nullptr && home[0] == '/') ? home : "";
    if (home_dir.empty()) {
      struct passwd pw {};
      struct passwd* found = nullptr;
      char buf[4096];
      if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr &&
          found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        home_dir = found->pw_dir;
      }
    }
    if (home_dir.empty()) return {};
    config = std::filesystem::path(home_dir) / ".config";
  }
  // Example: with XDG_CONFIG_HOME=/x the file is /x/mossvale3d/registry.reg.
  return config / "mossvale3d" / "registry.reg";
}

RegistryStore RegistryStore::user() { return RegistryStore(user_file_path()); }

std::unique_ptr<RegistryKey> RegistryStore::open_key(std::string_view sub_key,
                                                     RegistryAccess access) const {
  // A sub-key holding a line break, a NUL or "]" could not be stored as a key name, so no key is
  // opened.
  if (!storable_text(sub_key) || sub_key.find(']') != std::string_view::npos) return nullptr;
  RegistryFileLoad load = load_registry_file(path_);
  // A missing file still opens the key, with an empty snapshot.
  if (load.state == RegistryFileState::Unreadable) return nullptr;
  std::string key = full_key(sub_key);
  // The constructor is private to RegistryStore through the friend declaration, so the key is
  // built with new rather than make_unique.
  std::unique_ptr<RegistryKey> opened(
      new RegistryKey(path_, std::move(key), access, std::move(load.document)));
  return opened;
}

std::optional<std::uint32_t> RegistryStore::read_dword(std::string_view sub_key,
                                                       std::string_view name) const {
  auto key = open_key(sub_key, RegistryAccess::Read);
  if (!key) return std::nullopt;
  std::uint8_t buffer[4] = {0, 0, 0, 0};
  std::uint32_t size = sizeof buffer;
  // A value longer than 4 bytes answers MoreData and gives nothing; a shorter one fills the low
  // bytes, so {0x34, 0x12} reads as 0x1234.
  if (key->query_value(name, buffer, &size) != RegistryResult::Ok) return std::nullopt;
  return static_cast<std::uint32_t>(buffer[0]) | static_cast<std::uint32_t>(buffer[1]) << 8 |
         static_cast<std::uint32_t>(buffer[2]) << 16 | static_cast<std::uint32_t>(buffer[3]) << 24;
}

// ---------------------------------------------------------------------------
// RegistryKey

RegistryKey::RegistryKey(std::filesystem::path file, std::string key, RegistryAccess access,
                         RegistryDocument snapshot)
    : file_(std::move(file)), key_(std::move(key)), access_(access),
      snapshot_(std::move(snapshot)) {
  // When set, flush writes the key to the file even if no value was ever set.
  must_create_ = access_ == RegistryAccess::Write && !snapshot_.has_key(key_);
}

// Any failure of this last flush is dropped, because a destructor has no way to return it.
RegistryKey::~RegistryKey() { flush(); }

RegistryResult RegistryKey::query_value(std::string_view name, void* buffer, std::uint32_t* size,
                                        std::uint32_t* type) const {
  const RegistryValue* value = nullptr;
  // Pending writes are looked at before the snapshot, so a key reads back its own unflushed
  // values.
  for (const RegistryValue& p : pending_) {
    if (same_name(p.name, name)) value = &p;
  }
  if (value == nullptr) value = snapshot_.find_value(key_, name);
  if (value == nullptr) return RegistryResult::NotFound;
  if (type != nullptr) *type = value->type;
  // With no size pointer, only a query for the type with no buffer succeeds.
  if (size == nullptr) return buffer == nullptr ? RegistryResult::Ok : RegistryResult::Failed;
  const auto needed = static_cast<std::uint32_t>(value->data.size());
  if (buffer == nullptr) {
    *size = needed;
    return RegistryResult::Ok;
  }
  // When the buffer is too small, only the needed size is reported and the buffer is not touched.
  if (*size < needed) {
    *size = needed;
    return RegistryResult::MoreData;
  }
  if (needed > 0) std::memcpy(buffer, value->data.data(), needed);
  *size = needed;
  return RegistryResult::Ok;
}

RegistryResult RegistryKey::set_value(std::string_view name, std::uint32_t type, const void* data,
                                      std::uint32_t size) {
  // Read keys refuse every write; null data with size 0 is accepted and stores an empty value.
  if (access_ != RegistryAccess::Write || !storable_text(name) || (data == nullptr && size > 0)) {
    return RegistryResult::Failed;
  }
  RegistryValue value;
  value.name = std::string(name);
  value.type = type;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (size > 0) value.data.assign(bytes, bytes + size);
  // There is one pending entry per name, compared case-insensitively; a repeat write replaces it,
  // including the name's spelling.
  for (RegistryValue& p : pending_) {
    if (same_name(p.name, name)) {
      p = std::move(value);
      return RegistryResult::Ok;
    }
  }
  pending_.push_back(std::move(value));
  return RegistryResult::Ok;
}

RegistryResult RegistryKey::set_dword(std::string_view name, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16),
                                 static_cast<std::uint8_t>(value >> 24)};
  return set_value(name, kRegDword, bytes, sizeof bytes);
}

RegistryResult RegistryKey::flush() {
  // With nothing pending and the key already present, the file is not read or written at all.
  if (pending_.empty() && !must_create_) return RegistryResult::Ok;
  // Merge into the file as it is now, so that whatever else changed it since
  // this key was opened survives.
  RegistryFileLoad load = load_registry_file(file_);
  // A missing file gives an empty document here, and the save then creates it.
  if (load.state == RegistryFileState::Unreadable) return RegistryResult::Failed;
  RegistryDocument& doc = load.document;
  // The key is created before the values, so must_create_ alone still writes an empty section.
  doc.create_key(key_);
  for (const RegistryValue& v : pending_) {
    // On failure the pending values are kept and the file is not written.
    if (!doc.set_value(key_, v)) return RegistryResult::Failed;
  }
  if (!save_registry_file(file_, doc)) return RegistryResult::Failed;
  // The snapshot is updated only after the save succeeds, so reads keep matching what is on disk.
  for (const RegistryValue& v : pending_) snapshot_.set_value(key_, v);
  snapshot_.create_key(key_);
  pending_.clear();
  must_create_ = false;
  return RegistryResult::Ok;
}

}  // namespace mossvale
