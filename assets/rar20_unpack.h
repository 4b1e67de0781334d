#pragma once
// RAR 2.0 decompression of one archive entry: LZ77 over a 1 MiB window with
// Huffman-coded symbols, and the multimedia (audio) mode. Packed bytes come
// through a PackedReader, which decrypts them when the entry is encrypted.
#include <cstdint>
#include <memory>

#include "assets/archive.h"
#include "assets/rar20_cipher.h"
#include "assets/rar20_format.h"

namespace mossvale::rar20 {

inline constexpr std::uint32_t kInputBufferSize = 8192;

// Canonical Huffman decode table (codes of 1..15 bits, ordered by length, then symbol).
struct DecodeTable {
  std::uint32_t max_num = 0;
  std::uint32_t decode_len[16]{};  // left-justified upper code limit per length
  std::uint32_t decode_pos[16]{};  // first index of each length in decode_num
  std::uint16_t decode_num[kLiteralTableSize]{};
  // Short codes straight from the top bits of the look-ahead: length << 12 |
  // symbol, or 0 where the code is longer.
  static constexpr std::uint32_t kQuickBits = 10;
  std::uint16_t quick[1u << kQuickBits]{};
};
// Symbol for a 16-bit look-ahead (lowest bit clear); `bits` receives its code length.
std::uint32_t decode_symbol(const DecodeTable& table, std::uint32_t bit_field, std::uint32_t& bits);
void make_decode_table(const std::uint8_t* lengths, std::uint32_t size, DecodeTable& table);

// The packed bytes of one entry, read from the archive blob.
class PackedReader {
 public:
  explicit PackedReader(MemoryFile& blob) : blob_(blob) {}
  // cipher: null for plain data, else the keyed cipher of this entry.
  void start(std::uint32_t pack_size, Cipher* cipher) {
    remaining_ = pack_size;
    cipher_ = cipher;
  }
  // Reads up to count bytes (fewer at the end of the packed data; 0 when the
  // blob is shorter than the header claims). Whole 16-byte blocks of what was
  // read are decrypted in place.
  std::uint32_t read(std::uint8_t* dest, std::uint32_t count);
  std::uint32_t remaining() const { return remaining_; }
  bool encrypted() const { return cipher_ != nullptr; }
  Cipher* cipher() const { return cipher_; }

 private:
  MemoryFile& blob_;
  std::uint32_t remaining_ = 0;
  Cipher* cipher_ = nullptr;
};

// Where the wanted entry's bytes go; capacity is its unpacked size.
struct OutputBuffer {
  std::uint8_t* data = nullptr;
  std::uint32_t capacity = 0;
  std::uint32_t produced = 0;
};

class Unpacker {
 public:
  Unpacker();
  ~Unpacker();
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // Allocates the window and the input buffer; false when memory is short.
  bool allocate();

  // Decodes one entry of unp_size bytes. A solid entry continues the window,
  // tables and predictor state of the entry decoded before it. `out` is null
  // when the bytes are only history for a later solid entry.
  void unpack_entry(PackedReader& reader, std::uint32_t unp_size, bool solid, OutputBuffer* out);

  // True once the packed data turned out unusable (ran out, or a table set
  // that cannot be read); the extraction then fails.
  bool damaged() const { return damaged_; }

 private:
  struct State;
  std::unique_ptr<std::uint8_t[]> window_;
  std::unique_ptr<std::uint8_t[]> input_;
  std::unique_ptr<State> state_;
  bool damaged_ = false;
};

}  // namespace mossvale::rar20
