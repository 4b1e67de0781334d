#pragma once
// Test hooks that lose the device on purpose, so that the recovery can be
// watched in a running saver (the device layer simulates the loss):
//   MOSSVALE_FORCE_DEVICE_LOSS=N        once, at the N-th device-state poll;
//   MOSSVALE_FORCE_DEVICE_LOSS_EVERY=S  every S seconds (S may have a
//                                       fraction), the first S seconds after
//                                       the first poll.
// Values that are not positive numbers leave the hook off.
#include <cstdint>

namespace mossvale {

class ForcedDeviceLoss {
 public:
  ForcedDeviceLoss() = default;
  // at_poll: 0 for never; every_ms: 0 for never.
  ForcedDeviceLoss(long at_poll, std::uint32_t every_ms) : at_poll_(at_poll), every_ms_(every_ms) {}
  static ForcedDeviceLoss from_environment();

  // One device-state poll at the millisecond clock `now_ms`: true when the
  // device is to be lost now.
  bool poll(std::uint32_t now_ms);
  // Losses forced so far.
  long losses() const { return losses_; }

 private:
  long at_poll_ = 0;
  std::uint32_t every_ms_ = 0;
  long polls_ = 0;
  std::uint32_t last_ms_ = 0;  // the first poll, then the latest forced loss
  long losses_ = 0;
};

}  // namespace mossvale
