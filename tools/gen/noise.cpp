/*
 * Produces tileable 2D value noise: a hashed random value at each integer lattice point, blended
 * with a smoothstep between the four surrounding points. Fractal noise sums octaves with halving
 * amplitude and doubling frequency.
 */
#include "tools/gen/noise.h"

#include <cmath>

namespace mossvale::gen {

namespace {

float lattice(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Keeps the low 16 bits, scaled into [0, 1].
  return float(h & 0xFFFF) / 65535.0f;
}

float smooth(float t) { return t * t * (3 - 2 * t); }

}  // namespace

float value_noise(float x, float y, uint32_t seed, int period, int period_y) {
  float fx = std::floor(x), fy = std::floor(y);
  int x0 = int(fx), y0 = int(fy), x1 = x0 + 1, y1 = y0 + 1;
  if (period > 0) {
    int py = period_y > 0 ? period_y : period;
    // Wraps negatives too: wrap(-1, 8) = ((-1 % 8) + 8) % 8 = 7.
    auto wrap = [](int v, int p) { return ((v % p) + p) % p; };
    x0 = wrap(x0, period);
    x1 = wrap(x1, period);
    y0 = wrap(y0, py);
    y1 = wrap(y1, py);
  }
  float tx = smooth(x - fx), ty = smooth(y - fy);
  float a = lattice(x0, y0, seed), b = lattice(x1, y0, seed);
  float c = lattice(x0, y1, seed), d = lattice(x1, y1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

float fractal_noise(float x, float y, int octaves, uint32_t seed, int period, int period_y) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave gets its own seed, offset by 101.
    sum += value_noise(x, y, seed + uint32_t(o) * 101u, period, period_y) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    // Doubling the period along with the coordinates keeps every octave tiling at the same size.
    if (period > 0) period *= 2;
    if (period_y > 0) period_y *= 2;
  }
  // Divides by the sum of amplitudes, e.g. 1 + 0.5 + 0.25 = 1.75 for three octaves, to stay in [0,
  // 1].
  return sum / norm;
}

}  // namespace mossvale::gen
