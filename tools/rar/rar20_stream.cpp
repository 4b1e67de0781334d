/*
 * Writes the bit stream of a RAR 2.0 entry as the encoder sees it. A table set is first turned
 * into code-length symbols: zero runs, repeats of the previous length, or 4-bit deltas against a
 * base table. Those symbols get their own Huffman code, which is written first in 4-bit lengths.
 * StreamWriter mirrors the decoder's old-table state and keeps the per-table codes that
 * write_symbol uses, so write_table_set must come before any symbol of a set.
 */
#include "tools/rar/rar20_stream.h"

#include <algorithm>
#include <cstring>

#include "tools/rar/huffman_code.h"

namespace mossvale::rar20 {
namespace {

// One code-length symbol with the value and width of its extra bits; extra is 0 when extra_bits is
// 0.
struct LengthSymbol {
  std::uint8_t symbol;
  std::uint8_t extra_bits;
  std::uint8_t extra;
};

// The code-length symbols for `table` delta-coded against `base`.
std::vector<LengthSymbol> length_symbols(const std::uint8_t* table, const std::uint8_t* base, std::uint32_t size) {
  std::vector<LengthSymbol> out;
  // Example: five lengths of 5 at i == 0 give a delta symbol for the first, then a run of 4
  // matching table[0], i.e. kRepeatPreviousLength with extra 1, and i ends at 5.
  for (std::uint32_t i = 0; i < size;) {
    const std::uint8_t l = table[i];
    std::uint32_t run = 1;
    while (i + run < size && table[i + run] == l) ++run;
    if (l == 0 && run >= 3) {
      // Three extra bits carry runs 3..10 as 0..7; a run of 15 zeros takes the long form with
      // extra 4.
      if (run <= 10) {
        out.push_back({std::uint8_t(kShortZeroRun), 3, std::uint8_t(run - 3)});
      } else {
        // Seven extra bits reach at most 127, so zeros past 138 are left for the next pass of the
        // loop.
        run = std::min<std::uint32_t>(run, 138);
        out.push_back({std::uint8_t(kLongZeroRun), 7, std::uint8_t(run - 11)});
      }
      i += run;
      continue;
    }
    // A repeat copies the length just before i, so it cannot open the table, and it holds at most
    // 6.
    if (i > 0 && table[i - 1] == l && run >= 3) {
      run = std::min<std::uint32_t>(run, 6);
      out.push_back({std::uint8_t(kRepeatPreviousLength), 2, std::uint8_t(run - 3)});
      i += run;
      continue;
    }
    // The delta is taken modulo 16, e.g. length 3 over base 7 gives symbol 12.
    out.push_back({std::uint8_t((l - base[i]) & 0xF), 0, 0});
    ++i;
  }
  return out;
}

// The symbols of one table set, the code-length lengths that code them, and the set's size in
// bits.
struct LengthCoding {
  std::vector<LengthSymbol> symbols;
  std::vector<std::uint8_t> bd;
  std::size_t bits = 0;
};

LengthCoding plan(const std::uint8_t* table, const std::uint8_t* base, std::uint32_t size) {
  LengthCoding c;
  c.symbols = length_symbols(table, base, size);
  std::vector<std::uint32_t> freq(kBitLengthTableSize, 0);
  for (const LengthSymbol& s : c.symbols) freq[s.symbol]++;
  c.bd = huffman_lengths(freq, kMaxCodeLength);
  // Every code-length length costs 4 bits whether it is used or not; the header bits are the same
  // for both bases and are left out.
  c.bits = 4 * kBitLengthTableSize;
  for (const LengthSymbol& s : c.symbols) c.bits += c.bd[s.symbol] + s.extra_bits;
  return c;
}

}  // namespace

void Code::set(const std::uint8_t* l, std::uint32_t size) {
  lengths.assign(l, l + size);
  codes = canonical_codes(lengths);
}

void StreamWriter::reset() {
  old_table_.fill(0);
  has_tables_ = false;
  audio_ = false;
  channels_ = 1;
}

void StreamWriter::write_table_set(BitWriter& out, bool audio, std::uint32_t channels, const std::uint8_t* lengths) {
  const std::uint32_t size = audio ? kAudioTableSize * channels : kLzTableSetSize;
  static const std::array<std::uint8_t, kOldTableSize> zeros{};
  const LengthCoding keep = plan(lengths, old_table_.data(), size);
  const LengthCoding fresh = plan(lengths, zeros.data(), size);
  // A tie keeps the old table.
  const bool keep_old = keep.bits <= fresh.bits;
  const LengthCoding& c = keep_old ? keep : fresh;

  out.put(audio ? 1 : 0, 1);
  out.put(keep_old ? 1 : 0, 1);
  // Two bits hold 1..4 channels as 0..3.
  if (audio) out.put(channels - 1, 2);
  for (std::uint8_t l : c.bd) out.put(l, 4);
  const std::vector<std::uint16_t> bd_codes = canonical_codes(c.bd);
  for (const LengthSymbol& s : c.symbols) {
    out.put(bd_codes[s.symbol], c.bd[s.symbol]);
    out.put(s.extra, s.extra_bits);
  }

  // The decoder keeps the lengths outside this set as they were.
  if (!keep_old) old_table_.fill(0);
  // Only the first size entries are replaced, so an audio set leaves any later LZ lengths in place
  // when the old table is kept.
  std::memcpy(old_table_.data(), lengths, size);
  audio_ = audio;
  has_tables_ = true;
  if (audio) {
    channels_ = channels;
    for (std::uint32_t ch = 0; ch < channels; ++ch) md_[ch].set(lengths + ch * kAudioTableSize, kAudioTableSize);
  } else {
    ld_.set(lengths, kLiteralTableSize);
    dd_.set(lengths + kLiteralTableSize, kDistanceTableSize);
    rd_.set(lengths + kLiteralTableSize + kDistanceTableSize, kRepeatTableSize);
  }
}

// The symbol's length must be nonzero in its table (see Code::has), or nothing is written.
void StreamWriter::write_symbol(BitWriter& out, std::uint32_t table, std::uint32_t symbol) const {
  const Code& c = code(table);
  out.put(c.codes[symbol], c.lengths[symbol]);
}

}  // namespace mossvale::rar20
