/*
 * Measures how long each start-up stage takes, both wall time and processor time, and prints the
 * stages once as a table. enable() picks the output and resets the state. Each mark() closes a
 * stage, measured from the previous mark, or from launch for the first one. first_frame_shown()
 * closes the last stage, sets reported_ so later marks and reports do nothing, and writes the
 * table with a running total.
 */
#include "shell/startup_times.h"

#include "platform/clock.h"

namespace mossvale {
namespace {

// Set while the program's static data is initialised, before main() runs.
const StartupTimes::Clock::time_point kLaunched = StartupTimes::Clock::now();

// Wall milliseconds from a to b; negative when b comes first.
double ms_between(StartupTimes::Clock::time_point a, StartupTimes::Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

StartupTimes::Clock::time_point StartupTimes::launched() { return kLaunched; }

void StartupTimes::enable(std::FILE* out) {
  out_ = out;
  reported_ = false;
  stages_.clear();
  // The first stage is measured from launch, so it also counts everything before enable() was
  // called.
  last_ = kLaunched;
  // Each stage stores the difference to the previous reading, so the first stage's cpu ms is the
  // whole reading at its mark.
  last_cpu_ms_ = 0.0;
}

void StartupTimes::mark(const char* stage) {
  if (out_ == nullptr || reported_) return;
  const Clock::time_point now = Clock::now();
  const double cpu = 1000.0 * process_processor_seconds();
  stages_.push_back({stage, ms_between(last_, now), cpu - last_cpu_ms_});
  last_ = now;
  last_cpu_ms_ = cpu;
}

void StartupTimes::first_frame_shown() {
  if (out_ == nullptr || reported_) return;
  mark("first frame");
  // Set after the mark so that stage is still recorded, and before printing so that a second call
  // returns at once.
  reported_ = true;
  std::fprintf(out_, "%-30s %9s %13s %9s\n", "start-up stage", "ms", "since launch", "cpu ms");
  double total = 0.0;
  for (const Stage& s : stages_) {
    // The wall times are summed, and the first stage starts at launch, so the sum is the time
    // since launch: stages of 41.2 and 10.8 ms print 41.2 and then 52.0.
    total += s.ms;
    std::fprintf(out_, "%-30s %9.1f %13.1f %9.1f\n", s.name.c_str(), s.ms, total, s.cpu_ms);
  }
  // The cpu differences start from 0, so last_cpu_ms_ equals the sum of the cpu column.
  std::fprintf(out_, "time to first frame: %.1f ms (processor time %.1f ms)\n", total, last_cpu_ms_);
  std::fflush(out_);
}

}  // namespace mossvale
