#pragma once
// Where the time from launch to the first scene frame goes. Once enabled
// (the saver's --time-to-first-frame), every stage of the start-up marks its
// end; when the first frame has been shown the stages, their times and the
// total since launch are written out once:
//
//   start-up stage                          ms   since launch
//   settings, displays, windows           41.2           52.0
//   ...
//   first frame                           88.0         1043.1
//
// Launch is when the program's static data was set up, just before main().
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/work_probe.h"

namespace mossvale {

class StartupTimes final : public WorkProbe {
 public:
  using Clock = std::chrono::steady_clock;

  void enable(std::FILE* out = stderr);
  bool enabled() const { return out_ != nullptr; }
  // Ends the stage named `stage` (nothing happens unless enabled and not yet
  // reported).
  void mark(const char* stage) override;
  // Marks "first frame" and writes the report; later calls do nothing.
  void first_frame_shown();
  const std::vector<std::pair<std::string, double>>& stages() const { return stages_; }

  // The moment the program was launched.
  static Clock::time_point launched();

 private:
  std::FILE* out_ = nullptr;
  bool reported_ = false;
  Clock::time_point last_{};
  std::vector<std::pair<std::string, double>> stages_;  // name, milliseconds
};

}  // namespace mossvale
