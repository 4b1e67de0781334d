/*
 * Decodes RAR 2.0 compressed data. PackedReader supplies packed bytes, decrypted when a cipher is
 * set, and State buffers them and reads bit fields. Tables built by make_decode_table turn those
 * bits into symbols, which become literals, matches copied inside a 1 MiB ring window, or audio
 * bytes from the predictor. unpack_entry runs one entry: unless it is solid it resets the state
 * and reads a table set, then decodes until the unpacked size is reached and flushes the window
 * into the caller's OutputBuffer, or drops the bytes when out is null. allocate must succeed
 * first, and a damaged stream stops all later calls.
 */
#include "assets/rar20_unpack.h"

#include <cstring>
#include <new>

#include "assets/rar20_tables.h"

namespace mossvale::rar20 {
namespace {

// Input buffer positions at which the decoder moves the unread tail to the
// front and reads more, before a symbol of the main loop, at the start of a
// table set, and before each code-length symbol of a table set.
constexpr std::uint32_t kRefillMainLoop = kInputBufferSize - 30;
constexpr std::uint32_t kRefillTableStart = kInputBufferSize - 25;
constexpr std::uint32_t kRefillTableSymbol = kInputBufferSize - 5;
// refill keeps this many final bytes of the buffer and masks in_addr with 31 to move the cursor
// into them.
constexpr std::uint32_t kKeptTail = 32;
// Slack behind the buffer: the 16-bit look-ahead reads up to three bytes past
// the current byte.
constexpr std::uint32_t kInputSlack = 64;
// Matches are flushed to the output before the write position comes this close
// to the first byte not yet copied out (longer than any match).
constexpr std::uint32_t kFlushMargin = 270;

}  // namespace

// Reads at most the entry's remaining packed bytes; when the blob is short it yields 0 and leaves
// remaining_ unchanged.
std::uint32_t PackedReader::read(std::uint8_t* dest, std::uint32_t count) {
  const std::uint32_t n = count < remaining_ ? count : remaining_;
  if (n == 0 || memory_file_read(blob_, dest, n) != n) return 0;
  remaining_ -= n;
  if (cipher_ != nullptr) {
    // Encrypted data is whole cipher blocks; a partial block at the end can
    // only come from a damaged archive and is left as it is.
    for (std::uint32_t i = 0; i + kCipherBlock <= n; i += kCipherBlock) cipher_->decrypt_block(dest + i);
  }
  return n;
}

// Builds a canonical code: decode_len[len] is the first left-aligned 16-bit value whose code is
// longer than len, decode_pos[len] is the index in decode_num of the first symbol of that length,
// and decode_num lists the symbols by length and then by value.
void make_decode_table(const std::uint8_t* lengths, std::uint32_t size, DecodeTable& table) {
  std::uint32_t count[16]{};
  for (std::uint32_t i = 0; i < size; ++i) count[lengths[i] & 0xF]++;
  // Symbols of length 0 have no code.
  count[0] = 0;
  std::uint32_t next_pos[16]{};
  std::uint32_t n = 0;
  table.decode_len[0] = 0;
  table.decode_pos[0] = 0;
  for (std::uint32_t len = 1; len < 16; ++len) {
    // Example lengths A:1, B:2, C:2: len 1 gives n = 2 and limit 0x8000; len 2 gives n = 8 and
    // limit 0x10000, which is capped at 0xFFFF.
    n = 2 * (n + count[len]);
    std::uint32_t limit = n << (15 - len);
    if (limit > 0xFFFF) limit = 0xFFFF;
    table.decode_len[len] = limit;
    table.decode_pos[len] = table.decode_pos[len - 1] + count[len - 1];
    next_pos[len] = table.decode_pos[len];
  }
  std::memset(table.decode_num, 0, sizeof(table.decode_num));
  for (std::uint32_t i = 0; i < size; ++i) {
    if (lengths[i] != 0) table.decode_num[next_pos[lengths[i] & 0xF]++] = std::uint16_t(i);
  }
  table.max_num = size;
  constexpr std::uint32_t q = DecodeTable::kQuickBits;
  // Each quick prefix is decoded once. A code that fits in kQuickBits stores its length in the top
  // 4 bits and the symbol below them, while 0 sends decode to the full search.
  for (std::uint32_t prefix = 0; prefix < (1u << q); ++prefix) {
    std::uint32_t bits = 0;
    const std::uint32_t symbol = decode_symbol(table, prefix << (16 - q), bits);
    table.quick[prefix] = bits <= q ? std::uint16_t(bits << 12 | symbol) : 0;
  }
}

std::uint32_t decode_symbol(const DecodeTable& t, std::uint32_t bit_field, std::uint32_t& bits) {
  bits = 15;
  for (std::uint32_t len = 1; len < 15; ++len) {
    if (bit_field < t.decode_len[len]) {
      bits = len;
      break;
    }
  }
  // In the example above, field 0xC000 first falls below decode_len[2], so bits = 2 and n =
  // decode_pos[2] + ((0xC000 - 0x8000) >> 14) = 1 + 1 = 2, which is C. An index past max_num gives
  // the symbol at index 0.
  std::uint32_t n = t.decode_pos[bits] + ((bit_field - t.decode_len[bits - 1]) >> (16 - bits));
  if (n >= t.max_num) n = 0;
  return t.decode_num[n];
}

// All decoder state that carries over between solid entries: window, input cursors, recent
// distances, current tables and audio predictors.
struct Unpacker::State {
  std::uint8_t* window = nullptr;
  std::uint8_t* in = nullptr;
  PackedReader* reader = nullptr;
  OutputBuffer* out = nullptr;

