/*
 * Compresses entries into the RAR 2.0 bit stream, in LZ mode or in the multi-channel audio mode.
 * Compressor::Impl keeps every byte of the current solid run in history with hash chains over it,
 * along with the LZ distance state, the audio predictor state and the StreamWriter's tables; a
 * non-solid call resets them all. compress appends the entry, parses it into Items and estimates
 * whether audio symbols would be cheaper. emit then cuts the chosen Items into blocks, picks
 * Huffman tables and writes the bits.
 */
#include "tools/rar/rar20_compressor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "assets/rar20_format.h"
#include "assets/rar20_tables.h"
#include "tools/rar/bit_writer.h"
#include "tools/rar/huffman_code.h"
#include "tools/rar/rar20_stream.h"

namespace mossvale::rar20 {
namespace {

constexpr std::uint32_t kMaxMatch = 257;         // codable by every match symbol
constexpr std::uint32_t kMaxDistance = kWindowMask;
constexpr std::uint32_t kHashBits = 17;
// Two-byte matches are only taken within this many bytes, the reach of the short distance symbols
// used in push_match.
constexpr std::uint32_t kMaxShortDistance = 256;
// Auto mode tries audio only on entries of at least 2048 bytes, and it estimates channel counts on
// at most the first 256 KiB.
constexpr std::size_t kAudioMinSize = 2048;
constexpr std::size_t kAudioSample = 256 * 1024;

// One coded symbol with its extra bits.
struct Item {
  std::uint8_t table;
  std::uint8_t extra_bits;
  std::uint16_t symbol;
  std::uint32_t extra;
};

// The last four match distances form a ring, with old_dist_ptr the next slot to fill, plus the
// last match's length and distance. find reads this state and push_match updates it for every
// match.
struct LzState {
  std::array<std::uint32_t, 4> old_dist{};
  std::uint32_t old_dist_ptr = 0;
  std::uint32_t last_dist = 0;
  std::uint32_t last_length = 0;
};

// Predictor state per channel, a delta shared by all channels, and the channel the next byte
// belongs to.
struct AudioState {
  std::array<AudioChannel, kMaxAudioChannels> channel{};
  std::int32_t channel_delta = 0;
  std::uint32_t cur_channel = 0;
};

// Index of the last entry of the sorted base table that is not above value; value must be at least
// base[0].
template <std::size_t N>
std::uint32_t slot_of(const std::array<std::uint32_t, N>& base, std::uint32_t value) {
  return std::uint32_t(std::upper_bound(base.begin(), base.end(), value) - base.begin() - 1);
}

// Lengths of new matches are coded shorter at long distances.
std::uint32_t long_adjust(std::uint32_t dist) { return (dist >= kLongDistance1) + (dist >= kLongDistance2); }
// A repeat of an old distance must be at least 2 plus this adjust long, and push_match subtracts
// the same amount when coding its length.
std::uint32_t old_adjust(std::uint32_t dist) { return (dist >= kOldDistanceThreshold) + long_adjust(dist); }

// Shortest new match worth coding at this distance (a far short match costs
// more bits than its literals).
std::uint32_t min_new_length(std::uint32_t dist) {
  if (dist < 0x800) return 3;
  if (dist < kLongDistance2) return 4;
  return 5;
}

// Ideal bits for these counts, the sum of f·log2(total/f): counts {2,2} give 4 bits. It ignores
// the length limit and the cost of the table.
double entropy_bits(const std::vector<std::uint32_t>& freq) {
  double total = 0;
  for (std::uint32_t f : freq) total += f;
  double bits = 0;
  for (std::uint32_t f : freq)
    if (f != 0) bits += f * std::log2(total / f);
  return bits;
}

}  // namespace

struct Compressor::Impl {
  CompressOptions opt;
  std::uint32_t chain_depth = 48;
  std::uint32_t nice_length = 128;
  bool lazy = true;

  std::vector<std::uint8_t> history;  // every byte of the current solid run
  std::vector<std::int32_t> head, prev, head2;
  std::size_t inserted = 0;

  LzState lz;
  AudioState audio;
  StreamWriter stream;
  bool last_audio = false;

