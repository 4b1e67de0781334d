/*
 * Generates deterministic byte streams for tests, each generator seeding its own std::mt19937 with
 * a fixed constant so the same n always yields the same bytes. text_data joins words drawn from a
 * fixed list. audio16_data and audio8_data sample sine tones with a little noise. mixed_data
 * splices slices of text_data output, single-byte runs, copies of its own earlier output and
 * noise. Each generator returns exactly n bytes.
 */
#pragma once
// Deterministic sample data of the kinds media archives hold.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mossvale::test {

// Word text: highly compressible.
inline std::vector<std::uint8_t> text_data(std::size_t n) {
  static const char* words[] = {"spider", "web", "thread", "dew", "drop", "leaf", "branch", "light", "ray",
                                "forest", "moss", "vale", "the", "a", "on", "of", "and", "weaves", "slides"};
  std::mt19937 rng(3);
  std::string s;
  while (s.size() < n) {
    // The modulus 19 matches the number of words in the list.
    s += words[rng() % 19];
    // About one word in nine ends a sentence with ".\n".
    s += (rng() % 9 == 0) ? ".\n" : " ";
  }
  // The last word is cut so the result is exactly n bytes.
  s.resize(n);
  return {s.begin(), s.end()};
}

// 16-bit little-endian samples, interleaved channels: two tones with noise.
inline std::vector<std::uint8_t> audio16_data(std::size_t n, int channels) {
  std::mt19937 rng(5);
  std::vector<std::uint8_t> out;
  // i counts sample frames. Each frame writes two bytes per channel, and the loop stops once at
  // least n bytes exist.
  for (std::size_t i = 0; out.size() < n; ++i) {
    for (int c = 0; c < channels; ++c) {
      // Time in seconds at 22050 frames per second.
      const double t = double(i) / 22050.0;
      // Channel c gets a tone at 220 + 110c Hz plus a shared 1375 Hz tone and noise in [-32, 31].
      // At most 9000 + 3000 + 32 = 12032 in magnitude, this fits 16 bits. The low byte is written
      // first, and the masks keep the two's-complement bits of negative values.
      const int v = int(9000 * std::sin(2 * M_PI * (220 + 110 * c) * t) + 3000 * std::sin(2 * M_PI * 1375 * t)) +
                    int(rng() % 64) - 32;
      out.push_back(std::uint8_t(v & 0xFF));
      out.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
  }
  // Trimming to n can cut the last sample in half when n is not a whole number of frames.
  out.resize(n);
  return out;
}

// 8-bit unsigned mono samples.
inline std::vector<std::uint8_t> audio8_data(std::size_t n) {
  std::mt19937 rng(6);
  std::vector<std::uint8_t> out(n);
  // 128 - 70 - 30 = 28 and 128 + 70 + 30 + 4 = 232, so each sample fits a byte without wrapping.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = std::uint8_t(128 + 70 * std::sin(double(i) * 0.031) + 30 * std::sin(double(i) * 0.17) + int(rng() % 5));
  return out;
}

// Several megabytes of everything: text, runs, repeated random blocks, noise.
inline std::vector<std::uint8_t> mixed_data(std::size_t n) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> out;
  const auto text = text_data(50000);
  while (out.size() < n) {
    // Each round picks one of four kinds of piece with equal odds.
    switch (rng() % 4) {
      // A text slice from [0, 20000) to [20000, 50000). It always stays within the 50000 bytes of
      // text.
      case 0: out.insert(out.end(), text.begin() + rng() % 20000, text.begin() + 20000 + rng() % 30000); break;
      // A run of 1000 to 20999 copies of one random byte.
      case 1: out.insert(out.end(), 1000 + rng() % 20000, std::uint8_t(rng())); break;
      case 2: {
        const std::size_t len = 500 + rng() % 5000;
        // This copies only once the output is longer than len + 100, and otherwise adds nothing
        // this round. The start is drawn below size - len, so every copied index already exists.
        if (out.size() > len + 100) {
          const std::size_t from = rng() % (out.size() - len);
          for (std::size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
        }
        break;
      }
      default:
        // 3000 bytes of noise.
        for (int i = 0; i < 3000; ++i) out.push_back(std::uint8_t(rng()));
    }
  }
  // The last piece usually overshoots, so the output is cut back to n.
  out.resize(n);
  return out;
}

}  // namespace mossvale::test
