// The start-up report: silent unless enabled, written once when the first
// frame is shown, with every stage in the order it ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/startup_times.h"

namespace mossvale {
namespace {

std::string written(std::FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

TEST(StartupTimes, ReportsEachStageOnceWhenTheFirstFrameIsShown) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  StartupTimes times;
  times.mark("before enabling");  // not enabled: nothing kept
  times.enable(f);
  times.mark("device");
  times.mark("forest model");
  EXPECT_EQ(written(f), "");  // nothing until the first frame
  times.first_frame_shown();
  times.mark("later");
  times.first_frame_shown();
  const std::string text = written(f);
  const auto device = text.find("device");
  const auto forest = text.find("forest model");
  const auto frame = text.find("first frame");
  EXPECT_NE(device, std::string::npos);
  EXPECT_LT(device, forest);
  EXPECT_LT(forest, frame);
  EXPECT_EQ(text.find("before enabling"), std::string::npos);
  EXPECT_EQ(text.find("later"), std::string::npos);
  EXPECT_EQ(text.find("time to first frame"), text.rfind("time to first frame"));  // one report
  std::fclose(f);
}

}  // namespace
}  // namespace mossvale
