/*
 * Tests RunLog and report_error against a FakePlatform that records message boxes instead of
 * showing them. A RunLog writes to its file only after set_enabled(true) and then open; each line
 * goes in between a header and a footer that close writes. A file that cannot be opened gives a
 * single warning box, and the log's lines are then dropped. report_error turns a Status into a
 * wrapped message, shows it in an error box, logs it and returns the same code; for two graphics
 * start-up codes the platform's graphics_cause is added.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes.h"
#include "shell/error_report.h"
#include "shell/run_log.h"

namespace mossvale {
namespace {

using testing::FakePlatform;

// Reads the file in binary so the expected text is compared byte for byte, newlines included.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RunLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test, named by the run's random seed and the test's name, removed first in case
    // an earlier run left it behind.
    dir = std::filesystem::temp_directory_path() /
          ("mossvale_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  FakePlatform platform;
};

// With set_enabled never called, open, line and close leave no file and show no box.
TEST_F(RunLogTest, SwitchedOffCreatesNoFileAndShowsNoBox) {
  RunLog log(platform);
  log.open((dir / "Saver_Log.txt").string());
  log.line("All Data Was Loaded.");
  log.close();
  EXPECT_FALSE(std::filesystem::exists(dir / "Saver_Log.txt"));
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(RunLogTest, SwitchedOnWritesHeaderLinesAndFooter) {
  const auto path = dir / "Saver_Log.txt";
  {
    // An earlier file's contents are absent from the expected text, so open replaces the file
    // instead of appending.
    std::ofstream old(path);
    old << "an earlier run\n";
  }
  RunLog log(platform);
  log.set_enabled(true);
  log.open(path.string());
  log.line("\xD1reate D3D complete");
  log.line("");
  log.line("All Data Was Loaded.");
  log.close();
  log.line("after the close");
  // Traced: the header and each nonempty line are followed by a blank line, the empty line writes
  // nothing, the footer ends with a single newline, and the line after close is dropped.
  EXPECT_EQ(read_file(path),
            "Log started\n\n\xD1reate D3D complete\n\nAll Data Was Loaded.\n\nLog finished\n");
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(RunLogTest, UncreatableFileWarnsOnceAndDropsLines) {
  RunLog log(platform);
  log.set_enabled(true);
  // The folder does not exist, so the file cannot be created.
  log.open((dir / "no such folder" / "Saver_Log.txt").string());
  log.line("dropped");
  log.close();
  // One box for the failed open; the dropped line and the close add none.
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, "Cant create log  file");
  EXPECT_EQ(platform.boxes[0].caption, "Warning");
  // The warning has no owner window.
  EXPECT_EQ(platform.boxes[0].owner, kNoWindow);
  EXPECT_FALSE(log.is_open());
}

// A raw status code and the box text it must produce, with its line breaks.
struct ErrorCase {
  std::uint32_t code;
  const char* message;
};

class ErrorMessageTable : public ::testing::TestWithParam<ErrorCase> {};

// Each code goes through report_error once: it must return the same code, show exactly one error
// box with the "Error!" caption and no owner, and log the same text once.
TEST_P(ErrorMessageTable, ShowsLogsAndReturnsTheCode) {
  const ErrorCase& c = GetParam();
  FakePlatform platform;
  // A sink that keeps every line, so the logged text can be compared with the box.
  struct Lines : LogSink {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
  } log;
  const Status code = static_cast<Status>(c.code);
  EXPECT_EQ(report_error(code, log, platform), code);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, c.message);
  EXPECT_EQ(platform.boxes[0].caption, "Error!");
  EXPECT_EQ(platform.boxes[0].icon, MessageBoxIcon::Error);
  EXPECT_EQ(platform.boxes[0].owner, kNoWindow);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], c.message);
}

// The platform's cause follows the two start-up failures of the graphics as
// one more line; other codes keep their message alone.
TEST(ErrorReport, AGraphicsFailureAddsThePlatformsCause) {
  struct Case {
    std::uint32_t code;
    bool adds_cause;
  };
  // The first two codes add the cause; the third keeps its message alone.
  for (const Case c : {Case{0x82000001u, true}, Case{0x82000003u, true}, Case{0x8200000Bu, false}}) {
    FakePlatform platform;
    platform.graphics_cause = "No X display: DISPLAY is not set (start it from an X session).";
    NullLogSink log;
    report_error(static_cast<Status>(c.code), log, platform);
    ASSERT_EQ(platform.boxes.size(), 1u);
    const std::string plain = error_message(static_cast<Status>(c.code));
    // The cause is broken at blanks into lines as narrow as the message's.
    const std::string cause = "No X display: DISPLAY is not set (start it\nfrom an X session).";
    // std::hex makes a failure show the code in hexadecimal.
    EXPECT_EQ(platform.boxes[0].text, c.adds_cause ? plain + "\n" + cause : plain) << std::hex << c.code;
  }
}

// The last three rows show that different codes, 0 among them, all fall back on one generic
// message.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, ErrorMessageTable,
    ::testing::Values(
        ErrorCase{0x82000001u,
                  "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
                  "DirectX is correctly installed on your\nsystem."},
        ErrorCase{0x82000003u, "Could not find any compatible Direct3D\ndevices."},
        ErrorCase{0x82000004u,
                  "This program cannot run in a desktop\nwindow with the current display settings.\n"
                  "Please change your desktop settings to a\n16- or 32-bit display mode and re-run this\n"
                  "program."},
        ErrorCase{0x82000005u, "No hardware-accelerated Direct3D devices\nwere found."},
        ErrorCase{0x82000006u,
                  "This program requires functionality that is\nnot available on your Direct3D hardware\n"
                  "accelerator."},
        ErrorCase{0x82000007u, "Your Direct3D hardware accelerator cannot\nrender into a window."},
        ErrorCase{0x82000008u,
                  "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
                  "desktop display settings."},
        ErrorCase{0x82000009u,
                  "This program requires functionality that is\nnot available on your Direct3D hardware\n"
                  "accelerator with the current desktop display\nsettings."},
        ErrorCase{0x8200000Au,
                  "A D3D object has a non-zero reference\ncount (meaning things were not properly\n"
                  "cleaned up."},
        ErrorCase{0x8200000Bu, "Could not load required media."},
        ErrorCase{0x8200000Cu, "Could not reset the Direct3D device."},
        ErrorCase{0x8007000Eu, "Not enough memory."},
        ErrorCase{0x8876017Cu, "Not enough video memory."},
        ErrorCase{0x82000002u, "Generic application error."},
        ErrorCase{0x80004005u, "Generic application error."},
        ErrorCase{0u, "Generic application error."}));

}  // namespace
}  // namespace mossvale