  // in_addr and in_bit are the byte and bit cursor into in; read_top is the end of the valid bytes
  // there.
  std::uint32_t in_addr = 0, in_bit = 0, read_top = 0;
  // unp_ptr is where the next decoded byte goes in the window; wr_ptr is the first byte not yet
  // flushed.
  std::uint32_t unp_ptr = 0, wr_ptr = 0;
  // Signed so the countdown can pass below zero, which ends the main loop; flush also sets it to
  // -1 when the output is full.
  std::int64_t to_produce = 0;

  std::uint32_t old_dist[4]{};
  std::uint32_t old_dist_ptr = 0, last_dist = 0, last_length = 0;

  DecodeTable ld, dd, rd, bd;
  DecodeTable md[kMaxAudioChannels];
  // The previous table set's code lengths; new lengths are coded as deltas mod 16 against them.
  std::uint8_t old_table[kOldTableSize]{};

  bool audio = false;
  std::uint32_t channels = 1, cur_channel = 0;
  std::int32_t channel_delta = 0;
  AudioChannel audio_state[kMaxAudioChannels];

  // --- input ---
  void first_fill() {
    in_addr = in_bit = 0;
    read_top = reader->read(in, kInputBufferSize);
  }
  void refill() {
    std::memmove(in, in + kInputBufferSize - kKeptTail, kKeptTail);
    in_addr &= kKeptTail - 1;
    const std::uint32_t n = reader->read(in + kKeptTail, kInputBufferSize - kKeptTail);
    // With no new bytes read_top drops to the cursor itself, so any further advance counts as
    // running out of input.
    read_top = n > 0 ? kKeptTail + n : in_addr;
  }
  std::uint32_t getbits() const {
    const std::uint8_t* p = in + in_addr;
    // Three bytes hold 24 bits, enough for 16 bits starting at any bit offset from 0 to 7, most
    // significant bit first.
    return ((std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]) >> (8 - in_bit)) & 0xFFFF;
  }
  void addbits(std::uint32_t n) {
    n += in_bit;
    in_addr += n >> 3;
    in_bit = n & 7;
  }
  std::uint32_t take_bits(std::uint32_t n) {
    if (n == 0) return 0;
    const std::uint32_t v = getbits() >> (16 - n);
    addbits(n);
    return v;
  }
  std::uint32_t decode(const DecodeTable& t) {
    // Clearing bit 0 keeps the field at most 0xFFFE, below the 0xFFFF cap make_decode_table puts
    // on the last limit.
    const std::uint32_t bit_field = getbits() & 0xFFFE;
    const std::uint32_t quick = t.quick[bit_field >> (16 - DecodeTable::kQuickBits)];
    if (quick != 0) {
      addbits(quick >> 12);
      return quick & 0xFFF;
    }
    std::uint32_t bits = 0;
    const std::uint32_t symbol = decode_symbol(t, bit_field, bits);
    addbits(bits);
    return symbol;
  }

