#pragma once
// A progress line for long runs: one line on standard error, redrawn in place
// with a carriage return, showing the percentage done and the elapsed and
// remaining time; cleared when the run ends. Nothing at all is written when
// standard error is not a terminal, so logs and pipes stay clean.
#include <functional>
#include <string>
#include <string_view>

namespace mossvale::tool {

// "0:07", "12:34", "1:02:03" (hours only when there are any); "--:--" for
// an unknown or absurd time.
std::string format_duration(double seconds);

// The text of the line, e.g. "scene  42%  elapsed 1:23  left 1:55"; a
// negative time left is shown as unknown.
std::string format_progress(std::string_view label, double fraction, double elapsed_seconds, double left_seconds);

// The time left at the pace from (fraction_then, seconds_then) to
// (fraction_now, seconds_now); negative while there is no pace to go by.
double estimate_left(double fraction_then, double seconds_then, double fraction_now, double seconds_now);

class ProgressLine {
 public:
  // Where the line goes and how time is read; tests inject their own.
  struct Output {
    bool terminal = false;
    std::function<double()> now_seconds;
    std::function<void(std::string_view)> write;
  };
  // Standard error, its terminal test and the monotonic clock.
  static Output standard_error();

  explicit ProgressLine(std::string label, Output output = standard_error());
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Redraws the line for the fraction done (0 ... 1), at most a few times a
  // second. Cheap enough to call every step. The time left goes by the pace
  // since the first update, so that setting up before it (loading the scene)
  // does not count as work still to come.
  void update(double fraction);
  // Blanks the line (before other output goes to the terminal); the next
  // update draws it again.
  void clear();
  // Blanks the line for good.
  void finish();

 private:
  static constexpr double kRedrawInterval = 0.25;

  std::string label_;
  Output out_;
  double start_ = 0.0;
  double first_fraction_ = -1.0;  // at the first update
  double first_time_ = 0.0;
  double last_draw_ = -1.0;
  std::size_t shown_ = 0;  // characters on the line now
  bool finished_ = false;
};

}  // namespace mossvale::tool
