#include "shell/startup_times.h"

namespace mossvale {
namespace {

// Set while the program's static data is initialised, before main() runs.
const StartupTimes::Clock::time_point kLaunched = StartupTimes::Clock::now();

double ms_between(StartupTimes::Clock::time_point a, StartupTimes::Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

StartupTimes::Clock::time_point StartupTimes::launched() { return kLaunched; }

void StartupTimes::enable(std::FILE* out) {
  out_ = out;
  reported_ = false;
  stages_.clear();
  last_ = kLaunched;
}

void StartupTimes::mark(const char* stage) {
  if (out_ == nullptr || reported_) return;
  const Clock::time_point now = Clock::now();
  stages_.emplace_back(stage, ms_between(last_, now));
  last_ = now;
}

void StartupTimes::first_frame_shown() {
  if (out_ == nullptr || reported_) return;
  mark("first frame");
  reported_ = true;
  std::fprintf(out_, "%-36s %9s %14s\n", "start-up stage", "ms", "since launch");
  double total = 0.0;
  for (const auto& [name, ms] : stages_) {
    total += ms;
    std::fprintf(out_, "%-36s %9.1f %14.1f\n", name.c_str(), ms, total);
  }
  std::fprintf(out_, "time to first frame: %.1f ms\n", total);
  std::fflush(out_);
}

}  // namespace mossvale
