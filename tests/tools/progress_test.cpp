#include "tools/mossvale_tool/progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mossvale::tool {
namespace {

TEST(FormatDuration, MinutesAndHours) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0:00"},       {7.4, "0:07"},     {59.6, "1:00"},          {754.0, "12:34"},
      {3599.4, "59:59"},   {3723.0, "1:02:03"}, {90000.0, "25:00:00"}, {-1.0, "--:--"},
      {std::nan(""), "--:--"}, {INFINITY, "--:--"}, {1e12, "--:--"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
}

TEST(FormatProgress, PercentElapsedAndLeft) {
  EXPECT_EQ(format_progress("scene", 0.25, 10.0, 30.0), "scene   25%  elapsed 0:10  left 0:30");
  EXPECT_EQ(format_progress("scene", 0.0, 3.0, -1.0), "scene    0%  elapsed 0:03  left --:--");
  // Fractions outside 0 ... 1 (or not a number) are held to it.
  EXPECT_EQ(format_progress("rar", 1.5, 60.0, 0.0), "rar  100%  elapsed 1:00  left 0:00");
  EXPECT_EQ(format_progress("rar", std::nan(""), 5.0, -1.0), "rar    0%  elapsed 0:05  left --:--");
  // 99.9 % is not yet 100 %.
  EXPECT_EQ(format_progress("web", 0.999, 999.0, 1.0), "web   99%  elapsed 16:39  left 0:01");
}

TEST(EstimateLeft, GoesByThePaceBetweenTwoPoints) {
  struct Case {
    double f0, t0, f1, t1, left;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.25, 10.0, 30.0},
      {0.1, 2.0, 0.2, 3.0, 8.0},   // the time before the first point does not count
      {0.5, 5.0, 1.0, 6.0, 0.0},   // done
      {0.2, 2.0, 0.2, 3.0, -1.0},  // no progress yet: unknown
      {0.3, 5.0, 0.2, 6.0, -1.0},  // going backwards: unknown
      {0.1, 5.0, 0.2, 5.0, -1.0},  // no time passed: unknown
      {NAN, 0.0, 0.5, 10.0, 10.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(estimate_left(c.f0, c.t0, c.f1, c.t1), c.left, 1e-9) << c.f0 << " " << c.f1;
}

// A terminal (or not) with a hand-driven clock, recording what is written.
struct FakeTerminal {
  double now = 100.0;
  std::vector<std::string> writes;

  ProgressLine::Output output(bool terminal) {
    ProgressLine::Output o;
    o.terminal = terminal;
    o.now_seconds = [this] { return now; };
    o.write = [this](std::string_view text) { writes.emplace_back(text); };
    return o;
  }
};

TEST(ProgressLine, WritesNothingWhenNotATerminal) {
  FakeTerminal t;
  {
    ProgressLine line("scene", t.output(false));
    for (int i = 0; i <= 10; ++i) {
      t.now += 1.0;
      line.update(i / 10.0);
    }
    line.clear();
  }
  EXPECT_TRUE(t.writes.empty());
}

TEST(ProgressLine, RedrawsInPlaceAFewTimesASecondAndClearsAtTheEnd) {
  FakeTerminal t;
  {
    ProgressLine line("scene", t.output(true));
    t.now = 110.0;  // the first update: elapsed from construction, no pace yet
    line.update(0.25);
    ASSERT_EQ(t.writes.size(), 1u);
    EXPECT_EQ(t.writes[0], "\rscene   25%  elapsed 0:10  left --:--");

    t.now = 110.1;  // too soon: no redraw
    line.update(0.26);
    EXPECT_EQ(t.writes.size(), 1u);

    t.now = 4000.0;  // a longer line, then a shorter one padded over it
    line.update(0.5);
    t.now = 4000.4;
    line.update(0.99);
    ASSERT_EQ(t.writes.size(), 3u);
    EXPECT_EQ(t.writes[1], "\rscene   50%  elapsed 1:05:00  left 2:09:40");
    EXPECT_EQ(t.writes[2], "\rscene   99%  elapsed 1:05:00  left 0:53   ");
  }
  // The destructor blanks the line and puts the cursor back at its start.
  ASSERT_EQ(t.writes.size(), 4u);
  EXPECT_EQ(t.writes[3], "\r" + std::string(39, ' ') + "\r");
}

TEST(ProgressLine, ClearLetsOtherOutputThroughAndTheNextUpdateRedraws) {
  FakeTerminal t;
  ProgressLine line("drops", t.output(true));
  line.update(0.5);
  line.clear();
  line.clear();  // nothing shown: nothing to blank
  ASSERT_EQ(t.writes.size(), 2u);
  EXPECT_EQ(t.writes[1], "\r" + std::string(t.writes[0].size() - 1, ' ') + "\r");
  t.now += 0.01;  // at once, though within the redraw interval
  line.update(0.6);
  EXPECT_EQ(t.writes.size(), 3u);
  line.finish();
  line.update(0.7);  // finished: stays quiet
  EXPECT_EQ(t.writes.size(), 4u);
}

}  // namespace
}  // namespace mossvale::tool
