// The main loop: loading order, device-creation failures, the frame step with
// device loss, the frame counter, the password check and shut-down.
#include "saver_fixture.h"

#include <utility>

#include "shell/password.h"

namespace mossvale::testing {
namespace {

using MainLoop = SaverFixture;

TEST_F(MainLoop, LoadsInOrderThenStartsTheFrameRateTimer) {
  start("/t");
  platform.close_after_idle_peeks = 2;
  app->main_loop();
  // Only the listed events are compared, in the order they were recorded, so other events may come
  // between them.
  EXPECT_EQ(only({"create_device", "init_device_objects", "hook show_loading_screen", "show_loading_screen",
                  "load_glyphs", "load_scene_data", "after_load", "start_sound", "step_frame"}),
            (std::vector<std::string>{"create_device", "init_device_objects", "hook show_loading_screen",
                                      "show_loading_screen", "load_glyphs", "load_scene_data", "after_load",
                                      "start_sound", "step_frame"}));
  // The frame-rate timer is set on the main window with a period of 1000 ms, which the FPS tick
  // below relies on.
  EXPECT_EQ((platform.timers[{app->main_window(), kFrameRateTimer}]), 1000u);
  EXPECT_EQ(graphics->last_request.use_desktop_settings, true);
  EXPECT_EQ(graphics->last_request.gamma, 100);
}

// Until the scene is loaded and the music runs a signal ends the program at
// once; from the frame loop on it goes through shut_down.
TEST_F(MainLoop, SignalsGoThroughShutDownOnlyOnceLoaded) {
  start("/t");
  platform.on_end_through_shut_down = [this] { events.push_back("end_through_shut_down"); };
  platform.close_after_idle_peeks = 2;
  app->main_loop();
  // The hook fires after start_sound and before the first step_frame, which places the switch to
  // shut_down between the music starting and the frame loop.
  EXPECT_EQ(only({"load_scene_data", "start_sound", "end_through_shut_down", "step_frame"}),
            (std::vector<std::string>{"load_scene_data", "start_sound", "end_through_shut_down", "step_frame"}));
}

// The test window's device presents every frame at once; the full-screen
// saver's follows the display's refresh.
TEST_F(MainLoop, OnlyTheTestWindowAsksToPresentAtOnce) {
  // Events are cleared for each mode so that happened() and last_request reflect this run only.
  for (const auto& [mode, at_once] : {std::pair{"/t", true}, std::pair{"/s", false}}) {
    events.clear();
    start(mode);
    platform.close_after_idle_peeks = 2;
    app->main_loop();
    ASSERT_TRUE(happened("create_device")) << mode;
    EXPECT_EQ(graphics->last_request.present_at_once, at_once) << mode;
  }
}

TEST_F(MainLoop, DeviceCreationFailuresShowTheirBoxAndEndTheMode) {
  struct Case {
    int result;
    const char* text;
  };
  for (const Case c : {Case{kCreateDeviceNoDesktopMode, "Cant get Desktop DisplayMode."},
                       Case{kCreateDeviceNoDevice, "Could not find any compatible Direct3D\ndevices."}}) {
    events.clear();
    platform.boxes.clear();
    // Boxes and timers are cleared between cases, so the empty-timer check proves this run set
    // none.
    platform.timers.clear();
    make("/s");
    graphics->create_result = c.result;
    app->start_up();
    app->main_loop();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].text, c.text);
    EXPECT_EQ(platform.boxes[0].caption, "Error!");
    EXPECT_EQ(platform.boxes[0].icon, MessageBoxIcon::Error);
    EXPECT_EQ(platform.boxes[0].owner, app->main_window());
    EXPECT_FALSE(happened("init_device_objects"));
    EXPECT_FALSE(happened("load_scene_data"));
    // Loading stops at the failed device, so the frame-rate timer is never started.
    EXPECT_TRUE(platform.timers.empty());
  }
}

TEST_F(MainLoop, PreviewCreatesNoDeviceAndRendersNothing) {
  // Preview mode draws its single picture through the platform on Paint, and Destroy requests
  // quit, with no device involved.
  start("/p 1234");
  platform.queue.push_back({app->main_window(), MessageKind::Paint, 0, 0});
  platform.queue.push_back({app->main_window(), MessageKind::Destroy, 0, 0});
  app->main_loop();
  EXPECT_FALSE(happened("create_device"));
  EXPECT_FALSE(happened("step_frame"));
  EXPECT_EQ(platform.pictures_drawn.size(), 1u);
  EXPECT_TRUE(app->quit_requested());
}

