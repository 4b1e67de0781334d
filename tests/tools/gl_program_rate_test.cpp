// Reading another program's frame rate and processor time: the readings of
// Mesa's heads-up display, /proc's stat line, and a program that is not there.
#include "tools/mossvale_tool/gl_program_rate.h"

#include <gtest/gtest.h>

namespace mossvale::tool {
namespace {

TEST(GlProgramRate, MeanOfDumpedReadingsFromTheFirstMeasuredLine) {
  struct Case {
    const char* text;
    int first;
    double mean;
    int count;
  } const cases[] = {
      {"10\n20\n30\n", 0, 20.0, 3},
      {"10\n20\n30\n", 1, 25.0, 2},
      {"10\n20\n30", 3, 0.0, 0},       // nothing after the warm-up
      {"59.5\n60.5\n", 0, 60.0, 2},    // fractions
      {"fps\n\n40\n", 0, 40.0, 1},     // lines that are no reading
      {"", 0, 0.0, 0},
  };
  for (const Case& c : cases) {
    int count = -1;
    EXPECT_DOUBLE_EQ(mean_dumped_rate(c.text, c.first, &count), c.mean) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

TEST(GlProgramRate, ProcessorSecondsFromTheStatLine) {
  // utime and stime are fields 14 and 15; the name may hold spaces and brackets.
  const std::string fields_after_name = " S 1 2 3 4 5 6 7 8 9 10 250 50 0 0 20 0 4";
  EXPECT_DOUBLE_EQ(processor_seconds_of_stat("42 (gears)" + fields_after_name, 100), 3.0);
  EXPECT_DOUBLE_EQ(processor_seconds_of_stat("42 (a (b) c)" + fields_after_name, 100), 3.0);
  EXPECT_LT(processor_seconds_of_stat("42 (gears) S 1 2", 100), 0.0);  // cut short
  EXPECT_LT(processor_seconds_of_stat("", 100), 0.0);
  EXPECT_LT(processor_seconds_of_stat("42 (gears)" + fields_after_name, 0), 0.0);
}

TEST(GlProgramRate, AProgramThatIsNotThereIsReportedNotMeasured) {
  const ProgramRate rate = measure_gl_program("/nonexistent/xscreensaver-module", {"-root"}, 0.05, 0.05);
  EXPECT_FALSE(rate.measured);
  EXPECT_FALSE(rate.error.empty());
}

}  // namespace
}  // namespace mossvale::tool
