// mossvale-tool scene --plot, as a user runs it: a short run gives a chart
// with something drawn across it, and its report gains the resident size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/picture_decode.h"

namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and collects all of its standard output in 4096-byte reads
// until fread returns 0. A nonzero exit status fails the test, but the output read so far is still
// returned. If the pipe cannot be opened, the result is an empty string.
std::string run(const std::string& command) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

TEST(ScenePlot, AShortRunDrawsItsCountsAndMemory) {
  const fs::path png = fs::path(testing::TempDir()) / "scene_plot_test.png";
  // Removes any chart left by an earlier run, so that a stale file cannot satisfy the checks
  // below.
  fs::remove(png);
  const std::string report =
      run(std::string(MOSSVALE_TOOL) + " scene --seconds 6 --every 1 --plot '" + png.string() + "' 2>/dev/null");
  // Standard error is discarded, so the report searched here is standard output only.
  EXPECT_NE(report.find("rss_mb"), std::string::npos);

  std::ifstream f(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  mossvale::DecodedPicture picture;
  ASSERT_TRUE(mossvale::decode_png(bytes.data(), bytes.size(), picture));
  const mossvale::Image& img = picture.levels.at(0);
  ASSERT_GE(img.width, 400u);
  ASSERT_GE(img.height, 400u);
  // Columns across the plots: each holds more than the white background.
  const std::uint32_t background = img.argb(0, 0);
  int columns_with_ink = 0;
  // Samples one column at every eighth of the width: for an 800-wide chart, x = 100, 200, ...,
  // 700, which is seven columns. Each counts as inked when more than 100 of its pixels differ from
  // the top-left corner's colour, and at least six must be.
  for (std::uint32_t x = img.width / 8; x < img.width; x += img.width / 8) {
    int ink = 0;
    for (std::uint32_t y = 0; y < img.height; ++y) ink += img.argb(x, y) != background ? 1 : 0;
    columns_with_ink += ink > 100 ? 1 : 0;
  }
  EXPECT_GE(columns_with_ink, 6);
}

TEST(ScenePlot, AnUnwritableChartFailsTheRun) {
  const std::string command =
      std::string(MOSSVALE_TOOL) + " scene --seconds 0.1 --plot /nonexistent-folder/x.png >/dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  // Passing --plot with no path after it must also end with a nonzero status.
  EXPECT_NE(std::system((std::string(MOSSVALE_TOOL) + " scene --plot >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