TEST_F(MainLoop, WithoutADeviceTheLoopWaitsForMessagesInsteadOfSpinning) {
  make("/t");
  graphics->make_device = false;
  app->start_up();
  platform.queue.push_back({app->main_window(), MessageKind::KeyDown, 'A', 0});
  app->main_loop();  // the fake's empty queue answers with a quit message
  // With no device the loop waits on the message queue rather than peeking while idle, so the
  // idle-peek count stays at zero.
  EXPECT_EQ(platform.idle_peeks, 0);
  EXPECT_FALSE(happened("step_frame"));
}

TEST_F(MainLoop, RenderStepWithoutADeviceFails) {
  make("/t");
  graphics->make_device = false;
  app->start_up();
  // Without a device, render_step answers E_FAIL rather than a device-lost code.
  EXPECT_EQ(app->render_step(), E_FAIL);
}

TEST_F(MainLoop, RenderStepStepsDrawsTogglesParityAndCountsTheFrame) {
  start("/t");
  platform.close_after_idle_peeks = 1;
  app->main_loop();  // creates the device; one frame drawn
  const int frames = app->fps_frames();
  const int parity = app->frame_parity();
  EXPECT_EQ(app->render_step(), S_OK);
  EXPECT_EQ(app->fps_frames(), frames + 1);
  // One step adds one frame and flips the parity between 0 and 1; step_frame runs before
  // render_frame.
  EXPECT_EQ(app->frame_parity(), parity ^ 1);
  EXPECT_EQ(only({"step_frame", "render_frame"}).back(), "render_frame");
}

TEST_F(MainLoop, LostDeviceDrawsNothingUntilItCanBeReset) {
  start("/t");
  platform.close_after_idle_peeks = 1;
  app->main_loop();
  events.clear();

  graphics->cooperative_level = D3DERR_DEVICELOST;
  // A lost device that cannot be reset yet returns the code and runs no hooks; the step waits for
  // a later call.
  EXPECT_EQ(app->render_step(), D3DERR_DEVICELOST);
  EXPECT_TRUE(events.empty());

  const int frames = app->fps_frames();
  graphics->cooperative_level = D3DERR_DEVICENOTRESET;
  EXPECT_EQ(app->render_step(), D3DERR_DEVICENOTRESET);
  // A device ready for reset is reset, its objects are rebuilt and the after-reset hook runs. The
  // code is still returned, no frame is counted, and the parity ends at 1.
  EXPECT_EQ(events, (std::vector<std::string>{"reset_device", "init_device_objects", "after_device_reset"}));
  EXPECT_EQ(app->frame_parity(), 1);
  EXPECT_EQ(app->fps_frames(), frames);

  graphics->cooperative_level = S_OK;
  EXPECT_EQ(app->render_step(), S_OK);
  EXPECT_TRUE(happened("step_frame"));
}

TEST_F(MainLoop, AFailedResetRunsNoAfterResetHook) {
  start("/t");
  platform.close_after_idle_peeks = 1;
  app->main_loop();
  events.clear();
  graphics->cooperative_level = D3DERR_DEVICENOTRESET;
  graphics->reset_result = E_FAIL;
  EXPECT_EQ(app->render_step(), D3DERR_DEVICENOTRESET);
  // init_device_objects runs even after a failed reset, but after_device_reset is skipped.
  EXPECT_EQ(events, (std::vector<std::string>{"reset_device", "init_device_objects"}));
}

TEST_F(MainLoop, FrameRateShowsTheFramesOfThePrecedingPeriod) {
  start("/t");
  platform.close_after_idle_peeks = 1;
  app->main_loop();
  for (int i = 0; i < 5; ++i) app->render_step();
  const int drawn = app->fps_frames();
  // Each frame-rate tick copies the frames counted since the last tick into fps_value and zeroes
  // the count. One frame later, the next tick shows 1.
  app->handle_message({app->main_window(), MessageKind::Timer, kFrameRateTimer, 0});
  EXPECT_EQ(app->fps_value(), drawn);
  EXPECT_EQ(app->fps_frames(), 0);
  app->render_step();
  app->handle_message({app->main_window(), MessageKind::Timer, kFrameRateTimer, 0});
  EXPECT_EQ(app->fps_value(), 1);
}

