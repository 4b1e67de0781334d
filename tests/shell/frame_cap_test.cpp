#include <gtest/gtest.h>

#include <cstdint>

#include "shell/frame_cap.h"

namespace mossvale {
namespace {

// Frames started over `span` ms of a clock that ticks every millisecond from
// `start`, a frame starting whenever the cap allows one.
int frames_in(FrameCap& cap, std::uint32_t start, std::uint32_t span) {
  int frames = 0;
  for (std::uint32_t t = 0; t < span; ++t) {
    if (cap.wait(start + t) == 0) {
      cap.frame_started(start + t);
      ++frames;
    }
  }
  return frames;
}

TEST(FrameCap, SpacesFramesEvenlyAtTheRateAskedFor) {
  for (const int rate : {1, 24, 30, 60, 144}) {
    FrameCap cap(rate);
    EXPECT_EQ(frames_in(cap, 1000, 10000), rate * 10) << rate;
  }
}

TEST(FrameCap, NoCapNeverWaits) {
  FrameCap cap(0);
  cap.frame_started(5);
  EXPECT_EQ(cap.wait(5), 0u);
  FrameCap negative(-3);
  negative.frame_started(5);
  EXPECT_EQ(negative.wait(5), 0u);
}

TEST(FrameCap, KeepsItsPaceAcrossTheClockWrapping) {
  FrameCap cap(30);
  EXPECT_EQ(frames_in(cap, 0xFFFFFFFFu - 4000u, 10000), 300);
}

TEST(FrameCap, ALateFrameMovesTheScheduleInsteadOfABurstOfFrames) {
  FrameCap cap(30);
  cap.frame_started(0);
  EXPECT_EQ(cap.wait(0), 33u);
  // The next frame starts a whole second late: the one after waits a full interval again.
  cap.frame_started(1000);
  EXPECT_EQ(cap.wait(1000), 33u);
  // A frame a little late (within the interval) keeps the even schedule.
  cap.frame_started(1040);
  EXPECT_EQ(cap.wait(1040), 26u);
}

}  // namespace
}  // namespace mossvale
