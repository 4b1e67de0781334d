#pragma once
// The system clocks: a millisecond clock and a high-resolution counter, both
// monotonic, and the process's processor time.
#include <cstdint>

namespace mossvale {

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t system_milliseconds();
// Ticks per second of system_counter (always available on Linux).
bool system_counter_frequency(std::int64_t& ticks_per_second);
std::int64_t system_counter();
// Processor time of the whole process so far (every thread, the OpenGL
// driver's own drawing threads included), in seconds; 0 when unknown.
double process_processor_seconds();

}  // namespace mossvale