  // --- output ---
  void flush() {
    // Bytes decoded since the last flush, counted around the ring; the flush margin in
    // unpack_entry keeps this below the window size.
    const std::uint32_t count = (unp_ptr - wr_ptr) & kWindowMask;
    if (out != nullptr && count > 0) {
      // Output beyond capacity is not copied; to_produce = -1 stops the main loop and produced
      // stays short, which the caller's size check catches.
      if (std::uint64_t(out->produced) + count > out->capacity) {
        to_produce = -1;
      } else if (unp_ptr < wr_ptr) {
        const std::uint32_t first = kWindowSize - wr_ptr;
        std::memcpy(out->data + out->produced, window + wr_ptr, first);
        std::memcpy(out->data + out->produced + first, window, unp_ptr);
        out->produced += count;
      } else {
        std::memcpy(out->data + out->produced, window + wr_ptr, count);
        out->produced += count;
      }
    }
    // wr_ptr moves on even when out is null, so the bytes of a skipped solid entry are simply
    // dropped.
    wr_ptr = unp_ptr;
  }

  void copy_match(std::uint32_t length, std::uint32_t distance) {
    // Every match, repeats included, becomes the newest of the four old distances and the last
    // length and distance.
    last_dist = old_dist[old_dist_ptr & 3] = distance;
    old_dist_ptr = (old_dist_ptr + 1) & 3;
    last_length = length;
    to_produce -= length;
    std::uint32_t src = (unp_ptr - distance) & kWindowMask;
    // Without overlap ahead of the write position a block move gives the same
    // bytes as the copy byte by byte (a source just ahead of the write
    // position, at distances near the window size, is still a forward copy).
    if (distance >= length && src + length <= kWindowSize && unp_ptr + length <= kWindowSize) {
      std::memmove(window + unp_ptr, window + src, length);
      unp_ptr = (unp_ptr + length) & kWindowMask;
      return;
    }
    // Overlapping matches copy byte by byte so that copied bytes feed later ones: distance 1 with
    // length 5 repeats one byte five times.
    while (length--) {
      window[unp_ptr] = window[src];
      unp_ptr = (unp_ptr + 1) & kWindowMask;
      src = (src + 1) & kWindowMask;
    }
  }

