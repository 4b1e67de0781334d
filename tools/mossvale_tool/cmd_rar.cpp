// mossvale-tool rar: lists, extracts and packs RAR 2.0 archives, among them the
// two archives embedded in the program.
//
//   rar list ARCHIVE | --resource ID
//   rar extract ARCHIVE|--resource ID NAME [-p PASSWORD] [-o OUT]
//   rar pack [--solid] [-m 0..5] [-p PASSWORD] OUT.rar FILES...
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/media_archives.h"
#include "assets/rar_headers.h"
#include "resources/resources.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/rar/rar_writer.h"

namespace fs = std::filesystem;

namespace mossvale::tool {
namespace {

constexpr const char* kUsage =
    "usage: mossvale-tool rar list ARCHIVE|--resource ID\n"
    "       mossvale-tool rar extract ARCHIVE|--resource ID NAME [-p PASSWORD] [-o OUT]\n"
    "       mossvale-tool rar pack [--solid] [-m 0..5] [-p PASSWORD] OUT.rar FILES...\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "mossvale-tool rar: %s\n", message.c_str());
  return 1;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool read_file(const fs::path& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reads the whole file into out as raw bytes. It returns false only when the file cannot be
  // opened or the stream reports a hard error, so an empty file gives true and an empty vector.
  return !in.bad();
}

// Opens with trunc, which replaces any existing file, and checks the stream only after close() so
// that a failed flush also counts as failure.
bool write_file(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  out.close();
  return bool(out);
}

// The archive named on the command line: a file, or an embedded resource.
struct Source {
  // For a file source this vector backs file.data, so it must outlive every read through file.
  std::vector<std::uint8_t> bytes;  // file contents (empty for a resource)
  MemoryFile file;
  // Shown in every message; it is either the path or "resource MediaData ID".
  std::string label;
  // Stays 0 for a file source, and 0 is what run_extract then passes to archive_password.
  int resource_id = 0;
};

bool parse_id(const char* text, int& id) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Rejects an empty number, trailing characters and values outside 0..65535. For example "12x"
  // stops at 'x' and fails, while "12" sets id to 12.
  if (end == text || *end != '\0' || v < 0 || v > 65535) return false;
  id = int(v);
  return true;
}

// Consumes ARCHIVE or "--resource ID" at args[i].
bool open_source(std::span<char*> args, std::size_t& i, Source& src, std::string& error) {
  if (i >= args.size()) {
    error = "no archive given";
    return false;
  }
  // On success i moves past everything consumed (two arguments for --resource, one for a path), so
  // callers continue parsing at i.
  if (std::strcmp(args[i], "--resource") == 0) {
    if (i + 1 >= args.size() || !parse_id(args[i + 1], src.resource_id)) {
      error = "--resource needs a numeric id";
      return false;
    }
    i += 2;
    // Called before load_media_resource. A null data pointer afterwards means this build has no
    // such resource.
    ensure_resources_linked();
    src.file = load_media_resource(src.resource_id);
    src.label = "resource MediaData " + std::to_string(src.resource_id);
    if (src.file.data == nullptr) {
      error = "this build has no " + src.label;
      return false;
    }
    return true;
  }
  src.label = args[i++];
  if (!read_file(src.label, src.bytes)) {
    error = "cannot read " + src.label;
    return false;
  }
  // MemoryFile stores its size in 32 bits, so larger inputs are refused here rather than truncated
  // by the cast below.
  if (src.bytes.size() > 0xFFFFFFFFu) {
    error = src.label + " is too large";
    return false;
  }
  // The read position starts at 0, where rar::read_main_header expects the archive to begin.
  src.file = MemoryFile{src.bytes.data(), std::uint32_t(src.bytes.size()), 0};
  return true;
}

int run_list(std::span<char*> args) {
  Source src;
  std::string error;
  std::size_t i = 0;
  if (!open_source(args, i, src, error)) return fail(error);
  // list takes nothing after the archive; any extra argument is a usage error and returns exit
  // code 2.
  if (i != args.size()) return usage();
  rar::MainHeader main;
  if (!rar::read_main_header(src.file, main)) return fail(src.label + " is not a RAR archive");
  // head_size counts the whole main block. Advancing by its excess over rar::kMainHeaderSize
  // starts the entry walk after the block; a head_size of kMainHeaderSize + 6 skips six more
  // bytes.
  src.file.position += main.head_size - rar::kMainHeaderSize;
  std::printf("%s: RAR archive%s\n", src.label.c_str(), (main.flags & rar::kMainSolid) ? ", solid" : "");
  std::printf("%-32s %10s %10s %6s %4s %8s %s\n", "name", "size", "packed", "method", "ver", "crc", "flags");
  rar::FileHeader h;
  while (rar::next_file_header(src.file, h) == rar::BlockWalk::kFileHeader) {
    std::string flags;
    // All bits of rar::kFileDirectory must be set, not just one of them, for an entry to count as
    // a folder.
    if ((h.flags & rar::kFileDirectory) == rar::kFileDirectory) flags += "folder ";
    if (h.flags & rar::kFileEncrypted) flags += "encrypted ";
    if (h.flags & rar::kFileSolid) flags += "solid ";
    std::printf("%-32s %10u %10u %#6x %4u %08X %s\n", h.name.c_str(), unsigned(h.unp_size), unsigned(h.pack_size),
                unsigned(h.method), unsigned(h.unp_ver), unsigned(h.file_crc), flags.c_str());
    // next_block is compared against the size before the narrowing cast below, so a block end
    // beyond the data stops the listing with exit 1.
    if (h.next_block > src.file.size) return fail("damaged archive: entry " + h.name + " runs past the end");
    src.file.position = std::uint32_t(h.next_block);
  }
  return 0;
}

int run_extract(std::span<char*> args) {
  Source src;
  std::string error;
  std::size_t i = 0;
  if (!open_source(args, i, src, error)) return fail(error);
  if (i >= args.size()) return usage();
  const std::string name = args[i++];
  std::string password;
  bool have_password = false;
  std::string out;
  for (; i < args.size(); ++i) {
    if (std::strcmp(args[i], "-p") == 0 && i + 1 < args.size()) {
      password = args[++i];
      have_password = true;
    } else if (std::strcmp(args[i], "-o") == 0 && i + 1 < args.size()) {
      out = args[++i];
    } else {
      return usage();
    }
  }
  // An explicit -p wins, even an empty one; otherwise the password archive_password returns for
  // this resource id is used, if any. An empty password is passed below as nullptr.
  if (!have_password && archive_password(src.resource_id) != nullptr) password = archive_password(src.resource_id);
  if (out.empty()) {
    // The last part of the entry name, written to the current folder.
    const auto cut = name.find_last_of("\\/");
    out = cut == std::string::npos ? name : name.substr(cut + 1);
    // Names such as "docs/" leave nothing after the cut, and "." or ".." would name a folder, so
    // these need -o.
    if (out.empty() || out == "." || out == "..") return fail("give an output file with -o");
  }
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  const bool ok = extract_archive_entry(data, size, name.c_str(), src.file, password.empty() ? nullptr : password.c_str());
  // The buffer is owned before ok is checked, so whatever came back is freed on every return path.
  std::unique_ptr<std::uint8_t[]> owned(data);
  if (!ok) return fail("cannot extract " + name + " from " + src.label + " (no such entry, damaged data or wrong password)");
  if (!write_file(out, data, size)) return fail("cannot write " + out);
  std::printf("%s: %u bytes, CRC verified\n", out.c_str(), unsigned(size));
  return 0;
}

// Entry name for a path given on the command line: relative, "\" between
// folders. Paths that leave the current folder keep only their last part.
std::string entry_name(const fs::path& path) {
  fs::path p = path.lexically_normal();
  // Absolute paths and any ".." left after normalizing count as outside. For example "../x/a.txt"
  // becomes just "a.txt", while "dir/sub/f.txt" becomes "dir\sub\f.txt".
  bool outside = p.is_absolute();
  for (const auto& part : p)
    if (part == "..") outside = true;
  if (outside) p = p.filename();
  std::string name = p.generic_string();
  while (!name.empty() && name.back() == '/') name.pop_back();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

bool add_path(const fs::path& path, std::vector<rar::InputEntry>& entries, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    rar::InputEntry dir;
    dir.name = entry_name(path);
    dir.directory = true;
    // An argument of "." or one whose name comes out empty adds no folder entry, but its children
    // are still added.
    if (!dir.name.empty() && dir.name != ".") entries.push_back(dir);
    std::vector<fs::path> children;
    for (const auto& e : fs::directory_iterator(path, ec)) children.push_back(e.path());
    // directory_iterator has no fixed order, so sorting makes the entry order, and the archive
    // bytes, the same between runs.
    std::sort(children.begin(), children.end());
    for (const fs::path& c : children)
      if (!add_path(c, entries, error)) return false;
    return true;
  }
  rar::InputEntry file;
  file.name = entry_name(path);
  // One unreadable file stops the whole pack; nothing is written.
  if (!read_file(path, file.data)) {
    error = "cannot read " + path.string();
    return false;
  }
  entries.push_back(std::move(file));
  return true;
}

int run_pack(std::span<char*> args) {
  rar::WriteOptions options;
  std::size_t i = 0;
  // Options are read only up to the first argument not starting with '-'; everything after that is
  // OUT followed by inputs.
  for (; i < args.size() && args[i][0] == '-'; ++i) {
    if (std::strcmp(args[i], "--solid") == 0) {
      options.solid = true;
    } else if (std::strcmp(args[i], "-m") == 0 && i + 1 < args.size()) {
      const char* m = args[++i];
      if (std::strlen(m) != 1 || m[0] < '0' || m[0] > '5') return fail("-m takes 0 to 5");
      options.method = m[0] - '0';
    } else if (std::strcmp(args[i], "-p") == 0 && i + 1 < args.size()) {
      options.password = args[++i];
    } else {
      return usage();
    }
  }
  // At least OUT and one input path must remain.
  if (args.size() - i < 2) return usage();
  const fs::path out = args[i++];
  std::vector<rar::InputEntry> entries;
  std::string error;
  for (; i < args.size(); ++i)
    if (!add_path(args[i], entries, error)) return fail(error);
  ProgressLine progress("rar pack");
  // write_archive reports progress as entries done out of total; a total of 0 shows as complete.
  options.on_entry = [&](std::size_t done, std::size_t total) {
    progress.update(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
  };
  const std::vector<std::uint8_t> archive = rar::write_archive(entries, options);
  progress.finish();
  // Checked before writing, so an oversized result is never put on disk.
  if (archive.size() > 0xFFFFFFFFu) return fail("archive too large");
  if (!write_file(out, archive.data(), archive.size())) return fail("cannot write " + out.string());
  std::printf("%s: %zu entries, %zu bytes\n", out.c_str(), entries.size(), archive.size());
  return 0;
}

// Exit codes: 0 on success, 1 from fail(), 2 from usage().
int run(std::span<char*> args) {
  if (args.empty()) return usage();
  const std::string sub = args[0];
  const auto rest = args.subspan(1);
  if (sub == "list") return run_list(rest);
  if (sub == "extract") return run_extract(rest);
  if (sub == "pack") return run_pack(rest);
  return usage();
}

// Registers the subcommand name, its one-line summary, the runner and a help printer that reuses
// kUsage.
const CommandRegistration reg{"rar", "list, extract and pack RAR 2.0 archives", &run,
                              [](std::FILE* out) { std::fputs(kUsage, out); }};

}  // namespace
}  // namespace mossvale::tool
