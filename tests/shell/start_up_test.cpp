// Start-up: the one-instance rule, enumeration failures, the windows of each
// mode, the preview's start wait, and what run() does with them.
#include "saver_fixture.h"

namespace mossvale::testing {
namespace {

using StartUp = SaverFixture;

// "/t" gives one captioned 600 x 400 window at 50, 50 with no parent, hides the cursor once, and
// calls the graphics layer in the order init_defaults, create_and_enumerate, confirm_device.
TEST_F(StartUp, TestModeMakesOneCaptionedWindowAndHidesTheCursor) {
  start("/t");
  EXPECT_TRUE(app->proceed());
  EXPECT_EQ(app->mode(), RunMode::Test);
  ASSERT_EQ(platform.created.size(), 1u);
  const WindowSpec& window_spec = platform.created[0];
  EXPECT_EQ(window_spec.style, WindowStyle::Captioned);
  EXPECT_EQ(window_spec.rect, (Rect{50, 50, 650, 450}));
  EXPECT_EQ(window_spec.parent, kNoWindow);
  EXPECT_EQ(window_spec.class_name, "QS D3D MOSSVALE3D");
  EXPECT_EQ(window_spec.title, "D3D MOSSVALE3D");
  EXPECT_NE(app->main_window(), kNoWindow);
  EXPECT_EQ(platform.cursor_hidden, 1);
  EXPECT_EQ(only({"init_defaults", "create_and_enumerate", "confirm_device"}),
            (std::vector<std::string>{"init_defaults", "create_and_enumerate", "confirm_device"}));
}

TEST_F(StartUp, SaverModeMakesOneTopmostWindowPerMonitorTheRestAsChildren) {
  // The mirror and the detached device get no window, so only A and B get one. The second window
  // is a child of the first.
  platform.displays = {
      {"A", "A", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, {0, 0, 1280, 1024}},
      {"Mirror", "", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_MIRRORING_DRIVER, {0, 0, 1280, 1024}},
      {"Off", "", 0, {}},
      {"B", "B", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, {1280, 0, 2560, 1024}},
  };
  start("/s");
  ASSERT_EQ(platform.created.size(), 2u);
  EXPECT_EQ(platform.created[0].style, WindowStyle::Popup);
  EXPECT_TRUE(platform.created[0].topmost);
  EXPECT_EQ(platform.created[0].rect, (Rect{0, 0, 1280, 1024}));
  EXPECT_EQ(platform.created[0].parent, kNoWindow);
  EXPECT_EQ(platform.created[1].rect, (Rect{1280, 0, 2560, 1024}));
  EXPECT_EQ(platform.created[1].parent, app->main_window());
  // The monitor list keeps the detached device but leaves out the mirror.
  ASSERT_EQ(app->monitors().size(), 3u);
  EXPECT_EQ(app->monitors()[0].window, app->main_window());
  EXPECT_EQ(app->monitors()[1].window, kNoWindow);  // detached device
  EXPECT_NE(app->monitors()[2].window, kNoWindow);
}

// Where the platform can place a window over several displays (X), the
// heads share one window over their bounding box, each with its rectangle in
// the window's pixels; detached devices and mirrors stay out. One head, or a
// platform that cannot place windows (Wayland), keeps one window per head.
TEST_F(StartUp, SaverModeOnSeveralHeadsMakesOneWindowOverThemAll) {
  // Two heads: the bounding box is 0, 0 to 2304, 768. Its origin is 0, 0, so the head rectangles
  // are the same as the display rectangles.
  const std::vector<DisplayDevice> two_heads{
      {"A", "A", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, {0, 0, 1280, 720}},
      {"Mirror", "", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_MIRRORING_DRIVER, {0, 0, 1280, 720}},
      {"Off", "", 0, {}},
      {"B", "B", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, {1280, 0, 2304, 768}},
  };
  // Here the bounding box runs from -1080, -400 to 1920, 1520, which is 3000 x 1920. Shifting by
  // 1080, 400 puts A at 1080, 400, 3000, 1480 and B at 0, 0, 1080, 1920 in the window's pixels.
  const std::vector<DisplayDevice> left_of_primary{
      {"A", "A", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, {0, 0, 1920, 1080}},
      {"B", "B", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, {-1080, -400, 0, 1520}},
  };
  struct Case {
    const char* name;
    std::vector<DisplayDevice> displays;
    bool spans;
    std::vector<WindowStyle> styles;  // of the windows made, in order
    Rect first_rect;
    std::vector<Rect> heads;  // given to the graphics layer
  };
  const std::vector<DisplayDevice> one_head{
      {"A", "A", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, {0, 0, 1024, 768}}};
  const Case cases[] = {
      {"two heads of different sizes", two_heads, true, {WindowStyle::Spanning}, {0, 0, 2304, 768},
       {{0, 0, 1280, 720}, {1280, 0, 2304, 768}}},
      {"a portrait head left of and above the primary", left_of_primary, true, {WindowStyle::Spanning},
       {-1080, -400, 1920, 1520}, {{1080, 400, 3000, 1480}, {0, 0, 1080, 1920}}},
      {"one head", one_head, true, {WindowStyle::Popup}, {0, 0, 1024, 768}, {}},
      {"a platform that cannot place windows", two_heads, false, {WindowStyle::Popup, WindowStyle::Popup},
       {0, 0, 1280, 720}, {}},
  };
  for (const Case& c : cases) {
    // The fixture's platform is reused, so the windows and cursor count left from the last case
    // are cleared. The displays and span capability are then set before start_up.
    make("/s");
    platform.created.clear();
    platform.cursor_hidden = 0;
    platform.displays = c.displays;
    platform.spans_displays = c.spans;
    app->start_up();
    std::vector<WindowStyle> styles;
    for (const WindowSpec& w : platform.created) styles.push_back(w.style);
    EXPECT_EQ(styles, c.styles) << c.name;
    ASSERT_FALSE(platform.created.empty()) << c.name;
    EXPECT_EQ(platform.created[0].rect, c.first_rect) << c.name;
    EXPECT_TRUE(platform.created[0].topmost) << c.name;
    EXPECT_EQ(graphics->heads, c.heads) << c.name;
    // Every attached head records the window that shows it.
    for (const MonitorInfo& monitor : app->monitors()) {
      // Entries whose monitor is 0 are skipped, and every other entry must have a window.
      if (monitor.monitor != 0) {
        EXPECT_NE(monitor.window, kNoWindow) << c.name;
      }
    }
    EXPECT_EQ(platform.cursor_hidden, 1) << c.name;
  }
}

TEST_F(StartUp, SaverModeUnderXScreenSaverDrawsIntoItsWindow) {
  platform.screensaver_window = 0x2800007;
  start("/s");
  // When a host window is given, "/s" creates nothing: it adopts that window and uses it as the
  // main window.
  EXPECT_TRUE(platform.created.empty());
  EXPECT_EQ(platform.adopted, (std::vector<WindowHandle>{0x2800007}));
  EXPECT_EQ(app->main_window(), 0x2800007u);
}

// A test window left open must not keep XScreenSaver's screen blank: the host
// window's owner decides about instances. Without a host the rule holds.
TEST_F(StartUp, SaverInAnXScreenSaverWindowIgnoresOtherInstances) {
  platform.other_instance = true;
  platform.screensaver_window = 0x2800007;
  start("/s");
  // Under a host window, another running instance does not stop "/s".
  EXPECT_TRUE(app->proceed());
  EXPECT_EQ(platform.adopted, (std::vector<WindowHandle>{0x2800007}));
  EXPECT_EQ(app->main_window(), 0x2800007u);
}

TEST_F(StartUp, OtherInstancesStillStopATestWindowWhateverXScreenSaverSays) {
  platform.other_instance = true;
  platform.screensaver_window = 0x2800007;  // not used by /t
  start("/t");
  // "/t" ignores the host window, so the one-instance rule stops it before any window is created
  // or adopted.
  EXPECT_FALSE(app->proceed());
  EXPECT_TRUE(platform.created.empty());
  EXPECT_TRUE(platform.adopted.empty());
}

TEST_F(StartUp, XScreenSaverWindowThatDoesNotExistIsReported) {
  platform.screensaver_window = 0x2800007;
  platform.foreign_window_missing = true;
  ::testing::internal::CaptureStderr();
  start("/s");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app->main_window(), kNoWindow);
  EXPECT_NE(said.find("XSCREENSAVER_WINDOW names window 0x2800007, which does not exist"), std::string::npos) << said;
}

TEST_F(StartUp, PreviewMakesAChildOfTheGivenWindowAndWaitsForItsStartTimer) {
  // The preview child takes the given window's rectangle.
  platform.foreign_rect = {0, 0, 152, 112};
  start("/p 1234");
  ASSERT_EQ(platform.created.size(), 1u);
  EXPECT_EQ(platform.created[0].style, WindowStyle::Child);
  EXPECT_EQ(platform.created[0].parent, 1234u);
  EXPECT_EQ(platform.created[0].rect, (Rect{0, 0, 152, 112}));
  // WM_USER started timer 1 (500 ms); its first tick ended the wait and killed it.
  EXPECT_FALSE(app->preview_waiting());
  ASSERT_FALSE(platform.killed_timers.empty());
  EXPECT_EQ(platform.killed_timers[0], std::make_pair(app->main_window(), kPreviewWaitTimer));
  EXPECT_EQ(platform.timers.count({app->main_window(), kPreviewWaitTimer}), 0u);
  // No quit was posted, because the timer ended the wait.
  EXPECT_EQ(platform.quit_posts, 0);
}

TEST_F(StartUp, PreviewWaitEndsOnAQuitMessageAndPassesItOn) {
  // Timers are held back, so only a quit message can end the wait, and it is posted again
  // afterwards.
  platform.fire_timers_at_once = false;  // the timer never comes; a quit does
  start("/p 1234");
  EXPECT_EQ(platform.quit_posts, 1);
}

TEST_F(StartUp, PreviewWithoutAUsableWindowNeitherWaitsNorRuns) {
  // "/p" without a window handle has nothing to be a child of.
  start("/p");
  EXPECT_TRUE(platform.created.empty());
  EXPECT_EQ(app->main_window(), kNoWindow);
  EXPECT_FALSE(app->preview_waiting());
  EXPECT_TRUE(platform.queue.empty());  // no WM_USER posted to nowhere
  app->run();
  EXPECT_FALSE(happened("create_device"));
  EXPECT_TRUE(platform.timers.empty());
}

TEST_F(StartUp, DialogAndPasswordModesMakeNoWindows) {
  // "/a 55" comes last, so parent_window afterwards reflects its 55.
  for (const char* command : {"", "/c", "/c:1234", "/a 55"}) {
    start(command);
    EXPECT_TRUE(platform.created.empty()) << command;
    EXPECT_TRUE(app->proceed()) << command;
    app->run();
    EXPECT_FALSE(happened("create_device")) << command;
  }
  EXPECT_EQ(app->parent_window(), 55u);
  // Mode ChangePassword asks for "MPR.DLL", which the platform does not have.
  EXPECT_EQ(platform.libraries_loaded, (std::vector<std::string>{"MPR.DLL"}));
}

TEST_F(StartUp, AnotherInstanceEndsQuietlyWithoutWindows) {
  platform.other_instance = true;
  // The platform reports another instance for each mode. Each one must return without windows,
  // boxes or a device check, and run() must then do nothing.
  for (const char* command : {"/s", "/t", "/p 1234", "/c"}) {
    start(command);
    EXPECT_FALSE(app->proceed()) << command;
    EXPECT_TRUE(platform.created.empty()) << command;
    EXPECT_TRUE(platform.boxes.empty()) << command;
    EXPECT_FALSE(happened("confirm_device")) << command;
    app->run();
    EXPECT_FALSE(happened("choose_display_mode")) << command;
  }
  // Looked up by the window class and by the settings dialog's title.
  ASSERT_GE(platform.searched.size(), 2u);
  EXPECT_EQ(platform.searched[0], "QS D3D MOSSVALE3D");
  EXPECT_EQ(platform.searched[1], "Mossvale 3D Screensaver Configuration");
}

// The settings dialog opens without an adapter table (shell/settings_dialog
// tests); every other mode stops.
TEST_F(StartUp, EnumerationFailureShowsTheErrorBoxAndStopsEveryModeButTheDialog) {
  for (const char* command : {"/s", "/t", "/p 1234", "/a 5"}) {
    // The platform persists across commands, so boxes are cleared to count exactly one per mode.
    platform.boxes.clear();
    make(command);
    graphics->enumerate_result = kErrorNoCompatibleDevices;
    app->start_up();
    EXPECT_FALSE(app->proceed()) << command;
    EXPECT_TRUE(platform.created.empty()) << command;
    ASSERT_EQ(platform.boxes.size(), 1u) << command;
    EXPECT_EQ(platform.boxes[0].text, "Could not find any compatible Direct3D\ndevices.");
    EXPECT_EQ(platform.boxes[0].caption, "Error!");
  }
}

TEST_F(StartUp, FailedSecondSaverWindowLeavesTheFirstAsMainWindow) {
  platform.displays = {
      {"A", "A", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE, {0, 0, 800, 600}},
      {"B", "B", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, {800, 0, 1600, 600}},
  };
  // The second window creation fails but is still recorded, so two windows appear as attempted.
  platform.fail_window_creation_at = 1;
  start("/s");
  EXPECT_EQ(platform.created.size(), 2u);
  EXPECT_NE(app->main_window(), kNoWindow);
  EXPECT_EQ(platform.cursor_hidden, 0);  // creation stopped at the failure
}

TEST_F(StartUp, RunCopiesTheChosenModeBackIntoTheSettings) {
  struct Case {
    int format;
    int bits;
  };
  // Format numbers 21 and 22 must come back as 32 bits, and 23 and 20 as 16 bits.
  for (const Case c : {Case{21, 32}, Case{22, 32}, Case{23, 16}, Case{20, 16}}) {
    make("/t");
    graphics->choice = {1024, 768, c.format, 4};
    // Closing after one idle peek lets run() return.
    platform.close_after_idle_peeks = 1;
    app->start_up();
    app->run();
    // The request passed to the graphics layer stays 800 x 600 at 32 bits with no antialiasing,
    // while the settings afterwards hold the layer's choice.
    EXPECT_EQ(graphics->chosen_width, 800);
    EXPECT_EQ(graphics->chosen_height, 600);
    EXPECT_EQ(graphics->chosen_bits, 32);
    EXPECT_EQ(graphics->chosen_fsaa, 0);
    EXPECT_EQ(app->settings().width, 1024);
    EXPECT_EQ(app->settings().height, 768);
    EXPECT_EQ(app->settings().bit_count, c.bits) << c.format;
    EXPECT_EQ(app->settings().fsaa, 4);
  }
}

TEST_F(StartUp, ClosingTheWindowEndsTheRunTearsDownAndDestroysTheWindow) {
  make("/t");
  // Three idle peeks pass before the window closes, so run() goes through its loop before ending.
  platform.close_after_idle_peeks = 3;
  app->start_up();
  const WindowHandle main = app->main_window();
  app->run();
  EXPECT_TRUE(app->shut_down_done());
  EXPECT_TRUE(happened("stop_sound"));
  EXPECT_TRUE(happened("restore_gamma"));
  EXPECT_TRUE(happened("release_device"));
  // Only the main window recorded before run() is destroyed, and main_window is cleared
  // afterwards.
  EXPECT_EQ(platform.destroyed, (std::vector<WindowHandle>{main}));
  EXPECT_EQ(app->main_window(), kNoWindow);
}

}  // namespace
}  // namespace mossvale::testing
