#include "device/math/random.h"

namespace mossvale {

namespace {
std::uint32_t g_state = 1;
}

void seed_random(std::uint32_t seed) { g_state = seed; }

int random_next() {
  g_state = g_state * 214013u + 2531011u;  // wraps modulo 2^32
  return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

int random_int(int low, int high) {
  const int r = random_next();
  // Work in 64 bits so that wide ranges cannot overflow; an empty range
  // (high < low) would divide by zero or by a negative count, so it gives low.
  const long long range = static_cast<long long>(high) - low + 1;
  if (range <= 0) return low;
  return static_cast<int>(low + r % range);
}

}  // namespace mossvale