TEST_F(MainLoop, ShutDownTearsDownInOrder) {
  start("/s");
  platform.close_after_idle_peeks = 1;
  app->main_loop();
  events.clear();
  app->shut_down();
  // Teardown goes in this order: sound, gamma, textures, scene, then device. The frame-rate timer
  // is removed and quit is requested.
  EXPECT_EQ(events, (std::vector<std::string>{"stop_sound", "restore_gamma", "release_textures",
                                              "release_scene", "release_device"}));
  EXPECT_EQ(platform.timers.count({app->main_window(), kFrameRateTimer}), 0u);
  EXPECT_TRUE(app->quit_requested());
}

TEST_F(MainLoop, ShutDownWithoutADeviceLeavesTheGammaAlone) {
  make("/s");
  graphics->make_device = false;
  app->start_up();
  app->shut_down();
  // Restoring the gamma needs a device, but textures are released either way.
  EXPECT_FALSE(happened("restore_gamma"));
  EXPECT_TRUE(happened("release_textures"));
}

// --- the screen-saver password ----------------------------------------------

std::vector<int> g_answers;  // what the password dialog answers, in turn
int g_asked = 0;
// Stands in for the system's verify function. Answers are taken from the front of g_answers, and
// an empty list answers 1, so tests that set no answers pass every check.
int verify_password(WindowHandle) {
  ++g_asked;
  if (g_answers.empty()) return 1;
  const int answer = g_answers.front();
  g_answers.erase(g_answers.begin());
  return answer;
}
int g_changed = 0;
// Stands in for the change-password entry point and checks the provider name and owner window it
// receives.
int change_password_dialog(const char* provider, WindowHandle owner, std::uint32_t, std::uint32_t) {
  ++g_changed;
  EXPECT_STREQ(provider, "SCRSAVE");
  EXPECT_EQ(owner, 4321u);
  return 0;
}

class Password : public SaverFixture {
 protected:
  void SetUp() override {
    SaverFixture::SetUp();
    g_answers.clear();
    g_asked = 0;
    // Sets every condition load_password_check needs in saver mode: a 9x system, the registry flag
    // at 1, and the library with its verify function.
    platform.windows_9x = true;
    platform.user_dwords["Control Panel\\Desktop|ScreenSaveUsePassword"] = 1;
    platform.libraries["PASSWORD.CPL"] = 77;
    platform.functions["VerifyScreenSavePwd"] = reinterpret_cast<void*>(&verify_password);
  }
};

TEST_F(Password, CancelledDialogKeepsTheSaverAndTheNextMouseMoveAsksAgain) {
  // The key press brings the first check, which answers 0 (cancel). The mouse move brings the
  // second, which answers 1 and ends the saver.
  g_answers = {0, 1};
  start("/s");
  platform.queue.push_back({app->main_window(), MessageKind::KeyDown, 'A', 0});
  platform.queue.push_back({app->main_window(), MessageKind::MouseMove, 0, 0});
  const int hidden_before = platform.cursor_hidden;
  app->main_loop();
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(platform.cursor_hidden, hidden_before + 1);  // hidden again after the cancel
  EXPECT_TRUE(app->shut_down_done());
  // The library stays loaded until shut_down frees it.
  EXPECT_EQ(platform.libraries_freed, (std::vector<LibraryHandle>{77}));
}

TEST_F(Password, CancelSetsTheBudgetToZeroAndPresentsAnUnshownFrameFirst) {
  g_answers = {0};
  start("/s");
  platform.close_after_idle_peeks = 2;
  app->main_loop();  // one frame drawn: the parity is 0
  ASSERT_TRUE(app->has_password_check());
  ASSERT_EQ(app->frame_parity(), 0);
  events.clear();
  // A cancelled check returns 0, presents the unshown frame first (parity 0 becomes 1) and zeroes
  // the mouse-move budget.
  EXPECT_EQ(app->interrupt_saver(), 0);
  EXPECT_EQ(events.front(), "present");
  EXPECT_EQ(app->mouse_move_budget(), 0);
  EXPECT_EQ(app->frame_parity(), 1);
}

