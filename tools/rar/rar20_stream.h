#pragma once
// The encoder's side of the RAR 2.0 bit stream: table sets (with the code
// lengths delta-coded against the previous set, as the decoder expects) and
// Huffman-coded symbols with their extra bits. It mirrors the table state the
// decoder keeps, so a solid run of entries can go on with the same tables.
#include <array>
#include <cstdint>
#include <vector>

#include "assets/rar20_format.h"
#include "tools/rar/bit_writer.h"

namespace mossvale::rar20 {

// Which table a symbol is coded with.
enum TableId : std::uint8_t { kLd = 0, kDd = 1, kRd = 2, kMd0 = 3 };

struct Code {
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint16_t> codes;
  void set(const std::uint8_t* l, std::uint32_t size);
  bool has(std::uint32_t symbol) const { return symbol < lengths.size() && lengths[symbol] != 0; }
};

class StreamWriter {
 public:
  StreamWriter() { reset(); }

  // The state of a non-solid entry start: no tables, old lengths all zero.
  void reset();

  // Writes a table set. LZ mode: `lengths` holds the 374 lengths of LD, DD and
  // RD; audio mode: 257 per channel. The cheaper of delta coding against the
  // previous lengths and against zeros is chosen.
  void write_table_set(BitWriter& out, bool audio, std::uint32_t channels, const std::uint8_t* lengths);

  // Writes one symbol of table `table` (kMd0 + channel in audio mode).
  void write_symbol(BitWriter& out, std::uint32_t table, std::uint32_t symbol) const;

  bool has_tables() const { return has_tables_; }
  bool audio() const { return audio_; }
  std::uint32_t channels() const { return channels_; }
  const Code& code(std::uint32_t table) const { return table == kLd ? ld_ : table == kDd ? dd_ : table == kRd ? rd_ : md_[table - kMd0]; }

 private:
  std::array<std::uint8_t, kOldTableSize> old_table_{};
  bool has_tables_ = false;
  bool audio_ = false;
  std::uint32_t channels_ = 1;
  Code ld_, dd_, rd_;
  std::array<Code, kMaxAudioChannels> md_;
};

}  // namespace mossvale::rar20
