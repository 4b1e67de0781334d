/*
 * FramePacer keeps a grid of frame moments in next_, one period_ apart. set_rate fixes the period
 * and drops the grid, next_moment hands out the next moment and moves the grid on, and wait sleeps
 * until that moment on the steady clock.
 */
#include "platform/frame_pacing.h"

#include <cmath>
#include <thread>

namespace mossvale {

void FramePacer::set_rate(double frames_per_second) {
  rate_ = std::isfinite(frames_per_second) && frames_per_second > 0.0 ? frames_per_second : kDefaultRefreshRate;
  // At 60 frames per second the period is about 16.67 ms; a rate so high that it rounds to zero
  // becomes one clock tick.
  period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate_));
  if (period_ <= Clock::duration::zero()) period_ = Clock::duration(1);
  started_ = false;
}

FramePacer::Clock::time_point FramePacer::next_moment(Clock::time_point now) {
  // A frame at or past next_ + period_ has missed a whole slot, which counts as a stall.
  if (!started_ || now >= next_ + period_) {
    // The first frame, or one after a stall: a new grid from now.
    started_ = true;
    next_ = now + period_;
    return now;
  }
  // A late frame within one period is shown now while next_ still moves by exactly one period,
  // keeping the grid's phase.
  const Clock::time_point moment = next_ > now ? next_ : now;
  next_ += period_;
  return moment;
}

void FramePacer::wait() {
  const Clock::time_point now = Clock::now();
  const Clock::time_point moment = next_moment(now);
  if (moment > now) std::this_thread::sleep_until(moment);
}

}  // namespace mossvale
