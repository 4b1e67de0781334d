#pragma once
// Deterministic pseudo-random numbers and value noise for the picture makers.
#include <cstdint>

namespace mossvale::gen {

// Small fixed-seed generator (xorshift-based); the same sequence on every run.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return uint32_t(state_ >> 16);
  }
  // Uniform in [0, 1).
  float uniform() { return float(next() & 0xFFFFFF) / float(0x1000000); }
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

 private:
  uint64_t state_;
};

// Value noise on an integer lattice, smoothly interpolated; result in [0, 1].
// period > 0 makes it tile every period units along x, and along y every
// period_y units (the same as along x when period_y is 0).
float value_noise(float x, float y, uint32_t seed, int period = 0, int period_y = 0);
// Sum of octaves of value noise, normalised to [0, 1].
float fractal_noise(float x, float y, int octaves, uint32_t seed, int period = 0, int period_y = 0);

}  // namespace mossvale::gen
