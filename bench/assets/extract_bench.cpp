// Extraction throughput (MB/s of unpacked output) and compressor throughput
// (MB/s of input) on a few megabytes of mixed data, and the cost per entry of
// the embedded media archive, which the program unpacks at start-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assets/archive.h"
#include "assets/media_archives.h"
#include "assets/rar_headers.h"
#include "resources/resources.h"
#include "tools/rar/rar_writer.h"

namespace {

using namespace mossvale;
using Bytes = std::vector<std::uint8_t>;

// About 4 MB: model-like text, picture-like noise, sound-like samples, runs.
std::vector<rar::InputEntry> mixed_entries() {
  // A fixed seed gives every run and every method the same bytes, so ratios and timings compare.
  std::mt19937 rng(1);
  std::vector<rar::InputEntry> e(4);
  e[0].name = "model.x";
  // Lines are appended until the text reaches 1.5 MB, so it overshoots by at most one line.
  while (e[0].data.size() < 1500000) {
    const std::string line = "  " + std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100) + "; " +
                             std::to_string(rng() % 50) + ".0;,\n";
    e[0].data.insert(e[0].data.end(), line.begin(), line.end());
  }
  e[1].name = "picture.jpg";
  // Every seventh byte takes any of 256 values and the others only 16, so the bytes are neither
  // fully random nor constant.
  for (int i = 0; i < 1000000; ++i) e[1].data.push_back(std::uint8_t(rng() % (i % 7 == 0 ? 256 : 16)));
  e[2].name = "sound.raw";
  // A sine of amplitude 100 around 128 with a period of about 314 samples (2π / 0.02), plus 0..3
  // of noise, stays within 28..231 and so fits a byte.
  for (int i = 0; i < 1000000; ++i) e[2].data.push_back(std::uint8_t(128 + 100 * std::sin(i * 0.02) + rng() % 4));
  e[3].name = "runs.dds";
  // Runs of 5000 equal bytes; the value i / 5000 * 17 wraps in the cast, so run 15 gives 255 and
  // run 16 gives 272 mod 256 = 16.
  for (int i = 0; i < 500000; ++i) e[3].data.push_back(std::uint8_t((i / 5000) * 17));
  return e;
}

std::size_t total_size(const std::vector<rar::InputEntry>& entries) {
  std::size_t n = 0;
  for (const auto& e : entries) n += e.data.size();
  return n;
}

void extract_all(benchmark::State& state, const Bytes& archive, const std::vector<rar::InputEntry>& entries,
                 const char* password) {
  for (auto _ : state) {
    for (const auto& e : entries) {
      // A fresh view at position 0 for each entry, so every lookup walks the archive from its
      // start.
      MemoryFile f{archive.data(), std::uint32_t(archive.size()), 0};
      std::uint8_t* data = nullptr;
      std::uint32_t size = 0;
      if (!extract_archive_entry(data, size, e.name.c_str(), f, password)) state.SkipWithError("extraction failed");
      std::unique_ptr<std::uint8_t[]> owned(data);
      benchmark::DoNotOptimize(data);
    }
  }
  // Throughput counts unpacked bytes, since every iteration extracts each entry once.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(total_size(entries)));
}

// Arg 0: method 1..5; arg 1: encrypted.
void BM_ExtractMixed(benchmark::State& state) {
  // Static, so the 4 MB of input is generated once and shared by every argument pair.
  static const auto entries = mixed_entries();
  rar::WriteOptions o;
  o.method = int(state.range(0));
  if (state.range(1)) o.password = "QF";
  // The archive is written before the timed loop, so only extraction is measured.
  const Bytes archive = rar::write_archive(entries, o);
  state.counters["ratio"] = double(archive.size()) / double(total_size(entries));
  extract_all(state, archive, entries, state.range(1) ? "QF" : nullptr);
}
BENCHMARK(BM_ExtractMixed)->Args({1, 1})->Args({3, 0})->Args({5, 0})->Unit(benchmark::kMillisecond);

void BM_ExtractStored(benchmark::State& state) {
  static const auto entries = mixed_entries();
  rar::WriteOptions o;
  o.method = 0;
  extract_all(state, rar::write_archive(entries, o), entries, nullptr);
}
BENCHMARK(BM_ExtractStored)->Unit(benchmark::kMillisecond);

void BM_Compress(benchmark::State& state) {
  static const auto entries = mixed_entries();
  rar::WriteOptions o;
  o.method = int(state.range(0));
  std::size_t packed = 0;
  // Each iteration writes the whole archive; only the last size is kept for the ratio.
  for (auto _ : state) packed = rar::write_archive(entries, o).size();
  state.counters["ratio"] = double(packed) / double(total_size(entries));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(total_size(entries)));
}
BENCHMARK(BM_Compress)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// Every entry of the embedded media archive, one request each, as at start-up.
void BM_ExtractMediaArchive452(benchmark::State& state) {
  ensure_resources_linked();
  MemoryFile f = load_media_resource(kMediaArchiveId);
  if (f.data == nullptr) {
    state.SkipWithError("no media archive in this build");
    return;
  }
  std::vector<std::string> names;
  rar::MainHeader main;
  rar::read_main_header(f, main);
  // read_main_header stops after the 13 fixed bytes; any further bytes the header claims are
  // skipped here before the block walk.
  f.position += main.head_size - rar::kMainHeaderSize;
  rar::FileHeader h;
  while (rar::next_file_header(f, h) == rar::BlockWalk::kFileHeader) {
    names.push_back(h.name);
    // The walk leaves the position at the end of the name, so it is moved to the next block to
    // step over this entry's data.
    f.position = std::uint32_t(h.next_block);
  }
  for (auto _ : state) {
    for (const std::string& name : names) {
      // An empty result counts as a failure.
      if (extract_media_entry(name).empty()) state.SkipWithError("extraction failed");
    }
  }
  // Seconds per entry.
  state.counters["per_entry"] = benchmark::Counter(double(state.iterations()) * double(names.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExtractMediaArchive452)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
