#pragma once
// Where the time from launch to the first scene frame goes. Once enabled
// (the saver's --time-to-first-frame), every stage of the start-up marks its
// end; when the first frame has been shown the stages, their times and the
// total since launch are written out once:
//
//   start-up stage                   ms  since launch    cpu ms
//   settings, displays, windows    41.2          52.0      30.1
//   ...
//   first frame                    88.0        1043.1     120.4
//
// Launch is when the program's static data was set up, just before main().
// "cpu ms" is the processor time of the whole process (the software
// OpenGL's threads included) in the stage: on a busy machine the wall times
// grow with the load, the processor times do not.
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

  // The moment the program was launched.
  static Clock::time_point launched();

 private:
  std::FILE* out_ = nullptr;
  bool reported_ = false;
  struct Stage {
    std::string name;
    double ms = 0.0;
    double cpu_ms = 0.0;
  };
  Clock::time_point last_{};
  double last_cpu_ms_ = 0.0;
  std::vector<Stage> stages_;
};

}  // namespace mossvale
