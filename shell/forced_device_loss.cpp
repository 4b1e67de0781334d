#include "shell/forced_device_loss.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace mossvale {
namespace {

// A positive number from the variable `name`, else 0 (unset, empty, not a
// number, trailing text, zero or negative).
double positive_number(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0.0;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value <= 0.0) return 0.0;
  return value;
}

}  // namespace

ForcedDeviceLoss ForcedDeviceLoss::from_environment() {
  // Bounds keep the conversions defined: a poll count up to a billion, a
  // period from 1 ms up to about 24 days (half the millisecond clock's range).
  const double at = std::min(positive_number("MOSSVALE_FORCE_DEVICE_LOSS"), 1e9);
  const double every_ms = std::min(positive_number("MOSSVALE_FORCE_DEVICE_LOSS_EVERY") * 1000.0, 2e9);
  return ForcedDeviceLoss(static_cast<long>(at), every_ms > 0.0 ? std::max<std::uint32_t>(1, static_cast<std::uint32_t>(every_ms)) : 0);
}

bool ForcedDeviceLoss::poll(std::uint32_t now_ms) {
  ++polls_;
  bool due = at_poll_ > 0 && polls_ == at_poll_;
  if (every_ms_ > 0) {
    if (polls_ == 1) {
      last_ms_ = now_ms;
    } else if (now_ms - last_ms_ >= every_ms_) {  // unsigned: right across the clock's wrap
      last_ms_ = now_ms;
      due = true;
    }
  }
  if (due) ++losses_;
  return due;
}

}  // namespace mossvale
