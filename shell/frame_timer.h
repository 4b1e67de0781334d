#pragma once
// The frame timer: base, stop and last-elapsed times on the performance
// counter (or, where there is none, on the millisecond clock), queried by kind.
// The saver's timer reads the Platform's clock functions (PlatformTimerClock),
// so a fake platform drives it in tests.
#include <cstdint>

namespace mossvale {

enum class TimerQuery : std::int32_t {
  Reset = 0,
  Start = 1,
  Stop = 2,
  Advance = 3,
  AbsoluteTime = 4,
  AppTime = 5,
  ElapsedTime = 6,
};

// Where the timer reads the time.
class TimerClock {
 public:
  virtual ~TimerClock() = default;
  virtual bool counter_frequency(std::int64_t& ticks_per_second) = 0;
  virtual std::int64_t counter() = 0;
  virtual std::uint32_t milliseconds() = 0;
};

class Platform;

// The clock functions of a Platform (performance_frequency,
// performance_counter, milliseconds).
class PlatformTimerClock final : public TimerClock {
 public:
  explicit PlatformTimerClock(Platform& platform) : platform_(platform) {}
  bool counter_frequency(std::int64_t& ticks_per_second) override;
  std::int64_t counter() override;
  std::uint32_t milliseconds() override;

 private:
  Platform& platform_;
};

class FrameTimer {
 public:
  explicit FrameTimer(TimerClock& clock) : clock_(clock) {}

  // Reset, Start, Stop and Advance return 0; AbsoluteTime, AppTime and
  // ElapsedTime return seconds; any other value returns -1.
  double query(TimerQuery query);

 private:
  TimerClock& clock_;
  bool initialised_ = false;
  bool use_counter_ = false;
  std::int64_t frequency_ = 0;
  // Counter ticks when use_counter_, else unused.
  std::int64_t base_ticks_ = 0, stop_ticks_ = 0, last_ticks_ = 0;
  // Seconds on the millisecond clock when !use_counter_.
  double base_seconds_ = 0, stop_seconds_ = 0, last_seconds_ = 0;
};

}  // namespace mossvale
