#pragma once
// Showing frames no faster than a given rate: the presents of a full-screen
// device follow the display's refresh where the OpenGL driver does not wait
// for it, and a frame-rate cap holds a program to a rate of its own.
//
//   FramePacer pacer(display_refresh_rate_or_default(window));
//   ... draw ...
//   pacer.wait();   // sleeps until this frame's moment
//   swap();
//
// The moments are a steady grid one period apart. A frame that comes late
// is shown at once and the grid keeps its phase, so a frame slower than the
// period is never held back further; after a stall of more than a period the
// grid starts again from the late frame instead of letting a burst through.
#include <chrono>

namespace mossvale {

// The refresh rate a pacer uses where the display's own is not known.
constexpr double kDefaultRefreshRate = 60.0;

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Rates that are not positive and finite mean kDefaultRefreshRate.
  explicit FramePacer(double frames_per_second = kDefaultRefreshRate) { set_rate(frames_per_second); }

  void set_rate(double frames_per_second);
  double rate() const { return rate_; }

  // The moment the frame that is ready at `now` is to be shown (never
  // before `now`); moves the grid on by one frame.
  Clock::time_point next_moment(Clock::time_point now);
  // Sleeps until that moment.
  void wait();
  // Forgets the grid: the next frame is shown at once.
  void restart() { started_ = false; }

 private:
  double rate_ = kDefaultRefreshRate;
  Clock::duration period_{};
  Clock::time_point next_{};
  bool started_ = false;
};

}  // namespace mossvale
