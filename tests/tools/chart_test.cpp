/*
 * Checks the chart tool's parts directly. nice_ticks picks round tick values covering a range, and
 * tick_label writes them with just enough decimals. Canvas draws clipped lines and bitmap-font
 * text. draw_chart lays panels of coloured series into an RGBA image, and statm_resident_pages
 * parses the resident page count out of a statm line. Each test builds its input by hand and
 * compares the output, with count_colour counting pixels of one colour in a drawn image.
 */
#include "tools/mossvale_tool/chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/mossvale_tool/canvas.h"
#include "tools/mossvale_tool/resident_size.h"

namespace mossvale::tool {
namespace {

TEST(NiceTicks, RoundStepsCoveringTheRange) {
  struct Case {
    double lo, hi;
    int most;
    std::vector<double> ticks;
  };
  // Ticks may reach past the ends to round values, as −3 to 7 gives −4 to 8 in steps of 2.
  // Reversed ends give the same ticks as sorted ones, one value gets a span around it, and a NaN
  // end falls back to 0 and 1.
  const Case cases[] = {
      {0.0, 1.0, 5, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
      {0.0, 24.0, 10, {0.0, 5.0, 10.0, 15.0, 20.0, 25.0}},
      {-3.0, 7.0, 5, {-4.0, -2.0, 0.0, 2.0, 4.0, 6.0, 8.0}},
      {181.3, 183.9, 5, {181.0, 182.0, 183.0, 184.0}},
      {7.0, 3.0, 2, {2.0, 4.0, 6.0, 8.0}},   // reversed ends
      {3.0, 3.0, 5, {2.4, 2.6, 2.8, 3.0, 3.2, 3.4, 3.6}},  // one value: a span around it
      {NAN, 1.0, 5, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = nice_ticks(c.lo, c.hi, c.most);
    ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << " ... " << c.hi;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.lo << " ... " << c.hi;
  }
}

// With the fourth argument at 1.0, no step is finer than 1, so 0 to 1 gives only 0 and 1 instead
// of steps of 0.2.
TEST(NiceTicks, CountsGetWholeNumbersOnly) {
  EXPECT_EQ(nice_ticks(0.0, 1.0, 5, 1.0), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(nice_ticks(0.0, 3.0, 5, 1.0), (std::vector<double>{0.0, 1.0, 2.0, 3.0}));
  EXPECT_EQ(nice_ticks(0.0, 40.0, 5, 1.0), (std::vector<double>{0.0, 10.0, 20.0, 30.0, 40.0}));
}

TEST(TickLabel, AsManyDecimalsAsTheSpacingNeeds) {
  EXPECT_EQ(tick_label(5.0, 5.0), "5");
  EXPECT_EQ(tick_label(0.4, 0.2), "0.4");
  EXPECT_EQ(tick_label(182.5, 0.5), "182.5");
  EXPECT_EQ(tick_label(0.05, 0.05), "0.05");
  // A tiny negative value with spacing 0.2 rounds to "0.0", one decimal as the spacing needs.
  EXPECT_EQ(tick_label(-1e-17, 0.2), "0.0");  // never "-0.0"
}

TEST(Canvas, LinesStayInsideTheirClipAndTextUsesTheFont) {
  // The clip is the 10 by 10 square from (10, 10). A 3-pixel line at y = 15 covers rows 14 to 16,
  // and ends at ±1e9 must be clipped to columns 10 to 19 without leaving it. The NaN line must
  // draw nothing.
  Canvas c(40, 30, {255, 255, 255});
  const PixelRect clip{10, 10, 10, 10};
  c.line(-1e9, 15.0, 1e9, 15.0, 3, {255, 0, 0}, clip);
  c.line(NAN, 0.0, 5.0, 5.0, 1, {0, 255, 0}, clip);  // not a number: nothing
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 14 && y <= 16;
      EXPECT_EQ(c.at(x, y) == (Rgb{255, 0, 0}), inside) << x << "," << y;
    }
  // 'I' has a full middle column; '\n' falls back to '?', which is not blank.
  Canvas t(20, 10, {0, 0, 0});
  t.text(0, 0, "I", 1, {9, 9, 9});
  // At scale 1, the 'I' glyph fills column 2 for rows 0 to 6.
  for (int y = 0; y < 7; ++y) EXPECT_EQ(t.at(2, y), (Rgb{9, 9, 9}));
  t.text(10, 0, "\n", 1, {7, 7, 7});
  EXPECT_EQ(t.at(11, 0), (Rgb{7, 7, 7}));
  EXPECT_EQ(Canvas::text_width("ab", 2), 22);
}

// Walks the RGBA bytes four at a time, ignoring alpha; i + 3 < size keeps a partial pixel at the
// end from being read.
int count_colour(const Image& img, Rgb c) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    n += img.rgba[i] == c.r && img.rgba[i + 1] == c.g && img.rgba[i + 2] == c.b ? 1 : 0;
  return n;
}

TEST(DrawChart, EverySeriesShowsInItsColour) {
  Chart chart;
  chart.title = "two panels";
  // 21 samples 600 seconds apart; the gappy series is NaN at every third sample, so its line has
  // breaks.
  for (int i = 0; i <= 20; ++i) chart.seconds.push_back(i * 600.0);
  ChartPanel a{"a", {}, true, 1.0};
  ChartPanel b{"b", {}, false, 16.0};
  std::vector<double> rising, flat, gappy;
  for (int i = 0; i <= 20; ++i) {
    rising.push_back(i * i);
    flat.push_back(180.0);
    gappy.push_back(i % 3 == 0 ? NAN : 2.0);
  }
  a.series = {{"rising", {200, 0, 0}, rising}, {"gappy", {0, 0, 200}, gappy}};
  b.series = {{"flat", {0, 150, 0}, flat}};
  chart.panels = {a, b};
  const Image img = draw_chart(chart, 900, 150);
  EXPECT_EQ(img.width, 900u);
  // The image must be taller than the two 150-pixel panels together.
  EXPECT_GT(img.height, 2u * 150u);
  // Each colour well beyond its legend swatch (24 × 5 pixels).
  EXPECT_GT(count_colour(img, {200, 0, 0}), 500);
  EXPECT_GT(count_colour(img, {0, 0, 200}), 300);
  EXPECT_GT(count_colour(img, {0, 150, 0}), 500);
}

TEST(DrawChart, EmptyShortAndMismatchedDataStillDraw) {
  Chart empty;
  // A chart with no panels or samples still yields a non-empty image.
  EXPECT_FALSE(draw_chart(empty).empty());

  Chart odd;
  odd.seconds = {5.0};  // one sample
  ChartPanel p{"odd", {}, true, 1.0};
  p.series = {{"one", {1, 2, 3}, {4.0}},
              {"longer than the times", {4, 5, 6}, {1.0, 2.0, 3.0}},
              {"no values", {7, 8, 9}, {}},
              {"huge", {10, 11, 12}, {1e300}}};
  odd.panels = {p};
  // A 10 by 10 request is raised to the smallest size, at least 400 pixels wide. The single-sample
  // series must cover more than its 24 by 5 legend swatch, so its one point is drawn.
  const Image img = draw_chart(odd, 10, 10);  // held to the smallest size
  EXPECT_GE(img.width, 400u);
  EXPECT_GT(count_colour(img, {1, 2, 3}), 24 * 5);  // the lone sample is a visible mark
}

TEST(ResidentSize, ReadsTheSecondFieldOfStatm) {
  // The second whitespace-separated field is the resident page count. An empty string, a single
  // field, a non-number and null all give −1.
  EXPECT_EQ(statm_resident_pages("10450 2311 1201 152 0 2846 0\n"), 2311);
  EXPECT_EQ(statm_resident_pages(""), -1);
  EXPECT_EQ(statm_resident_pages("10450"), -1);
  EXPECT_EQ(statm_resident_pages("a b"), -1);
  EXPECT_EQ(statm_resident_pages(nullptr), -1);
  // Reads the running test process's own size, which must be positive.
  EXPECT_GT(resident_megabytes(), 0.0);
}

}  // namespace
}  // namespace mossvale::tool