TEST_F(Password, PowerSuspendDoesNotEndTheSaverWhileAPasswordIsChecked) {
  start("/s");
  platform.queue.push_back({app->main_window(), MessageKind::PowerBroadcast, PBT_APMSUSPEND, 0});
  platform.close_after_idle_peeks = 1;
  app->main_loop();
  // No dialog is shown for a suspend while a check is in place.
  EXPECT_EQ(g_asked, 0);
  EXPECT_FALSE(app->shut_down_done());  // the loop ended on the Close
}

TEST_F(Password, TestAndPreviewModesNeverAsk) {
  for (const char* command : {"/t", "/p 9"}) {
    platform.dwords_read.clear();
    platform.libraries_loaded.clear();
    start(command);
    platform.close_after_idle_peeks = 1;
    platform.queue.push_back({app->main_window(), MessageKind::KeyDown, 'A', 0});
    platform.queue.push_back({app->main_window(), MessageKind::Destroy, 0, 0});
    app->main_loop();
    // The read and load lists are cleared for each command, so each check covers that mode alone.
    EXPECT_TRUE(platform.dwords_read.empty()) << command;
    EXPECT_TRUE(platform.libraries_loaded.empty()) << command;
    EXPECT_EQ(g_asked, 0);
  }
}

// The first four fields are inputs and the last three are the expected results.
struct LoadCase {
  bool windows_9x;
  RunMode mode;
  std::optional<std::uint32_t> use_password;
  bool library_present;
  bool read;     // the registry value was read
  bool loaded;   // the library was asked for
  bool checks;   // a verification function is in place
};

class LoadPasswordCheck : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPasswordCheck, LoadsOnlyWhereTheSystemExpectsIt) {
  const LoadCase& c = GetParam();
  FakePlatform platform;
  if (c.use_password) platform.user_dwords["Control Panel\\Desktop|ScreenSaveUsePassword"] = *c.use_password;
  if (c.library_present) platform.libraries["PASSWORD.CPL"] = 5;
  platform.functions["VerifyScreenSavePwd"] = reinterpret_cast<void*>(&verify_password);
  PasswordCheck check;
  load_password_check(platform, c.mode, c.windows_9x, check);
  EXPECT_EQ(!platform.dwords_read.empty(), c.read);
  EXPECT_EQ(!platform.libraries_loaded.empty(), c.loaded);
  EXPECT_EQ(check.verify != nullptr, c.checks);
  free_password_check(platform, check);
  // The library is freed only when a verify function was found.
  EXPECT_EQ(platform.libraries_freed.size(), c.checks ? 1u : 0u);
}

// A flag of 1 with the library gives a check. A flag of 0, or none, is read but loads nothing. A
// missing library is asked for but gives no check. Non-9x systems and the Test and Preview modes
// read nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadPasswordCheck,
    ::testing::Values(LoadCase{true, RunMode::Saver, 1u, true, true, true, true},
                      LoadCase{true, RunMode::Saver, 0u, true, true, false, false},
                      LoadCase{true, RunMode::Saver, std::nullopt, true, true, false, false},
                      LoadCase{true, RunMode::Saver, 1u, false, true, true, false},
                      // NT-family systems (and Linux): nothing is read or loaded.
                      LoadCase{false, RunMode::Saver, 1u, true, false, false, false},
                      LoadCase{true, RunMode::Test, 1u, true, false, false, false},
                      LoadCase{true, RunMode::Preview, 1u, true, false, false, false}));

TEST(ChangePassword, CallsTheSystemDialogWithTheParentWindowWhenTheLibraryExists) {
  g_changed = 0;
  FakePlatform platform;
  change_password(platform, 4321);  // no library: nothing
  EXPECT_EQ(g_changed, 0);
  platform.libraries["MPR.DLL"] = 9;
  change_password(platform, 4321);  // library without the function
  EXPECT_EQ(g_changed, 0);
  platform.functions["PwdChangePasswordA"] = reinterpret_cast<void*>(&change_password_dialog);
  change_password(platform, 4321);
  EXPECT_EQ(g_changed, 1);
  // The library is freed after each call that loaded it, which gives two frees of handle 9, from
  // the second and third calls.
  EXPECT_EQ(platform.libraries_freed, (std::vector<LibraryHandle>{9, 9}));
}

}  // namespace
}  // namespace mossvale::testing
