// The settings dialog's GTK view on a real display: the order in which Tab
// walks its controls. Each group box is finished before the next, in the
// order of the dialog's control table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "resources/resources.h"
#include "shell/forest_saver.h"
#include "shell/gtk_dialog.h"
#include "tests/settings/settings_fixture.h"
#include "tests/shell/fakes.h"

namespace mossvale {
namespace {

namespace id = dialog_control;

class GtkDialogTest : public test::ConfigDirTest {
 protected:
  void SetUp() override {
    ConfigDirTest::SetUp();
    // No accessibility bus or settings daemon on a bare X server.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ensure_resources_linked();
    platform_.command = "\"mossvale\" /c";
  }
  std::vector<int> walk(int presses) {
    ForestSaver app(platform_, std::make_unique<testing::FakeGraphics>(events_));
    app.start_up();
    return settings_dialog_tab_walk(
        [&app](DialogView& view, const Message& message) { return app.settings_dialog_message(view, message); },
        presses);
  }
  testing::FakePlatform platform_;
  std::vector<std::string> events_;
};

TEST_F(GtkDialogTest, TabFinishesEachGroupInTheTableOrder) {
  // The mode list is reachable with the desktop's settings off; the 12-hour
  // style is the chosen radio button, which Tab reaches (not its partner).
  write_saver_values("\"UseDesktopSettings\"=dword:00000001\n\"DigClock_24H\"=dword:00000001\n");
  const std::vector<int> expected = {
      id::kVideoMode, id::kUseDesktopSettings,                                        // Video Mode Selection
      id::kMusicVolume, id::kEnableMusic,                                             // Sound Control
      id::kGamma, id::kAntialiasing, id::kNetting,                                    // Graphics
      id::kShowFps, id::kRockingCamera, id::kExitOnMouseMove, id::kShowTime, id::kClock12h,  // Misc Options
      id::kBackgroundButtons[0], id::kBackgroundButtons[1], id::kBackgroundButtons[2],
      id::kBackgroundButtons[3], id::kBackgroundButtons[4], id::kEnableRays, id::kRandomBackground,  // Background
      id::kVisit, id::kAbout,                                                         // Products
      id::kRestoreDefaults, id::kOk, id::kCancel,
      id::kVideoMode};  // and round again
  // The first control has the focus when the dialog opens.
  const std::vector<int> walked = walk(static_cast<int>(expected.size()) - 1);
  ASSERT_FALSE(walked.empty()) << "no display";
  EXPECT_EQ(walked, expected);
}

TEST_F(GtkDialogTest, TabSkipsGreyedControls) {
  // Desktop settings on: the mode list is greyed. Music off: the volume
  // slider is greyed. Show Time off: both clock styles are greyed.
  write_saver_values("\"Music\"=dword:00000001\n\"ShowTime\"=dword:00000001\n");
  const std::vector<int> walked = walk(11);
  ASSERT_FALSE(walked.empty()) << "no display";
  const std::vector<int> expected = {id::kUseDesktopSettings, id::kEnableMusic,  id::kGamma,
                                     id::kAntialiasing,       id::kNetting,      id::kShowFps,
                                     id::kRockingCamera,      id::kExitOnMouseMove, id::kShowTime,
                                     id::kBackgroundButtons[0], id::kBackgroundButtons[1], id::kBackgroundButtons[2]};
  EXPECT_EQ(walked, expected);
}

}  // namespace
}  // namespace mossvale
