#pragma once
// The program's one pseudo-random generator: the classic linear-congruential
// sequence of the C runtime (state = state * 214013 + 2531011 modulo 2^32,
// value = (state >> 16) & 0x7FFF, so values run 0 ... 32767). The app seeds it
// once from the calendar time; tests seed it explicitly. Not thread-safe (the
// simulation runs on one thread).
//
//   seed_random(seed)       sets the state to seed (the initial state is 1)
//   random_next()           the next value, 0 ... 32767
//   random_int(low, high)   low + (r mod (high - low + 1)) with r = random_next()
//                           and the signed remainder; both ends inclusive.
//                           When high < low there is no range: the result is
//                           low (a value is still drawn).
#include <cstdint>

namespace mossvale {

inline constexpr int kRandomMax = 32767;

void seed_random(std::uint32_t seed);
int random_next();
int random_int(int low, int high);

}  // namespace mossvale
