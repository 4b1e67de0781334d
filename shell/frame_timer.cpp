/*
 * Adapts the Platform's clock functions to TimerClock and holds FrameTimer's query logic. The
 * first query decides once whether the performance counter can be used. Every query after that
 * works either in counter ticks or in seconds from the millisecond clock. While a stop is
 * recorded, every query except Start and AbsoluteTime reads the stopped time instead of the clock.
 */
#include "shell/frame_timer.h"

#include "platform/platform.h"

namespace mossvale {

bool PlatformTimerClock::counter_frequency(std::int64_t& ticks_per_second) {
  return platform_.performance_frequency(ticks_per_second);
}
std::int64_t PlatformTimerClock::counter() { return platform_.performance_counter(); }
std::uint32_t PlatformTimerClock::milliseconds() { return platform_.milliseconds(); }

double FrameTimer::query(TimerQuery query) {
  if (!initialised_) {
    initialised_ = true;
    std::int64_t frequency = 0;
    // A failed or zero frequency would make the divisions below meaningless, so the timer falls
    // back to the millisecond clock.
    use_counter_ = clock_.counter_frequency(frequency) && frequency > 0;
    frequency_ = use_counter_ ? frequency : 0;
  }
  const bool frozen = query != TimerQuery::Start && query != TimerQuery::AbsoluteTime;

  if (use_counter_) {
    const std::int64_t now = (stop_ticks_ != 0 && frozen) ? stop_ticks_ : clock_.counter();
    const double frequency = static_cast<double>(frequency_);
    switch (query) {
      case TimerQuery::Reset:
        base_ticks_ = now;
        last_ticks_ = now;
        return 0.0;
      case TimerQuery::Start:
        base_ticks_ += now - stop_ticks_;
        stop_ticks_ = 0;
        last_ticks_ = now;
        return 0.0;
      case TimerQuery::Stop:
        stop_ticks_ = now;
        last_ticks_ = now;
        return 0.0;
      case TimerQuery::Advance:
        // Moves the stopped time on by a tenth of a second, which is frequency / 10 ticks.
        stop_ticks_ += frequency_ / 10;
        return 0.0;
      case TimerQuery::AbsoluteTime:
        return static_cast<double>(now) / frequency;
      case TimerQuery::AppTime:
        return static_cast<double>(now - base_ticks_) / frequency;
      case TimerQuery::ElapsedTime: {
        // Measured from the last Reset, Start, Stop or ElapsedTime. For example, 1,500,000 ticks
        // at 10,000,000 per second gives 0.15 s.
        const double elapsed = static_cast<double>(now - last_ticks_) / frequency;
        last_ticks_ = now;
        return elapsed;
      }
    }
    return -1.0;
  }

  const double now = (stop_seconds_ != 0.0 && frozen) ? stop_seconds_ : clock_.milliseconds() * 0.001;
  switch (query) {
    case TimerQuery::Reset:
      base_seconds_ = now;
      last_seconds_ = now;
      return 0.0;
    case TimerQuery::Start:
      base_seconds_ += now - stop_seconds_;
      stop_seconds_ = 0.0;
      last_seconds_ = now;
      return 0.0;
    case TimerQuery::Stop:
      stop_seconds_ = now;
      return 0.0;
    case TimerQuery::Advance:
      stop_seconds_ += 0.1;
      return 0.0;
    case TimerQuery::AbsoluteTime:
      return now;
    case TimerQuery::AppTime:
      return now - base_seconds_;
    case TimerQuery::ElapsedTime: {
      const double elapsed = now - last_seconds_;
      last_seconds_ = now;
      return elapsed;
    }
  }
  return -1.0;
}

}  // namespace mossvale