  // --- table sets ---
  // False when the table set is damaged (a repeat of the previous length at
  // its very first position).
  bool read_tables() {
    if (in_addr > kRefillTableStart) refill();
    // Bit 15 selects audio, and a clear bit 14 zeroes the old lengths; in audio mode two more bits
    // give the channel count minus one.
    const std::uint32_t head = getbits();
    audio = (head & 0x8000) != 0;
    if ((head & 0x4000) == 0) std::memset(old_table, 0, sizeof(old_table));
    addbits(2);
    std::uint32_t size;
    if (audio) {
      channels = ((head >> 12) & 3) + 1;
      if (cur_channel >= channels) cur_channel = 0;
      addbits(2);
      size = kAudioTableSize * channels;
    } else {
      size = kLzTableSetSize;
    }
    std::uint8_t bit_lengths[kBitLengthTableSize];
    // 19 four-bit lengths define the code that the table's length symbols are read with.
    for (std::uint8_t& l : bit_lengths) l = std::uint8_t(take_bits(4));
    make_decode_table(bit_lengths, kBitLengthTableSize, bd);

    std::uint8_t table[kOldTableSize];
    // Entries past size keep their old lengths, so the lengths of an audio set's later channels
    // outlive an LZ set.
    std::memcpy(table, old_table, sizeof(table));
    for (std::uint32_t i = 0; i < size;) {
      if (in_addr > kRefillTableSymbol) refill();
      const std::uint32_t number = decode(bd);
      if (number < 16) {
        // The symbol is added to the old length mod 16: old 14 with symbol 5 gives 3.
        table[i] = std::uint8_t((number + old_table[i]) & 0xF);
        ++i;
      } else if (number == kRepeatPreviousLength) {
        if (i == 0) return false;
        std::uint32_t n = take_bits(2) + 3;
        for (; n > 0 && i < size; --n, ++i) table[i] = table[i - 1];
      } else {
        // Zero runs are 3..10 or 11..138 long, as in extra bits 127 + 11 = 138; runs are cut off
        // at size.
        std::uint32_t n = number == kShortZeroRun ? take_bits(3) + 3 : take_bits(7) + 11;
        for (; n > 0 && i < size; --n, ++i) table[i] = 0;
      }
    }
    if (audio) {
      for (std::uint32_t c = 0; c < channels; ++c) make_decode_table(table + c * kAudioTableSize, kAudioTableSize, md[c]);
    } else {
      make_decode_table(table, kLiteralTableSize, ld);
      make_decode_table(table + kLiteralTableSize, kDistanceTableSize, dd);
      make_decode_table(table + kLiteralTableSize + kDistanceTableSize, kRepeatTableSize, rd);
    }
    std::memcpy(old_table, table, sizeof(old_table));
    return true;
  }

  // A non-solid entry starts from a zeroed window and zero distances, fresh predictors and a zero
  // base for the length deltas.
  void reset() {
    cur_channel = 0;
    channel_delta = 0;
    for (AudioChannel& c : audio_state) c = AudioChannel{};
    std::memset(old_dist, 0, sizeof(old_dist));
    old_dist_ptr = last_dist = last_length = 0;
    std::memset(window, 0, kWindowSize);
    std::memset(old_table, 0, sizeof(old_table));
    unp_ptr = wr_ptr = 0;
  }

  void audio_symbol(std::uint32_t s) {
    AudioChannel& ch = audio_state[cur_channel];
    const std::uint32_t prediction = audio_predict(ch, channel_delta);
    // The symbol is prediction minus byte mod 256, so prediction 100 and symbol 3 give byte 97;
    // channels take bytes in turn.
    const std::uint32_t byte = (prediction - s) & 0xFF;
    audio_update(ch, channel_delta, s, byte);
    window[unp_ptr] = std::uint8_t(byte);
    unp_ptr = (unp_ptr + 1) & kWindowMask;
    if (++cur_channel == channels) cur_channel = 0;
    --to_produce;
  }

  // One symbol of an LZ block; false when a table set could not be read.
  bool lz_symbol() {
    const std::uint32_t s = decode(ld);
    if (s < 256) {
      window[unp_ptr] = std::uint8_t(s);
      unp_ptr = (unp_ptr + 1) & kWindowMask;
      --to_produce;
      return true;
    }
    if (s >= kMatchSymbol) {
      const std::uint32_t slot = s - kMatchSymbol;
      // New matches are at least 3 long: the slot's base plus its extra bits, with the distance
      // read the same way from dd.
      std::uint32_t length = length_base[slot] + 3 + take_bits(length_extra_bits[slot]);
      const std::uint32_t d = decode(dd);
      const std::uint32_t distance = distance_base[d] + 1 + take_bits(distance_extra_bits[d]);
      // Far matches are coded shorter and restored here: from 0x2000 one byte is added, and from
      // 0x40000 two.
      if (distance >= kLongDistance1) {
        ++length;
        if (distance >= kLongDistance2) ++length;
      }
      copy_match(length, distance);
      return true;
    }
    if (s == kTableChangeSymbol) return read_tables();
    if (s == kRepeatLastSymbol) {
      copy_match(last_length, last_dist);
      return true;
    }
    if (s < kShortDistanceSymbol) {
      // old_dist_ptr points just past the newest distance, so symbol 257 (offset 1) takes the
      // newest and 260 the oldest.
      const std::uint32_t distance = old_dist[(old_dist_ptr - (s - 256)) & 3];
      const std::uint32_t r = decode(rd);
      std::uint32_t length = length_base[r] + 2 + take_bits(length_extra_bits[r]);
      // After an old distance the length gains 1 from 0x101, 2 from 0x2000 and 3 from 0x40000.
      if (distance >= kOldDistanceThreshold) {
        ++length;
        if (distance >= kLongDistance1) {
          ++length;
          if (distance >= kLongDistance2) ++length;
        }
      }
      copy_match(length, distance);
      return true;
    }
    // Symbols 261..268 are length-2 matches whose distance comes from their own base and extra-bit
    // tables.
    const std::uint32_t slot = s - kShortDistanceSymbol;
    const std::uint32_t distance = short_distance_base[slot] + 1 + take_bits(short_distance_extra_bits[slot]);
    copy_match(2, distance);
    return true;
  }
};

