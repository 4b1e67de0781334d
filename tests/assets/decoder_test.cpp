// The RAR 2.0 decoder on hand-made symbol streams: each case lists the symbols
// written and the bytes they must give.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assets/rar20_format.h"
#include "assets/rar20_tables.h"
#include "assets/rar_headers.h"
#include "tests/assets/archive_fixtures.h"
#include "tools/rar/bit_writer.h"
#include "tools/rar/huffman_code.h"
#include "tools/rar/rar20_stream.h"

namespace mossvale::test {
namespace {

using namespace mossvale::rar20;

template <std::size_t N>
std::uint32_t slot(const std::array<std::uint32_t, N>& base, std::uint32_t v) {
  std::uint32_t s = 0;
  while (s + 1 < N && base[s + 1] <= v) ++s;
  return s;
}

// Lengths of an LZ table set in which every symbol has a code; `favour`
// gets a much shorter code than the rest, so that two sets differ.
std::vector<std::uint8_t> lz_lengths(int favour = -1) {
  std::vector<std::uint8_t> all;
  for (std::uint32_t size : {kLiteralTableSize, kDistanceTableSize, kRepeatTableSize}) {
    std::vector<std::uint32_t> freq(size, 1);
    if (favour >= 0 && size == kLiteralTableSize) freq[std::size_t(favour)] = 5000;
    const auto l = huffman_lengths(freq, kMaxCodeLength);
    all.insert(all.end(), l.begin(), l.end());
  }
  return all;
}

// Writes symbols and keeps the bytes they stand for, copied byte by byte as
// the format defines (distance d: the byte d places back).
struct Stream {
  StreamWriter w;
  BitWriter out;
  Bytes expect;

