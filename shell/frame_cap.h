#pragma once
// An upper bound on the frame rate, on the platform's wrapping millisecond
// clock: frame k of a run may start at floor(k * 1000 / rate) ms after the
// run's first frame, so frames come evenly spaced at exactly the rate; a frame
// late by more than one interval starts a new run instead of a burst of frames
// that would catch up.
#include <cstdint>

namespace mossvale {

class FrameCap {
 public:
  // 0 (or less): no cap.
  explicit FrameCap(int frames_per_second = 0);

  // Milliseconds to wait before the next frame may start; 0 when it may start now.
  std::uint32_t wait(std::uint32_t now) const;
  // A frame starts at `now`.
  void frame_started(std::uint32_t now);

 private:
  std::uint32_t due() const;

  std::uint32_t rate_ = 0;  // frames per second; 0: no cap
  bool started_ = false;
  std::uint32_t run_start_ = 0;  // millisecond the run's first frame started
  std::uint64_t frames_ = 0;     // frames started in this run
};

}  // namespace mossvale
