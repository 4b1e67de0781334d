/*
 * frame_started counts frames within a run, and wait compares now with the next frame's due time.
 * Both subtract on the wrapping clock and read the difference as signed.
 */
#include "shell/frame_cap.h"

namespace mossvale {

FrameCap::FrameCap(int frames_per_second)
    : rate_(frames_per_second > 0 ? static_cast<std::uint32_t>(frames_per_second) : 0u) {}

std::uint32_t FrameCap::due() const {
  return run_start_ + static_cast<std::uint32_t>(frames_ * 1000u / rate_);
}

std::uint32_t FrameCap::wait(std::uint32_t now) const {
  if (rate_ == 0 || !started_) return 0;
  const std::int32_t left = static_cast<std::int32_t>(due() - now);
  return left > 0 ? static_cast<std::uint32_t>(left) : 0u;
}

void FrameCap::frame_started(std::uint32_t now) {
  if (rate_ == 0) return;
  const std::int64_t late_ms = started_ ? static_cast<std::int32_t>(now - due()) : 0;
  // At 60 fps, a frame 17 ms late gives 17 * 60 = 1020 > 1000, which starts a new run.
  if (!started_ || late_ms * rate_ > 1000) {
    run_start_ = now;
    frames_ = 0;
    started_ = true;
  }
  ++frames_;
}

}  // namespace mossvale
