#pragma once
// SDL's file-writing audio driver as a test microphone: whatever the program
// plays goes into a file of raw 16-bit stereo samples at 44100 Hz, written as
// fast as the mixer can fill it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mossvale::test {

struct DiskAudio {
  explicit DiskAudio(const std::filesystem::path& file) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  ~DiskAudio() {
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
  }
};

// The samples of a capture (left and right interleaved).
inline std::vector<std::int16_t> read_samples(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// Index of the first frame's left sample that is not silent (the device runs
// a little before the music starts); the size when all is silent.
inline std::size_t first_sound(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] != 0) return i & ~std::size_t{1};
  }
  return samples.size();
}

// Root mean square of samples [first, first + count), 0 ... 32768.
inline double rms(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count) {
  if (first >= samples.size()) return 0.0;
  const std::size_t end = std::min(samples.size(), first + count);
  double sum = 0.0;
  for (std::size_t i = first; i < end; ++i) sum += double(samples[i]) * samples[i];
  return end > first ? std::sqrt(sum / double(end - first)) : 0.0;
}

}  // namespace mossvale::test
