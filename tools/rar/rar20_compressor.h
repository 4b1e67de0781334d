#pragma once
// RAR 2.0 compressor: LZ77 over the 1 MiB window with Huffman-coded symbols
// (literals, new matches, the repeat of the last match, the four last
// distances, short distances, table changes) and the multimedia (audio) mode
// where its predictor codes the data in fewer bits. A solid run of entries
// carries the window, distances, tables and predictor from entry to entry,
// exactly as the decoder does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mossvale::rar20 {

enum class CompressMode {
  kAuto,   // LZ, or audio where it pays
  kLz,     // LZ only
  kAudio,  // audio only (channel count chosen, or forced by audio_channels)
};

struct CompressOptions {
  int level = 3;                        // 1 (fast) .. 5 (best)
  CompressMode mode = CompressMode::kAuto;
  std::uint32_t audio_channels = 0;     // 0: choose; 1..4: use this many
  std::size_t block_symbols = 0x8000;   // a new table set after this many symbols
};

class Compressor {
 public:
  explicit Compressor(const CompressOptions& options = {});
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // Packed data of one entry. `solid` continues the state of the previous
  // entry (its flag 0x0010); otherwise the state starts afresh.
  std::vector<std::uint8_t> compress(const std::uint8_t* data, std::size_t size, bool solid);

  // Changes the mode for the entries that follow (the state carries on).
  void set_mode(CompressMode mode, std::uint32_t audio_channels = 0);

  // Whether the last entry was coded in audio mode (for tests and listings).
  bool last_entry_audio() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mossvale::rar20
