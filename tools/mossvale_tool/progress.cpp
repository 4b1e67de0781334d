/*
 * Formats and draws the in-place progress line. format_duration and estimate_left feed
 * format_progress, whose text ProgressLine::update writes through its Output no more often than
 * kRedrawInterval, timing with the Output's clock. Every ProgressLine member does nothing when
 * Output.terminal is false. shown_ holds the width now on screen, so a shorter redraw or a clear
 * can blank what is left; finish, also run by the destructor, clears the line and stops later
 * updates.
 */
#include "tools/mossvale_tool/progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace mossvale::tool {

std::string format_duration(double seconds) {
  // Beyond 10000 hours a remaining time says nothing useful.
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= 3.6e7) return "--:--";
  // Rounds to the nearest second: 3725.4 becomes 3725, which is 1 h 2 min 5 s and prints as
  // "1:02:05".
  const auto total = static_cast<long>(seconds + 0.5);
  const long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[32];
  if (h > 0)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  return text;
}

namespace {
// NaN and infinities become 0; other values are clamped to 0 ... 1.
double clamp_fraction(double f) { return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0; }
}  // namespace

double estimate_left(double fraction_then, double seconds_then, double fraction_now, double seconds_now) {
  fraction_then = clamp_fraction(fraction_then);
  fraction_now = clamp_fraction(fraction_now);
  // A finished run has nothing left, whatever the pace.
  if (fraction_now >= 1.0) return 0.0;
  const double done = fraction_now - fraction_then, spent = seconds_now - seconds_then;
  if (!(done > 0.0) || !(spent > 0.0)) return -1.0;
  // Straight-line pace: from 0.2 at 10 s to 0.4 at 30 s, 20 s per 0.2 gives 20 × 0.6 / 0.2 = 60 s
  // left.
  return spent * (1.0 - fraction_now) / done;
}

std::string format_progress(std::string_view label, double fraction, double elapsed_seconds, double left_seconds) {
  fraction = clamp_fraction(fraction);
  char percent[16];
  // floor keeps 99.9 % shown as 99 %, so 100 % appears only when the fraction is done.
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(std::floor(fraction * 100.0)));
  std::string text(label);
  text += "  ";
  text += percent;
  text += "  elapsed ";
  text += format_duration(elapsed_seconds);
  text += "  left ";
  text += format_duration(left_seconds);
  return text;
}

ProgressLine::Output ProgressLine::standard_error() {
  Output o;
  o.terminal = isatty(STDERR_FILENO) == 1;
  o.now_seconds = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  o.write = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  return o;
}

ProgressLine::ProgressLine(std::string label, Output output) : label_(std::move(label)), out_(std::move(output)) {
  if (out_.terminal) start_ = out_.now_seconds();
}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::update(double fraction) {
  if (!out_.terminal || finished_) return;
  const double now = out_.now_seconds();
  // The first update sets the baseline for the pace, so time spent before it does not slow the
  // estimate.
  if (first_fraction_ < 0.0) {
    first_fraction_ = clamp_fraction(fraction);
    first_time_ = now;
  }
  // The first draw always happens; after that, draws are at least kRedrawInterval apart.
  if (last_draw_ >= 0.0 && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  const std::string text =
      format_progress(label_, fraction, now - start_, estimate_left(first_fraction_, first_time_, fraction, now));
  // Spaces over what a longer earlier line left behind.
  const std::size_t pad = shown_ > text.size() ? shown_ - text.size() : 0;
  out_.write("\r" + text + std::string(pad, ' '));
  shown_ = text.size();
}

void ProgressLine::clear() {
  if (!out_.terminal || shown_ == 0) return;
  out_.write("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
  // Resetting last_draw_ makes the next update draw at once instead of waiting out the interval.
  last_draw_ = -1.0;
}

void ProgressLine::finish() {
  clear();
  finished_ = true;
}

}  // namespace mossvale::tool
