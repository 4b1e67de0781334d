// The message handler: which messages end the saver in which mode.
#include "saver_fixture.h"

namespace mossvale::testing {
namespace {

constexpr std::intptr_t kDefault = FakePlatform::kDefaultResult;
// Result 1 for a handled message that ran shut_down; every row using it also expects ends and
// quits.
constexpr std::intptr_t kEnds = 1;

// One table row: the switches the saver starts with, the message kind and wparam (lparam is 0 in
// every call), and the three outcomes checked after one handle_message call.
struct MessageCase {
  const char* command;
  MessageKind kind;
  std::uintptr_t wparam;
  std::intptr_t result;  // kDefault: passed to the default window procedure
  bool ends;             // shut_down ran
  bool quits;            // the quit flag is set
};

// Failure label from the switches, the numeric kind and wparam; the 'A' key gives "wparam 65".
std::string case_name(const MessageCase& c) {
  return std::string(c.command) + " message " + std::to_string(static_cast<unsigned>(c.kind)) + " wparam " +
         std::to_string(c.wparam);
}

// Each MessageCase runs in a fresh SaverFixture, so no state carries over between rows.
class MessageTable : public SaverFixture, public ::testing::WithParamInterface<MessageCase> {};

// start() builds the saver and runs start_up before the one message; shut_down_done and
// quit_requested are separate, since Close and Destroy rows quit without shut_down.
TEST_P(MessageTable, Handles) {
  const MessageCase& c = GetParam();
  start(c.command);
  const std::intptr_t result = app->handle_message({app->main_window(), c.kind, c.wparam, 0});
  EXPECT_EQ(result, c.result) << case_name(c);
  EXPECT_EQ(app->shut_down_done(), c.ends) << case_name(c);
  EXPECT_EQ(app->quit_requested(), c.quits) << case_name(c);
}

// Many "/s" rows have a "/t" or "/p 9" row with the same message, showing the same input is left
// to the default procedure or handled without ending outside Saver mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, MessageTable,
    ::testing::Values(
        // Keys and clicks end the saver, never the test window; in a preview
        // they reach interrupt_saver, which does nothing there.
        MessageCase{"/s", MessageKind::KeyDown, 'A', kEnds, true, true},
        MessageCase{"/s", MessageKind::LButtonDown, 0, kEnds, true, true},
        MessageCase{"/s", MessageKind::RButtonDown, 0, kEnds, true, true},
        MessageCase{"/s", MessageKind::MButtonDown, 0, kEnds, true, true},
        MessageCase{"/t", MessageKind::KeyDown, 'A', kDefault, false, false},
        MessageCase{"/t", MessageKind::LButtonDown, 0, kDefault, false, false},
        MessageCase{"/p 9", MessageKind::KeyDown, 'A', 0, false, false},
        // Deactivation.
        MessageCase{"/s", MessageKind::ActivateApp, 0, kEnds, true, true},
        MessageCase{"/s", MessageKind::ActivateApp, 1, kDefault, false, false},
        MessageCase{"/t", MessageKind::ActivateApp, 0, kDefault, false, false},
        // System commands, only the four named and only in Saver mode.
        MessageCase{"/s", MessageKind::SysCommand, SC_SCREENSAVE, kEnds, true, true},
        MessageCase{"/s", MessageKind::SysCommand, SC_CLOSE, kEnds, true, true},
        MessageCase{"/s", MessageKind::SysCommand, SC_NEXTWINDOW, kEnds, true, true},
        MessageCase{"/s", MessageKind::SysCommand, SC_PREVWINDOW, kEnds, true, true},
        MessageCase{"/s", MessageKind::SysCommand, SC_SCREENSAVE + 1, kDefault, false, false},
        MessageCase{"/t", MessageKind::SysCommand, SC_CLOSE, kDefault, false, false},
        // The cursor stays hidden in Saver mode only.
        MessageCase{"/s", MessageKind::SetCursor, 0, 1, false, false},
        MessageCase{"/t", MessageKind::SetCursor, 0, kDefault, false, false},
        // Closing or destroying the window ends the loop without shut_down.
        MessageCase{"/t", MessageKind::Close, 0, 1, false, true},
        MessageCase{"/s", MessageKind::Destroy, 0, 1, false, true},
        MessageCase{"/p 9", MessageKind::Destroy, 0, 1, false, true},
        // Power suspend without a password check ends the saver.
        MessageCase{"/s", MessageKind::PowerBroadcast, PBT_APMSUSPEND, kEnds, true, true},
        MessageCase{"/t", MessageKind::PowerBroadcast, PBT_APMSUSPEND, kEnds, true, true},
        MessageCase{"/s", MessageKind::PowerBroadcast, 7, kDefault, false, false},
        // Painting: the preview paints its picture itself.
        MessageCase{"/p 9", MessageKind::Paint, 0, 0, false, false},
        MessageCase{"/s", MessageKind::Paint, 0, kDefault, false, false},
        MessageCase{"/s", MessageKind::Timer, 99, kDefault, false, false}));

using MessageRules = SaverFixture;

TEST_F(MessageRules, ThirtyMouseMovesAreToleratedTheThirtyFirstEndsTheSaver) {
  // Each pass calls start, which rebuilds the saver, so "/t" begins with a full budget and
  // shut_down not done.
  for (const char* command : {"/s", "/t"}) {
    start(command);
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(app->handle_message({app->main_window(), MessageKind::MouseMove, 0, 0}), kDefault);
    }
    EXPECT_FALSE(app->shut_down_done()) << command;
    // The budget drops by one per move and reaches 0 after exactly 30 moves; the next move ends
    // the saver.
    EXPECT_EQ(app->mouse_move_budget(), 0);
    EXPECT_EQ(app->handle_message({app->main_window(), MessageKind::MouseMove, 0, 0}), kEnds);
    EXPECT_TRUE(app->shut_down_done()) << command;
  }
}

