/*
 * Every clock here reads clock_gettime: the counter is CLOCK_MONOTONIC in nanoseconds, so its
 * frequency is a fixed 10^9, and the millisecond clock is that count divided down and truncated to
 * 32 bits.
 */
#include "platform/clock.h"

#include <ctime>

namespace mossvale {
namespace {

std::int64_t monotonic_nanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

std::uint32_t system_milliseconds() {
  return static_cast<std::uint32_t>(monotonic_nanoseconds() / 1'000'000);
}

bool system_counter_frequency(std::int64_t& ticks_per_second) {
  ticks_per_second = 1'000'000'000;
  return true;
}

std::int64_t system_counter() { return monotonic_nanoseconds(); }

double process_processor_seconds() {
  timespec t{};
  // A failing call reports 0.0 rather than an error.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0.0;
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace mossvale
