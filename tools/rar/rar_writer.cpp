/*
 * Lays out RAR 2.0 archives byte by byte in a growing buffer. The helpers write little-endian
 * fields, and each header starts with a zero HeadCRC that seal_header overwrites once the header
 * is complete. write_archive writes the main header, then one file block per entry in input order.
 * Entry data is stored or packed by one Compressor shared across entries so solid state carries
 * on, and it is optionally encrypted after packing.
 */
#include "tools/rar/rar_writer.h"

#include <algorithm>

#include "assets/crc32.h"
#include "assets/rar20_cipher.h"
#include "assets/rar_headers.h"

namespace mossvale::rar {
namespace {

constexpr std::uint16_t kDictionary1M = 0x0080;
constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrDirectory = 0x10;

// Little-endian: 0x1234 is written as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Fills in HeadCRC (low half of the CRC-32 of the header after the field).
void seal_header(std::vector<std::uint8_t>& out, std::size_t start, std::size_t size) {
  // The CRC covers the header from the byte after HeadCRC up to start + size, so it must run after
  // every header byte is in place and before any data follows.
  const std::uint32_t crc = crc32(out.data() + start + 2, size - 2);
  out[start] = std::uint8_t(crc);
  out[start + 1] = std::uint8_t(crc >> 8);
}

}  // namespace

void append_signature(std::vector<std::uint8_t>& out, std::uint16_t main_flags,
                      const std::vector<std::uint8_t>& main_extra) {
  out.insert(out.end(), kSignature.begin(), kSignature.end());
  const std::size_t start = out.size();
  put16(out, 0);
  out.push_back(kHeadMain);
  put16(out, main_flags);
  // HeadSize counts the fixed header and the extra bytes but not the signature.
  put16(out, std::uint32_t(kMainHeaderSize + main_extra.size()));
  // The two trailing fields of the main header are written as zeros.
  put16(out, 0);
  put32(out, 0);
  out.insert(out.end(), main_extra.begin(), main_extra.end());
  seal_header(out, start, out.size() - start);
}

void append_file_block(std::vector<std::uint8_t>& out, const RawFileBlock& b) {
  const std::size_t start = out.size();
  // HeadSize leaves out the packed data that follows the header.
  const std::uint32_t head_size = std::uint32_t(kFileHeaderSize + b.name.size() + b.after_name.size());
  put16(out, 0);
  out.push_back(kHeadFile);
  put16(out, b.flags);
  put16(out, head_size);
  put32(out, std::uint32_t(b.packed.size()));
  put32(out, b.unp_size);
  out.push_back(b.host_os);
  put32(out, b.file_crc);
  put32(out, b.file_time);
  out.push_back(b.unp_ver);
  out.push_back(b.method);
  // A set name_size lets a block carry a NameSize that differs from the stored name.
  put16(out, b.name_size >= 0 ? std::uint32_t(b.name_size) : std::uint32_t(b.name.size()));
  put32(out, b.file_attr);
  out.insert(out.end(), b.name.begin(), b.name.end());
  out.insert(out.end(), b.after_name.begin(), b.after_name.end());
  // The packed bytes are appended after sealing, so they are outside the header CRC.
  seal_header(out, start, out.size() - start);
  out.insert(out.end(), b.packed.begin(), b.packed.end());
}

void append_block(std::vector<std::uint8_t>& out, std::uint8_t type, std::uint16_t flags,
                  const std::vector<std::uint8_t>& body) {
  const std::size_t start = out.size();
  put16(out, 0);
  out.push_back(type);
  put16(out, flags);
  put16(out, std::uint32_t(kBlockBaseSize + body.size()));
  out.insert(out.end(), body.begin(), body.end());
  seal_header(out, start, out.size() - start);
}

std::vector<std::uint8_t> encrypt(const std::vector<std::uint8_t>& data, const std::string& password) {
  std::vector<std::uint8_t> out = data;
  // Rounds the size up to whole cipher blocks with zero bytes; a whole size is kept, and empty
  // data stays empty with nothing encrypted.
  out.resize((out.size() + rar20::kCipherBlock - 1) / rar20::kCipherBlock * rar20::kCipherBlock, 0);
  rar20::Cipher cipher;
  cipher.set_key(password);
  for (std::size_t i = 0; i < out.size(); i += rar20::kCipherBlock) cipher.encrypt_block(out.data() + i);
  return out;
}

std::vector<std::uint8_t> write_archive(const std::vector<InputEntry>& entries, const WriteOptions& options) {
  // Methods outside 0..5 are clamped, e.g. 9 becomes 5 and -1 becomes stored.
  const int method = std::clamp(options.method, 0, 5);
  std::vector<std::uint8_t> out;
  append_signature(out, options.solid ? kMainSolid : 0);

  rar20::CompressOptions copt;
  // With method 0 the compressor is built but never called, so its level does not matter.
  copt.level = method == 0 ? 3 : method;
  copt.mode = options.mode;
  rar20::Compressor compressor(copt);
  bool first_file = true;
  // Progress totals count bytes of all entries, folders included.
  std::size_t total = 0, done = 0;
  for (const InputEntry& e : entries) total += e.data.size();

  for (const InputEntry& e : entries) {
    done += e.data.size();
    RawFileBlock b;
    // Cut so that HeadSize, fixed part plus name, still fits its 16-bit field.
    b.name = e.name.substr(0, 0xFFFF - kFileHeaderSize);
    b.file_time = e.file_time;
    b.unp_ver = kUnpackVersion;
    if (e.directory) {
      b.flags = kLongBlock | kFileDirectory;
      b.method = kMethodStored;
      b.file_attr = kAttrDirectory;
      append_file_block(out, b);
      // Folders return before first_file is cleared and before on_entry, so a folder first in the
      // list leaves the next file as the first and non-solid one.
      continue;
    }
    b.flags = kLongBlock;
    b.file_attr = kAttrArchive;
    b.unp_size = std::uint32_t(e.data.size());
    // Size and CRC are taken from the plain data, before packing or encryption.
    b.file_crc = crc32(e.data.data(), e.data.size());
    if (method == 0) {
      b.method = kMethodStored;
      b.packed = e.data;
    } else {
      // Methods 1..5 become the stored method plus 1..5.
      b.method = std::uint8_t(kMethodStored + method);
      b.flags |= kDictionary1M;
      // Only a compressed entry after the first file continues the compressor state and carries
      // the solid flag.
      const bool solid_entry = options.solid && !first_file;
      if (solid_entry) b.flags |= kFileSolid;
      b.packed = compressor.compress(e.data.data(), e.data.size(), solid_entry);
    }
    if (!options.password.empty()) {
      b.flags |= kFileEncrypted;
      // Encryption follows compression, so PackSize is the padded cipher length.
      b.packed = encrypt(b.packed, options.password);
    }
    first_file = false;
    append_file_block(out, b);
    if (options.on_entry) options.on_entry(done, total);
  }
  return out;
}

}  // namespace mossvale::rar
