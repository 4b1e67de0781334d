// The pacer's grid of moments and the refresh rate from a mode's timings.
#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/display_refresh.h"

namespace mossvale {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

// Frames ready at the given times (ms after the start) at 100 frames/s (a
// 10 ms period) and the moments they are shown at.
TEST(FramePacer, HoldsEarlyFramesToTheGridAndNeverHoldsLateOnes) {
  struct Step {
    int ready_ms;
    int shown_ms;
  } const steps[] = {
      {0, 0},    // the first frame goes at once and starts the grid
      {2, 10},   // early: waits for its moment
      {23, 23},  // late by 3 ms: at once, the grid keeps its phase
      {31, 31},  // late (its moment was 30)
      {38, 40},  // early for the next moment
      {75, 75},  // a stall of more than a period: at once, a new grid
      {76, 85},
  };
  FramePacer pacer(100.0);
  const Clock::time_point start{};
  for (const Step& s : steps) {
    const Clock::time_point shown = pacer.next_moment(start + milliseconds(s.ready_ms));
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(shown - start).count(), s.shown_ms) << "ready " << s.ready_ms;
  }
  pacer.restart();
  EXPECT_EQ(pacer.next_moment(start + milliseconds(77)), start + milliseconds(77));
}

TEST(FramePacer, RatesThatMeanNothingFallBackToTheDefault) {
  for (double rate : {0.0, -60.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    FramePacer pacer(rate);
    EXPECT_EQ(pacer.rate(), kDefaultRefreshRate) << rate;
  }
  FramePacer pacer;
  pacer.set_rate(75.0);
  EXPECT_EQ(pacer.rate(), 75.0);
}

TEST(DisplayRefresh, RateOfModeTimings) {
  struct Case {
    unsigned long dot_clock;
    unsigned h_total, v_total;
    bool interlaced, double_scan;
    double rate;
  } const cases[] = {
      {148500000, 2200, 1125, false, false, 60.0},  // 1920 x 1080 at 60 Hz
      {40000000, 1056, 628, false, false, 60.3165},  // 800 x 600 at 60 Hz (VESA)
      {74250000, 2200, 1125, true, false, 60.0},     // 1080i
      {25175000, 800, 525, false, true, 29.9702},    // a double-scanned mode
      {0, 800, 525, false, false, 0.0},              // no timings (a virtual X server)
      {25175000, 0, 525, false, false, 0.0},
      {25175000, 800, 0, false, false, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(refresh_rate_of_mode(c.dot_clock, c.h_total, c.v_total, c.interlaced, c.double_scan), c.rate, 1e-3)
        << c.dot_clock << " " << c.h_total << "x" << c.v_total;
}

}  // namespace
}  // namespace mossvale