// The setting is changed after start_up and still takes effect, and with it off the budget is
// never spent, even after 200 moves.
TEST_F(MessageRules, MouseMovesNeverEndTheSaverWithExitOnMouseMoveOff) {
  start("/s");
  app->settings().exit_on_mouse_move = false;
  for (int i = 0; i < 200; ++i) app->handle_message({app->main_window(), MessageKind::MouseMove, 0, 0});
  EXPECT_FALSE(app->shut_down_done());
  EXPECT_EQ(app->mouse_move_budget(), kMouseMoveBudget);
}

// 40 moves, more than end the saver in Saver mode, spend nothing and request no quit in a preview.
TEST_F(MessageRules, MouseMovesDoNotCountInAPreview) {
  start("/p 9");
  for (int i = 0; i < 40; ++i) app->handle_message({app->main_window(), MessageKind::MouseMove, 0, 0});
  EXPECT_EQ(app->mouse_move_budget(), kMouseMoveBudget);
  EXPECT_FALSE(app->quit_requested());
}

TEST_F(MessageRules, WmUserStartsTheHalfSecondTimer) {
  start("/t");
  // With fire_timers_at_once off, the timer is read back from platform.timers by window and timer
  // id.
  platform.fire_timers_at_once = false;
  EXPECT_EQ(app->handle_message({app->main_window(), MessageKind::User, 0, 0}), kDefault);
  // The extra parentheses keep the braced key's comma from splitting the macro's arguments.
  EXPECT_EQ((platform.timers[{app->main_window(), kPreviewWaitTimer}]), 500u);
}

// One Paint message draws the picture once, into the main window only.
TEST_F(MessageRules, PreviewPaintsItsPictureIntoTheWindow) {
  start("/p 9");
  app->handle_message({app->main_window(), MessageKind::Paint, 0, 0});
  EXPECT_EQ(platform.pictures_drawn, (std::vector<WindowHandle>{app->main_window()}));
}

}  // namespace
}  // namespace mossvale::testing
