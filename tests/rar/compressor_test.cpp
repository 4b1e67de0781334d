// The compressor: it pays on compressible data, chooses the audio mode where
// that codes in fewer bits, and keeps encoder and decoder state in step over
// table changes, mode switches and solid runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/rar_headers.h"
#include "tests/assets/archive_fixtures.h"
#include "tests/rar/sample_data.h"
#include "tools/rar/rar20_compressor.h"

namespace mossvale::test {
namespace {

using rar20::CompressMode;
using rar20::CompressOptions;
using rar20::Compressor;

std::size_t packed_size(const Bytes& data, CompressMode mode, bool* audio = nullptr) {
  CompressOptions o;
  o.mode = mode;
  Compressor c(o);
  const std::size_t n = c.compress(data.data(), data.size(), false).size();
  if (audio) *audio = c.last_entry_audio();
  return n;
}

TEST(Compressor, PacksEachKindOfDataAsItShould) {
  struct Case {
    const char* what;
    Bytes data;
    double max_ratio;
    bool audio;
  } cases[] = {
      {"text", text_data(200000), 0.35, false},
      {"runs", Bytes(500000, 7), 0.01, false},
      {"random", random_bytes(200000, 2), 1.01, false},
      {"16-bit stereo samples", audio16_data(400000, 2), 0.75, true},
      {"8-bit mono samples", audio8_data(200000), 0.6, true},
  };
  for (const Case& c : cases) {
    bool audio = false;
    const std::size_t n = packed_size(c.data, CompressMode::kAuto, &audio);
    EXPECT_LE(double(n), c.max_ratio * double(c.data.size()) + 64) << c.what;
    EXPECT_EQ(audio, c.audio) << c.what;
    if (c.audio) {
      EXPECT_LT(n, packed_size(c.data, CompressMode::kLz)) << c.what << ": audio mode should pay";
    }
  }
}

// A solid run with tiny blocks: many table changes, delta-coded table sets,
// switches between LZ and audio mode and between channel counts, each entry
// starting with the state the one before left.
TEST(Compressor, SolidRunWithManyTableChangesAndModeSwitches) {
  CompressOptions o;
  o.block_symbols = 50;
  Compressor c(o);
  struct Part {
    Bytes data;
    CompressMode mode;
    std::uint32_t channels;
  };
  const Bytes text = text_data(30000);
  const std::vector<Part> parts = {
      {text, CompressMode::kLz, 0},
      {audio16_data(20000, 2), CompressMode::kAudio, 4},
      {audio8_data(9000), CompressMode::kAudio, 1},
      {Bytes(text.begin() + 100, text.begin() + 9000), CompressMode::kLz, 0},
      {audio8_data(5000), CompressMode::kAudio, 3},
      {{}, CompressMode::kAudio, 2},
      {audio16_data(7000, 1), CompressMode::kAudio, 2},
      {text_data(3000), CompressMode::kAuto, 0},
      {Bytes(1, 'x'), CompressMode::kLz, 0},
  };
  std::vector<rar::RawFileBlock> blocks;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    c.set_mode(parts[i].mode, parts[i].channels);
    rar::RawFileBlock b;
    b.name = "part" + std::to_string(i);
    b.method = 0x35;
    b.flags = std::uint16_t(rar::kLongBlock | (i > 0 ? rar::kFileSolid : 0));
    b.unp_size = std::uint32_t(parts[i].data.size());
    b.file_crc = crc32(parts[i].data.data(), parts[i].data.size());
    b.packed = c.compress(parts[i].data.data(), parts[i].data.size(), i > 0);
    blocks.push_back(b);
  }
  const Bytes archive = archive_of(blocks, rar::kMainSolid);
  for (std::size_t i = 0; i < parts.size(); ++i)
    EXPECT_EQ(extract(archive, "part" + std::to_string(i)), parts[i].data) << i;
}

TEST(Compressor, EveryLevelRoundTripsAndHigherLevelsDoNoWorse) {
  const Bytes data = mixed_data(600000);
  std::size_t level1 = 0, level5 = 0;
  for (int level = 1; level <= 5; ++level) {
    rar::WriteOptions o;
    o.method = level;
    const Bytes archive = rar::write_archive({{"m", data}}, o);
    EXPECT_EQ(extract(archive, "m"), data) << level;
    (level == 1 ? level1 : level5) = archive.size();
  }
  EXPECT_LE(level5, level1);
}

}  // namespace
}  // namespace mossvale::test
