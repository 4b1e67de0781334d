/*
 * Tests FrameTimer's query commands against a clock the test moves by hand. Each parameterised
 * test runs twice: once with a counter of 1000 ticks per second and once with the millisecond
 * fallback. Reset anchors the application time, Stop freezes it, Advance steps it, Start takes the
 * stopped span back out, and ElapsedTime measures from the previous ElapsedTime. The fixture
 * starts the clock at 5000 ms so that absolute time and application time differ. The last two
 * tests drive the timer through PlatformTimerClock and through ForestSaver's frame step, both on a
 * fake platform's millisecond clock.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "shell/forest_saver.h"
#include "shell/frame_timer.h"

namespace mossvale {
namespace {

// A clock the test moves by hand. With a counter of 1000 ticks per second
// (or the millisecond fallback when `has_counter` is false).
struct HandClock : TimerClock {
  bool has_counter = true;
  std::int64_t ticks = 0;
  std::uint32_t ms = 0;
  // Both modes report 1000 ticks per second; only the return value decides whether the timer uses
  // the counter or falls back to milliseconds.
  bool counter_frequency(std::int64_t& f) override {
    f = 1000;
    return has_counter;
  }
  std::int64_t counter() override { return ticks; }
  std::uint32_t milliseconds() override { return ms; }
  // Both readings move together, one tick per millisecond, so the counter and the fallback see the
  // same time.
  void advance_ms(int n) {
    ticks += n;
    ms += static_cast<std::uint32_t>(n);
  }
};

class FrameTimerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    clock.has_counter = GetParam();
    // With the clock at 5000 ms, the two times come apart: 1500 ms after Reset, AppTime reads 1.5
    // s while AbsoluteTime reads 6.5 s.
    clock.advance_ms(5000);
  }
  HandClock clock;
};

TEST_P(FrameTimerTest, ElapsedTimeTwiceInARowGivesZeroTheSecondTime) {
  FrameTimer timer(clock);
  timer.query(TimerQuery::Start);
  clock.advance_ms(40);
  EXPECT_NEAR(timer.query(TimerQuery::ElapsedTime), 0.040, 1e-9);
  EXPECT_EQ(timer.query(TimerQuery::ElapsedTime), 0.0);
}

TEST_P(FrameTimerTest, AppTimeCountsFromResetAndAbsoluteTimeIsTheClock) {
  FrameTimer timer(clock);
  EXPECT_EQ(timer.query(TimerQuery::Reset), 0.0);
  clock.advance_ms(1500);
  EXPECT_NEAR(timer.query(TimerQuery::AppTime), 1.5, 1e-9);
  EXPECT_NEAR(timer.query(TimerQuery::AbsoluteTime), 6.5, 1e-9);
}

TEST_P(FrameTimerTest, StoppedTimerStandsStillAndAdvanceStepsATenth) {
  FrameTimer timer(clock);
  timer.query(TimerQuery::Reset);
  clock.advance_ms(1000);
  timer.query(TimerQuery::Stop);
  clock.advance_ms(3000);
  EXPECT_NEAR(timer.query(TimerQuery::AppTime), 1.0, 1e-9);
  // Advance answers zero itself; its tenth of a second shows in the next AppTime, 1.0 + 0.1 = 1.1
  // s.
  EXPECT_EQ(timer.query(TimerQuery::Advance), 0.0);
  EXPECT_NEAR(timer.query(TimerQuery::AppTime), 1.1, 1e-9);
  // The absolute time keeps running while stopped.
  EXPECT_NEAR(timer.query(TimerQuery::AbsoluteTime), 9.0, 1e-9);
  // Start takes the stopped span out of the application time (the advance stays).
  timer.query(TimerQuery::Start);
  EXPECT_NEAR(timer.query(TimerQuery::AppTime), 1.1, 1e-9);
  clock.advance_ms(500);
  EXPECT_NEAR(timer.query(TimerQuery::AppTime), 1.6, 1e-9);
}

TEST_P(FrameTimerTest, UnknownQueryGivesMinusOne) {
  FrameTimer timer(clock);
  // Values both above and below the enumeration take the unknown-query answer.
  EXPECT_EQ(timer.query(static_cast<TimerQuery>(7)), -1.0);
  EXPECT_EQ(timer.query(static_cast<TimerQuery>(-1)), -1.0);
}

INSTANTIATE_TEST_SUITE_P(CounterAndFallback, FrameTimerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Counter" : "MillisecondFallback"; });

TEST(FrameTimerStop, CounterStopResetsTheElapsedBaseButTheFallbackDoesNot) {
  for (const bool has_counter : {true, false}) {
    HandClock clock;
    clock.has_counter = has_counter;
    clock.advance_ms(1000);
    FrameTimer timer(clock);
    timer.query(TimerQuery::Reset);
    clock.advance_ms(1000);
    timer.query(TimerQuery::Stop);
    const double elapsed = timer.query(TimerQuery::ElapsedTime);
    // With the counter, Stop also moves the base that ElapsedTime measures from, so the read right
    // after gives zero. The fallback keeps the base 1000 ms back and gives 1.0 s.
    EXPECT_NEAR(elapsed, has_counter ? 0.0 : 1.0, 1e-9) << "counter " << has_counter;
  }
}

TEST(FrameTimerOnPlatform, ReadsThePlatformsCounter) {
  testing::FakePlatform platform;
  platform.clock_ms = 5000;
  PlatformTimerClock clock(platform);
  FrameTimer timer(clock);
  timer.query(TimerQuery::Reset);
  EXPECT_NEAR(timer.query(TimerQuery::AbsoluteTime), 5.0, 1e-9);
  platform.clock_ms = 5250;
  // This is the first ElapsedTime after Reset, so it matches AppTime: 5250 - 5000 = 250 ms, or
  // 0.25 s.
  EXPECT_NEAR(timer.query(TimerQuery::ElapsedTime), 0.25, 1e-9);
  EXPECT_NEAR(timer.query(TimerQuery::AppTime), 0.25, 1e-9);
}

// The saver's frame time comes from its platform's clock: a fake clock drives it.
TEST(FrameTimerOnPlatform, TheSaversFrameTimeFollowsAFakeClock) {
  testing::FakePlatform platform;
  platform.clock_ms = 1000;
  ForestSaver saver(platform, std::make_unique<NullGraphicsHost>());
  saver.init_defaults();  // starts the timer
  saver.step_frame(nullptr, 0.0f);
  platform.clock_ms = 1040;
  saver.step_frame(nullptr, 0.0f);
  EXPECT_NEAR(saver.last_frame_seconds(), 0.04, 1e-9);
  platform.clock_ms = 1040 + 250;
  saver.step_frame(nullptr, 0.0f);
  EXPECT_NEAR(saver.last_frame_seconds(), 0.25, 1e-9);
  saver.release_scene();
}

}  // namespace
}  // namespace mossvale