  void table(const std::vector<std::uint8_t>& lengths, bool audio = false, std::uint32_t channels = 1,
             std::uint32_t change_table = kLd) {
    if (w.has_tables()) w.write_symbol(out, change_table, w.audio() ? kAudioTableChangeSymbol : kTableChangeSymbol);
    w.write_table_set(out, audio, channels, lengths.data());
  }
  void copy(std::uint32_t len, std::uint32_t dist) {
    for (std::uint32_t i = 0; i < len; ++i) expect.push_back(expect[expect.size() - dist]);
  }
  void literal(std::uint8_t b) {
    w.write_symbol(out, kLd, b);
    expect.push_back(b);
  }
  void literals(const Bytes& bytes) {
    for (std::uint8_t b : bytes) literal(b);
  }
  // A new match: its coded length is the real one less the long-distance bonus.
  void match(std::uint32_t coded_len, std::uint32_t dist, std::uint32_t real_len) {
    const std::uint32_t v = coded_len - 3, s = slot(length_base, v);
    w.write_symbol(out, kLd, kMatchSymbol + s);
    out.put(v - length_base[s], length_extra_bits[s]);
    const std::uint32_t ds = slot(distance_base, dist - 1);
    w.write_symbol(out, kDd, ds);
    out.put(dist - 1 - distance_base[ds], distance_extra_bits[ds]);
    copy(real_len, dist);
  }
  void repeat_last(std::uint32_t len, std::uint32_t dist) {
    w.write_symbol(out, kLd, kRepeatLastSymbol);
    copy(len, dist);
  }
  // Old distance k (1 = most recent); `dist` and `real_len` are what it must give.
  void old(std::uint32_t k, std::uint32_t coded_len, std::uint32_t dist, std::uint32_t real_len) {
    w.write_symbol(out, kLd, kRepeatLastSymbol + k);
    const std::uint32_t v = coded_len - 2, s = slot(length_base, v);
    w.write_symbol(out, kRd, s);
    out.put(v - length_base[s], length_extra_bits[s]);
    copy(real_len, dist);
  }
  void short_match(std::uint32_t dist) {
    const std::uint32_t s = slot(short_distance_base, dist - 1);
    w.write_symbol(out, kLd, kShortDistanceSymbol + s);
    out.put(dist - 1 - short_distance_base[s], short_distance_extra_bits[s]);
    copy(2, dist);
  }
  Bytes finish() {
    w.write_symbol(out, w.audio() ? kMd0 : kLd, 0);  // a plain symbol behind the end
    return out.finish();
  }
};

rar::RawFileBlock compressed_block(const std::string& name, const Bytes& packed, const Bytes& data, bool solid) {
  rar::RawFileBlock b;
  b.name = name;
  b.method = 0x33;
  b.flags = std::uint16_t(rar::kLongBlock | (solid ? rar::kFileSolid : 0));
  b.unp_size = std::uint32_t(data.size());
  b.file_crc = crc32(data.data(), data.size());
  b.packed = packed;
  return b;
}

Bytes decode(Stream& s) {
  const Bytes packed = s.finish();
  const auto got = extract(archive_of({compressed_block("e", packed, s.expect, false)}), "e");
  return got ? *got : Bytes{0xDE, 0xAD};
}

TEST(Decoder, MatchSymbolsGiveTheirBytes) {
  struct Case {
    const char* what;
    void (*build)(Stream&);
  } cases[] = {
      {"distance 1 repeats the previous byte",
       [](Stream& s) {
         s.literal('x');
         s.match(40, 1, 40);
       }},
      {"overlapping copy at distance 2",
       [](Stream& s) {
         s.literals(bytes_of("ab"));
         s.match(6, 2, 6);
       }},
      {"repeat of the last match",
       [](Stream& s) {
         s.literals(bytes_of("abc"));
         s.match(3, 3, 3);
         s.repeat_last(3, 3);
         s.literal('!');
         s.repeat_last(3, 3);
       }},
      {"the four last distances",
       [](Stream& s) {
         s.literals(bytes_of("abcdefgh"));
         s.match(3, 4, 3);  // distances so far, newest last: 4
         s.match(3, 2, 3);  // 4 2
         s.match(3, 7, 3);  // 4 2 7
         s.match(4, 5, 4);  // 4 2 7 5
         s.old(4, 3, 4, 3);  // the oldest, 4 -> 2 7 5 4
         s.old(1, 2, 4, 2);  // the newest, 4 -> 7 5 4 4
         s.old(3, 5, 5, 5);  // the third newest, 5 -> 5 4 4 5 (7 drops out)
         s.old(4, 2, 5, 2);  // the oldest, 5 -> 4 4 5 5
         s.old(2, 3, 5, 3);  // the second newest, 5
       }},
      {"short distances",
       [](Stream& s) {
         s.literals(random_bytes(300, 3));
         for (std::uint32_t d : {1u, 4u, 5u, 9u, 17u, 33u, 65u, 129u, 193u, 256u}) s.short_match(d);
       }},
      {"long distances add to the coded length",
       [](Stream& s) {
         s.literals(random_bytes(0x40000 + 10, 4));
         s.match(3, 0x1FFF, 3);
         s.match(3, 0x2000, 4);
         s.match(3, 0x3FFFF, 4);
         s.match(3, 0x40000, 5);
         s.old(1, 2, 0x40000, 5);  // an old distance adds one more from 0x101 on
         s.match(3, 0x100, 3);
         s.old(1, 2, 0x100, 2);
         s.match(3, 0x101, 3);
         s.old(1, 2, 0x101, 3);
       }},
      {"a match reaching back across the window start",
       [](Stream& s) {
         s.literals(random_bytes(kWindowSize + 50, 5));
         s.match(120, 200, 120);
         s.match(255, kWindowSize - 1, 257);
       }},
  };
  for (const Case& c : cases) {
    Stream s;
    s.table(lz_lengths());
    c.build(s);
    EXPECT_EQ(decode(s), s.expect) << c.what;
  }
}

TEST(Decoder, TableSetsChangeInsideAnEntryWithDeltaCodedLengths) {
  Stream s;
  s.table(lz_lengths('a'));
  s.literals(bytes_of("aaaabaaa"));
  s.table(lz_lengths('z'));  // delta-coded against the first set
  s.literals(bytes_of("zzzzqzz"));
  s.match(5, 3, 5);
  s.table(lz_lengths('z'));  // the same lengths again: every delta is 0
  s.literals(bytes_of("zz"));
  EXPECT_EQ(decode(s), s.expect);
}

// The table change right behind an entry's last byte is read before the next
// solid entry, which is coded with the new set from its first bit.
TEST(Decoder, TableChangeRightAfterTheLastByteServesTheNextSolidEntry) {
  Stream first;
  first.table(lz_lengths('a'));
  first.literals(bytes_of("abracadabra"));
  const Bytes first_data = first.expect;
  first.table(lz_lengths('x'));
  Bytes first_packed = first.out.finish();

  // The second entry starts a fresh bit stream with the writer's current tables.
  Stream second;
  second.w = first.w;
  second.expect = first_data;
  second.literals(bytes_of("xxyxx"));
  second.match(4, 11, 4);  // reaches back into the first entry
  const Bytes second_data(second.expect.begin() + std::ptrdiff_t(first_data.size()), second.expect.end());
  const Bytes second_packed = second.finish();

  const Bytes archive = archive_of({compressed_block("first", first_packed, first_data, false),
                                    compressed_block("second", second_packed, second_data, true)},
                                   rar::kMainSolid);
  EXPECT_EQ(extract(archive, "first"), first_data);
  EXPECT_EQ(extract(archive, "second"), second_data);
}

TEST(Decoder, RepeatOfThePreviousLengthAtTheStartOfATableSetFails) {
  BitWriter out;
  out.put(0, 2);  // LZ mode, fresh lengths
  for (std::uint32_t i = 0; i < kBitLengthTableSize; ++i) out.put(i == 0 || i == kRepeatPreviousLength ? 1 : 0, 4);
  for (int i = 0; i < 40; ++i) out.put(1, 1);  // symbol 16 (code 1) first of all
  const Bytes packed = out.finish();
  const Bytes data = bytes_of("anything");
  EXPECT_FALSE(extract(archive_of({compressed_block("e", packed, data, false)}), "e"));
}

// Hand-worked predictor: with all coefficients 0 it predicts the previous
// byte; on a rising ramp the smallest accumulated difference after 32 bytes is
// dif[2] (|delta + D1|), which raises K1 by one.
TEST(AudioPredictor, PredictsThePreviousByteAndAdaptsK1OnARamp) {
  AudioChannel ch;
  std::int32_t channel_delta = 0;
  for (std::uint32_t i = 0; i < 32; ++i) {
    const std::uint32_t byte = (10 * i) & 0xFF;
    const std::uint32_t prediction = audio_predict(ch, channel_delta);
    EXPECT_EQ(prediction, i == 0 ? 0u : (10 * (i - 1)) & 0xFF) << i;
    audio_update(ch, channel_delta, (prediction - byte) & 0xFF, byte);
  }
  EXPECT_EQ(ch.k[0], 1);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(ch.k[k], 0) << k;
  for (std::uint32_t d : ch.dif) EXPECT_EQ(d, 0u);
  EXPECT_EQ(ch.last_byte, 310 & 0xFF);
}

// Audio blocks: symbols through the predictor of the channel they belong to,
// channels taken in turn, and the switch back to LZ by symbol 256.
TEST(Decoder, AudioBlocksWithOneToFourChannelsAndTheSwitchBackToLz) {
  for (std::uint32_t channels = 1; channels <= 4; ++channels) {
    Stream s;
    std::vector<std::uint8_t> lengths;
    for (std::uint32_t c = 0; c < channels; ++c) {
      const auto l = huffman_lengths(std::vector<std::uint32_t>(kAudioTableSize, 1), kMaxCodeLength);
      lengths.insert(lengths.end(), l.begin(), l.end());
    }
    s.table(lengths, true, channels);
    std::array<AudioChannel, 4> state{};
    std::int32_t channel_delta = 0;
    std::uint32_t cur = 0;
    for (std::uint32_t i = 0; i < 3000; ++i) {
      const std::uint8_t byte = std::uint8_t(128 + 90 * std::sin(i * 0.05 / (cur + 1)) + (i % 3));
      const std::uint32_t p = audio_predict(state[cur], channel_delta);
      const std::uint32_t sym = (p - byte) & 0xFF;
      audio_update(state[cur], channel_delta, sym, byte);
      s.w.write_symbol(s.out, kMd0 + cur, sym);
      s.expect.push_back(byte);
      cur = (cur + 1) % channels;
    }
    s.table(lz_lengths(), false, 1, kMd0 + cur);
    s.literals(bytes_of("lz again"));
    s.match(10, 3000, 10);
    EXPECT_EQ(decode(s), s.expect) << channels << " channels";
  }
}

}  // namespace
}  // namespace mossvale::test