Unpacker::Unpacker() = default;
Unpacker::~Unpacker() = default;

bool Unpacker::allocate() {
  window_.reset(new (std::nothrow) std::uint8_t[kWindowSize]);
  // The () zero-fills the buffer, slack included, so look-ahead past the last byte read meets
  // zeros.
  input_.reset(new (std::nothrow) std::uint8_t[kInputBufferSize + kInputSlack]());
  state_.reset(new (std::nothrow) State());
  if (!window_ || !input_ || !state_) return false;
  state_->window = window_.get();
  state_->in = input_.get();
  return true;
}

void Unpacker::unpack_entry(PackedReader& reader, std::uint32_t unp_size, bool solid, OutputBuffer* out) {
  State& st = *state_;
  // reader and out are rebound on every call, because each entry has its own reader and a skipped
  // entry passes a null out.
  st.reader = &reader;
  st.out = out;
  if (damaged_) return;
  if (!solid) st.reset();
  // Input always restarts from the new reader; only the window, the tables, the distances and the
  // predictors carry over in solid mode.
  st.first_fill();
  // A solid entry goes on with the tables in force, including any set read at the end of the
  // previous entry.
  if (!solid && !st.read_tables()) {
    damaged_ = true;
    return;
  }
  // Counts down to -1: unp_size 10 allows ten literal steps, 9 through 0, and unp_size 0 decodes
  // nothing.
  st.to_produce = std::int64_t(unp_size) - 1;
  while (st.to_produce >= 0) {
    if (st.in_addr > kRefillMainLoop) st.refill();
    if (st.in_addr > st.read_top) {
      // Every byte of the packed data is used up: what follows would be decoded
      // from stale buffer contents.
      damaged_ = true;
      break;
    }
    // Flushes once unp_ptr comes within kFlushMargin bytes behind wr_ptr around the ring, before
    // the next match can overwrite unflushed bytes.
    if (((st.wr_ptr - st.unp_ptr) & kWindowMask) < kFlushMargin && st.wr_ptr != st.unp_ptr) {
      st.flush();
      // A full output buffer has set to_produce to -1 inside flush.
      if (st.to_produce < 0) break;
    }
    if (st.audio) {
      const std::uint32_t s = st.decode(st.md[st.cur_channel]);
      if (s == kAudioTableChangeSymbol) {
        if (!st.read_tables()) damaged_ = true;
      } else {
        st.audio_symbol(s);
      }
    } else if (!st.lz_symbol()) {
      damaged_ = true;
    }
    if (damaged_) break;
  }
  // A table change right behind the entry's last byte belongs to the next
  // solid entry: read its table set now.
  if (!damaged_ && st.read_top >= st.in_addr + 5) {
    if (st.audio) {
      if (st.decode(st.md[st.cur_channel]) == kAudioTableChangeSymbol && !st.read_tables()) damaged_ = true;
    } else {
      if (st.decode(st.ld) == kTableChangeSymbol && !st.read_tables()) damaged_ = true;
    }
  }
  // Writes out whatever was decoded after the last flush in the loop.
  st.flush();
}

}  // namespace mossvale::rar20