  explicit Impl(const CompressOptions& o) : opt(o) {
    // Index 0 is never read because the level is clamped to 1..5. Level 3 tries 32 chain
    // positions, stops at a 128-byte match and looks one byte ahead.
    static constexpr std::uint32_t depth[] = {4, 4, 12, 32, 96, 256};
    static constexpr std::uint32_t nice[] = {16, 16, 32, 128, 257, 257};
    const int level = std::clamp(o.level, 1, 5);
    chain_depth = depth[level];
    nice_length = nice[level];
    lazy = level >= 3;
    // A block size of 0 means 0x8000 main symbols per block.
    if (opt.block_symbols == 0) opt.block_symbols = 0x8000;
    reset();
  }

  void reset() {
    history.clear();
    head.assign(std::size_t(1) << kHashBits, -1);
    head2.assign(std::size_t(1) << 16, -1);
    prev.clear();
    inserted = 0;
    lz = {};
    audio = {};
    stream.reset();
  }

  // --- match finding ---
  std::uint32_t hash3(std::size_t p) const {
    // Packs the three bytes at p, multiplies by a fixed constant and keeps the top kHashBits bits;
    // p+2 must lie inside history.
    const std::uint32_t v = std::uint32_t(history[p]) << 16 | std::uint32_t(history[p + 1]) << 8 | history[p + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  // Threads the positions up to pos into the 3-byte chains and records the latest position of each
  // byte pair in head2. Positions too near the end of history for their bytes are skipped. prev
  // must already cover history, which compress ensures by resizing it.
  void insert_upto(std::size_t pos) {
    for (; inserted < pos; ++inserted) {
      if (inserted + 2 < history.size()) {
        const std::uint32_t h = hash3(inserted);
        prev[inserted] = head[h];
        head[h] = std::int32_t(inserted);
      }
      if (inserted + 1 < history.size()) head2[std::size_t(history[inserted]) << 8 | history[inserted + 1]] = std::int32_t(inserted);
    }
  }
  std::uint32_t common(std::size_t a, std::size_t b, std::uint32_t max) const {
    std::uint32_t n = 0;
    while (n < max && history[a + n] == history[b + n]) ++n;
    return n;
  }

  struct Match {
    std::uint32_t len = 0, dist = 0;
  };

  // depth_limit: how many earlier positions of the same hash to try.
  Match find(std::size_t pos, std::size_t end, const LzState& st, std::uint32_t depth_limit) const {
    const std::uint32_t max = std::uint32_t(std::min<std::size_t>(kMaxMatch, end - pos));
    Match rep;
    for (std::uint32_t k = 1; k <= 4 && max >= 2; ++k) {
      const std::uint32_t d = st.old_dist[(st.old_dist_ptr - k) & 3];
      if (d == 0 || d > pos || d > kMaxDistance) continue;
      const std::uint32_t l = common(pos, pos - d, max);
      if (l >= 2 + old_adjust(d) && l > rep.len) rep = {l, d};
    }
    Match best;
    if (max >= 3) {
      std::int32_t c = head[hash3(pos)];
      for (std::uint32_t depth = 0; c >= 0 && depth < depth_limit; ++depth, c = prev[std::size_t(c)]) {
        const std::uint32_t d = std::uint32_t(pos - std::size_t(c));
        if (d > kMaxDistance) break;
        // When the byte just past the best length differs, this candidate cannot beat the best, so
        // the full compare is skipped.
        if (best.len > 0 && history[std::size_t(c) + best.len] != history[pos + best.len]) continue;
        const std::uint32_t l = common(pos, std::size_t(c), max);
        if (l > best.len && l >= min_new_length(d)) {
          best = {l, d};
          if (l >= nice_length || l == max) break;
        }
      }
    }
    if (best.len < 3 && max >= 2) {
      const std::int32_t c = head2[std::size_t(history[pos]) << 8 | history[pos + 1]];
      if (c >= 0 && pos - std::size_t(c) <= kMaxShortDistance) best = {2, std::uint32_t(pos - std::size_t(c))};
    }
    // A match at one of the last distances is a good deal cheaper to code.
    if (rep.len >= 2 && rep.len + 1 >= best.len) return rep;
    return best;
  }

  // --- LZ symbols ---
  static void push_match(std::vector<Item>& items, LzState& st, std::uint32_t len, std::uint32_t dist) {
    std::uint32_t k = 0;
    for (std::uint32_t i = 1; i <= 4; ++i) {
      if (st.old_dist[(st.old_dist_ptr - i) & 3] == dist) {
        k = i;
        break;
      }
    }
    if (len == st.last_length && dist == st.last_dist) {
      items.push_back({kLd, 0, std::uint16_t(kRepeatLastSymbol), 0});
    } else if (k != 0 && len >= 2 + old_adjust(dist)) {
      const std::uint32_t v = len - 2 - old_adjust(dist);
      const std::uint32_t s = slot_of(length_base, v);
      items.push_back({kLd, 0, std::uint16_t(kRepeatLastSymbol + k), 0});
      items.push_back({kRd, std::uint8_t(length_extra_bits[s]), std::uint16_t(s), v - length_base[s]});
    } else if (len == 2) {
      const std::uint32_t s = slot_of(short_distance_base, dist - 1);
      items.push_back({kLd, std::uint8_t(short_distance_extra_bits[s]), std::uint16_t(kShortDistanceSymbol + s),
                       dist - 1 - short_distance_base[s]});
    } else {
      // New-match lengths are coded less 3 and less long_adjust of the distance; distances are
      // coded less 1.
      const std::uint32_t v = len - 3 - long_adjust(dist);
      const std::uint32_t s = slot_of(length_base, v);
      items.push_back({kLd, std::uint8_t(length_extra_bits[s]), std::uint16_t(kMatchSymbol + s), v - length_base[s]});
      const std::uint32_t ds = slot_of(distance_base, dist - 1);
      items.push_back({kDd, std::uint8_t(distance_extra_bits[ds]), std::uint16_t(ds), dist - 1 - distance_base[ds]});
    }
    st.last_dist = st.old_dist[st.old_dist_ptr & 3] = dist;
    st.old_dist_ptr = (st.old_dist_ptr + 1) & 3;
    st.last_length = len;
  }

  // Greedy parse with one byte of lookahead. When the match at pos+1 is longer, the byte at pos
  // goes out as a literal and the next pass starts from pos+1. The lookahead uses a quarter of the
  // chain depth once the current match reaches 16 bytes.
  std::vector<Item> parse(std::size_t start, std::size_t end, LzState& st) {
    std::vector<Item> items;
    items.reserve((end - start) / 2 + 16);
    std::size_t pos = start;
    while (pos < end) {
      insert_upto(pos);
      Match m = find(pos, end, st, chain_depth);
      if (m.len >= 2 && lazy && m.len < nice_length && pos + 1 < end) {
        // One position later: a longer match there makes this byte a literal.
        insert_upto(pos + 1);
        const Match next = find(pos + 1, end, st, m.len >= 16 ? chain_depth / 4 : chain_depth);
        if (next.len > m.len) m.len = 0;
      }
      if (m.len >= 2) {
        push_match(items, st, m.len, m.dist);
        pos += m.len;
      } else {
        items.push_back({kLd, 0, history[pos], 0});
        ++pos;
      }
    }
    // Hashes the entry's last positions too, so a solid next entry can match into them.
    insert_upto(end);
    return items;
  }

  // --- audio symbols ---
  // Symbols of data[0..n) in audio mode with `channels` channels, from `st`.
  static void audio_symbols(AudioState& st, std::uint32_t channels, const std::uint8_t* data, std::size_t n,
                            std::vector<Item>* items, std::vector<std::vector<std::uint32_t>>* freq) {
    if (st.cur_channel >= channels) st.cur_channel = 0;
    for (std::size_t i = 0; i < n; ++i) {
      AudioChannel& ch = st.channel[st.cur_channel];
      const std::uint32_t prediction = audio_predict(ch, st.channel_delta);
      const std::uint32_t s = (prediction - data[i]) & 0xFF;
      audio_update(ch, st.channel_delta, s, data[i]);
      if (items) items->push_back({std::uint8_t(kMd0 + st.cur_channel), 0, std::uint16_t(s), 0});
      if (freq) (*freq)[st.cur_channel][s]++;
      if (++st.cur_channel == channels) st.cur_channel = 0;
    }
  }

  // Takes the state by value, so a trial never moves the real predictors; each channel is charged
  // a flat 257*3 bits for its table.
  static double audio_cost(AudioState st, std::uint32_t channels, const std::uint8_t* data, std::size_t n) {
    std::vector<std::vector<std::uint32_t>> freq(channels, std::vector<std::uint32_t>(256, 0));
    audio_symbols(st, channels, data, n, nullptr, &freq);
    double bits = 0;
    for (const auto& f : freq) bits += entropy_bits(f) + 257 * 3;
    return bits;
  }

  // The same estimate for LZ Items: ideal bits of the three tables, every extra bit, and a flat 3
  // bits per table entry.
  static double lz_cost(const std::vector<Item>& items) {
    std::vector<std::uint32_t> ld(kLiteralTableSize, 0), dd(kDistanceTableSize, 0), rd(kRepeatTableSize, 0);
    double extra = 0;
    for (const Item& it : items) {
      (it.table == kLd ? ld : it.table == kDd ? dd : rd)[it.symbol]++;
      extra += it.extra_bits;
    }
    return entropy_bits(ld) + entropy_bits(dd) + entropy_bits(rd) + extra + kLzTableSetSize * 3;
  }

  // --- emission ---
  static std::vector<std::uint8_t> block_lengths(const std::vector<Item>& items, std::size_t from, std::size_t to,
                                                 bool audio_mode, std::uint32_t channels) {
    std::vector<std::uint8_t> lengths;
    auto build = [&](std::uint32_t table, std::uint32_t size, std::initializer_list<std::uint32_t> always) {
      std::vector<std::uint32_t> freq(size, 0);
      for (std::size_t i = from; i < to; ++i)
        if (items[i].table == table) freq[items[i].symbol]++;
      // The table-change symbol and a plain filler symbol always get a code:
      // the next table change and the end of the entry need them.
      for (std::uint32_t s : always)
        if (freq[s] == 0) freq[s] = 1;
      const std::vector<std::uint8_t> l = huffman_lengths(freq, kMaxCodeLength);
      lengths.insert(lengths.end(), l.begin(), l.end());
    };
    if (audio_mode) {
      for (std::uint32_t c = 0; c < channels; ++c) build(kMd0 + c, kAudioTableSize, {0, kAudioTableChangeSymbol});
    } else {
      build(kLd, kLiteralTableSize, {0, kTableChangeSymbol});
      build(kDd, kDistanceTableSize, {});
      build(kRd, kRepeatTableSize, {});
    }
    return lengths;
  }

  // Bits of items[from, to) with the given writer's tables; max when a symbol has no code.
  static std::size_t coded_bits(const StreamWriter& w, const std::vector<Item>& items, std::size_t from, std::size_t to) {
    std::size_t bits = 0;
    for (std::size_t i = from; i < to; ++i) {
      const Code& c = w.code(items[i].table);
      if (!c.has(items[i].symbol)) return std::numeric_limits<std::size_t>::max();
      bits += c.lengths[items[i].symbol] + items[i].extra_bits;
    }
    return bits;
  }

  void write_change_symbol(BitWriter& out, std::uint32_t channel) {
    if (stream.audio())
      stream.write_symbol(out, kMd0 + channel, kAudioTableChangeSymbol);
    else
      stream.write_symbol(out, kLd, kTableChangeSymbol);
  }

  // Cuts the Items into blocks and writes a table set before each block, unless the first block of
  // a solid entry can keep the previous tables. It then writes every symbol with its extra bits.
  // channel tracks the audio channel symbol by symbol, so each change symbol goes into that
  // channel's table.
  std::vector<std::uint8_t> emit(const std::vector<Item>& items, bool audio_mode, std::uint32_t channels,
                                 std::uint32_t channel_at_start, std::size_t size, bool solid) {
    BitWriter out;
    if (solid && size == 0) return out.finish();  // nothing is read for it
    // Blocks end before a main-table symbol once they hold enough symbols.
    std::vector<std::size_t> cuts{0};
    std::size_t main_symbols = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool main = items[i].table == kLd || items[i].table >= kMd0;
      // A block ends before a main symbol once it holds block_symbols of them, so distance and
      // repeat symbols stay with their main symbol. With 0x8000, the 32769th main symbol opens the
      // second block.
      if (main && main_symbols == opt.block_symbols) {
        cuts.push_back(i);
        main_symbols = 0;
      }
      if (main) ++main_symbols;
    }
    cuts.push_back(items.size());

    std::uint32_t channel = channel_at_start;
    for (std::size_t b = 0; b + 1 < cuts.size(); ++b) {
      const std::size_t from = cuts[b], to = cuts[b + 1];
      const std::vector<std::uint8_t> lengths = block_lengths(items, from, to, audio_mode, channels);
      bool write_table = true;
      if (b == 0 && solid && stream.has_tables() && stream.audio() == audio_mode &&
          (!audio_mode || stream.channels() == channels)) {
        // Carry on with the tables of the previous entry when that is cheaper.
        const std::size_t old_bits = coded_bits(stream, items, from, to);
        StreamWriter trial = stream;
        BitWriter scratch;
        trial.write_table_set(scratch, audio_mode, channels, lengths.data());
        // The new tables cost their own bits plus 16 plus the Items coded with them; equal costs
        // keep the old tables.
        const std::size_t new_bits = scratch.bit_count() + 16 + coded_bits(trial, items, from, to);
        write_table = old_bits > new_bits;
      }
      if (write_table) {
        // A change symbol comes before new tables only when the stream already has tables and this
        // is a later block or a solid entry.
        if (stream.has_tables() && (b > 0 || solid)) write_change_symbol(out, channel);
        stream.write_table_set(out, audio_mode, channels, lengths.data());
        if (audio_mode && channel >= channels) channel = 0;
      }
      for (std::size_t i = from; i < to; ++i) {
        const Item& it = items[i];
        stream.write_symbol(out, it.table, it.symbol);
        out.put(it.extra, it.extra_bits);
        if (it.table >= kMd0 && ++channel == channels) channel = 0;
      }
    }
    // The decoder may read one symbol past the entry's end (a table change
    // there would belong to the next entry): give it a plain one.
    if (stream.audio())
      stream.write_symbol(out, kMd0 + channel, 0);
    else
      stream.write_symbol(out, kLd, 0);
    return out.finish();
  }

  // Appends the entry to history before parsing, since matches may reach back into earlier entries
  // of the solid run. The LZ parse runs on a copy of lz, which is kept only if LZ is chosen. Auto
  // mode scales a sampled audio estimate to the whole entry (times 4 for 1 MiB with a 256 KiB
  // sample). Audio is tried only when that estimate is under 97% of the LZ estimate, and it is
  // then confirmed on the whole entry.
  std::vector<std::uint8_t> compress(const std::uint8_t* data, std::size_t size, bool solid) {
    if (!solid) reset();
    const std::size_t start = history.size();
    history.insert(history.end(), data, data + size);
    prev.resize(history.size(), -1);
    // The entry's first table read in audio mode may move the channel back to 0;
    // the change symbol before it still uses the channel the decoder stands on.
    const std::uint32_t channel_at_start = audio.cur_channel;

    LzState lz_trial = lz;
    std::vector<Item> items;
    if (opt.mode != CompressMode::kAudio) items = parse(start, history.size(), lz_trial);
    else insert_upto(history.size());

    bool use_audio = opt.mode == CompressMode::kAudio;
    std::uint32_t channels = opt.audio_channels;
    if (opt.mode == CompressMode::kAuto && size >= kAudioMinSize) {
      const std::size_t sample = std::min(size, kAudioSample);
      double best = std::numeric_limits<double>::max();
      for (std::uint32_t c = 1; c <= kMaxAudioChannels; ++c) {
        if (opt.audio_channels != 0 && c != opt.audio_channels) continue;
        const double cost = audio_cost(audio, c, data, sample) * double(size) / double(sample);
        if (cost < best) {
          best = cost;
          channels = c;
        }
      }
      const double lz_bits = lz_cost(items);
      if (best < 0.97 * lz_bits) use_audio = audio_cost(audio, channels, data, size) < lz_bits;
    }
    if (use_audio) {
      // Audio mode with no channel count given picks the cheapest count on the sample.
      if (channels == 0) {
        double best = std::numeric_limits<double>::max();
        for (std::uint32_t c = 1; c <= kMaxAudioChannels; ++c) {
          const double cost = audio_cost(audio, c, data, std::min(size, kAudioSample));
          if (cost < best) {
            best = cost;
            channels = c;
          }
        }
      }
      items.clear();
      audio_symbols(audio, channels, data, size, &items, nullptr);
    } else {
      // Only now does the trial distance ring become the state, matching the Items emit is about
      // to write.
      lz = lz_trial;
      channels = 1;
    }
    last_audio = use_audio;
    return emit(items, use_audio, channels, channel_at_start, size, solid);
  }
};

Compressor::Compressor(const CompressOptions& options) : impl_(std::make_unique<Impl>(options)) {}
Compressor::~Compressor() = default;

std::vector<std::uint8_t> Compressor::compress(const std::uint8_t* data, std::size_t size, bool solid) {
  return impl_->compress(data, size, solid);
}

// Takes effect from the next compress call; history and stream state are kept.
void Compressor::set_mode(CompressMode mode, std::uint32_t audio_channels) {
  impl_->opt.mode = mode;
  impl_->opt.audio_channels = audio_channels;
}

bool Compressor::last_entry_audio() const { return impl_->last_audio; }

}  // namespace mossvale::rar20
