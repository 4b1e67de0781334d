// Extraction of one named entry from a RAR 2.0 archive held in memory.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "assets/archive.h"
#include "assets/crc32.h"
#include "assets/rar20_unpack.h"
#include "assets/rar_headers.h"

namespace mossvale {
namespace {

using rar20::OutputBuffer;
using rar20::PackedReader;
using rar20::Unpacker;

constexpr std::size_t kMaxName = 259;
constexpr std::size_t kMaxMatchName = 512;
// Longest output one packed bit can stand for (a 1-bit code repeating the
// longest match); bounds the unpacked size a header may claim.
constexpr std::uint64_t kMaxBytesPerPackedByte = 8 * 260;

void secure_zero(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// Names compare without letter case, with \ / and _ all alike.
std::string match_key(std::string_view name) {
  std::string key(name.substr(0, kMaxMatchName));
  for (char& c : key) {
    if (c == '\\' || c == '/') c = '_';
    else if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return key;
}

std::string_view c_string(const char* s, std::size_t max) {
  if (s == nullptr) return {};
  std::size_t n = 0;
  while (n < max && s[n] != '\0') ++n;
  return {s, n};
}

// State of one extraction; nothing of it outlives the call.
struct Extraction {
  MemoryFile& archive;
  std::string wanted;
  std::string password;
  rar20::Cipher cipher;
  Unpacker unpacker;
  std::unique_ptr<std::uint8_t[]> output;
  std::uint32_t produced = 0;

  explicit Extraction(MemoryFile& a) : archive(a) {}
  ~Extraction() { secure_zero(password); }

  // Stored entry: the bytes straight into the output. An encrypted one holds
  // whole cipher blocks; the last one is decrypted whole and only the bytes
  // that belong to the entry are kept.
  void read_stored(PackedReader& reader, std::uint32_t unp_size) {
    std::uint32_t want = std::min(unp_size, reader.remaining());
    if (!reader.encrypted()) {
      produced = reader.read(output.get(), want);
      return;
    }
    const std::uint32_t whole = want / rar20::kCipherBlock * rar20::kCipherBlock;
    produced = whole > 0 ? reader.read(output.get(), whole) : 0;
    if (produced != whole || want == whole) return;
    std::uint8_t block[rar20::kCipherBlock];
    if (reader.read(block, rar20::kCipherBlock) != rar20::kCipherBlock) return;
    std::memcpy(output.get() + produced, block, want - whole);
    produced = want;
  }

  bool run(std::uint8_t*& data, std::uint32_t& size) {
    archive.position = 0;
    rar::MainHeader main;
    if (!rar::read_main_header(archive, main)) return false;
    if (!unpacker.allocate()) return false;
    archive.position += main.head_size - rar::kMainHeaderSize;
    const bool solid_archive = (main.flags & rar::kMainSolid) != 0;
    const std::string wanted_key = match_key(wanted);

    for (;;) {
      rar::FileHeader header;
      if (rar::next_file_header(archive, header) != rar::BlockWalk::kFileHeader) return false;
      const bool is_wanted = match_key(header.name) == wanted_key;
      if (is_wanted) {
        if (!plausible_size(header)) return false;
        output.reset(new (std::nothrow) std::uint8_t[header.unp_size]);
        if (!output) return false;
        produced = 0;
      }
      if (solid_archive || is_wanted) {
        if (header.unp_ver < 13 || header.unp_ver > 20) return false;
        archive.position = header.data_start;
        const bool encrypted = !password.empty() && (header.flags & rar::kFileEncrypted) != 0;
        const bool decrypt = encrypted && header.unp_ver >= 20;
        if (decrypt) cipher.set_key(password);
        PackedReader reader(archive);
        reader.start(header.pack_size, decrypt ? &cipher : nullptr);
        if (header.method == rar::kMethodStored) {
          if (is_wanted) read_stored(reader, header.unp_size);
        } else {
          OutputBuffer out{output.get(), header.unp_size, 0};
          unpacker.unpack_entry(reader, header.unp_size, (header.flags & rar::kFileSolid) != 0,
                                is_wanted ? &out : nullptr);
          if (is_wanted) produced = out.produced;
        }
        if (is_wanted) {
          if (produced != header.unp_size) return false;
          if (crc32(output.get(), produced) != header.file_crc) return false;
        }
      }
      archive.position = std::uint32_t(std::min<std::uint64_t>(header.next_block, archive.size));
      if (is_wanted) {
        data = output.release();
        size = produced;
        return true;
      }
    }
  }

  // A header may not claim more bytes than the packed data present in the
  // blob can hold: stored data one for one, compressed data at most a longest
  // match per packed bit (and a few bits the decoder reads ahead).
  bool plausible_size(const rar::FileHeader& h) const {
    const std::uint64_t present = h.data_start >= archive.size ? 0 : archive.size - h.data_start;
    const std::uint64_t packed = std::min<std::uint64_t>(h.pack_size, present);
    if (h.method == rar::kMethodStored) return h.unp_size <= packed;
    return h.unp_size <= (packed + 8) * kMaxBytesPerPackedByte;
  }
};

}  // namespace

bool extract_archive_entry(std::uint8_t*& data, std::uint32_t& size, const char* entry_name, MemoryFile& archive,
                           const char* password) {
  data = nullptr;
  size = 0;
  auto extraction = std::unique_ptr<Extraction>(new (std::nothrow) Extraction(archive));
  if (!extraction) return false;
  extraction->wanted = std::string(c_string(entry_name, kMaxName));
  extraction->password = std::string(c_string(password, kMaxName));
  std::uint8_t* result = nullptr;
  std::uint32_t result_size = 0;
  if (!extraction->run(result, result_size)) return false;
  data = result;
  size = result_size;
  return true;
}

}  // namespace mossvale
