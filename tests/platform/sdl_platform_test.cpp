// The SDL platform's queue, timers and windows, on SDL's off-screen video
// driver (no X server needed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

#include "platform/clock.h"
#include "platform/platform.h"

namespace mossvale {
namespace {

// Each test gets a fresh system platform on SDL's off-screen driver with the argv below and a
// window procedure that records every message in received before default processing.
class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The OpenGL driver stays loaded, so that what it keeps for the life of
    // the process is still known by name to the leak checker.
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    // Cleared so that a value from the outer environment cannot reach the tests; the XScreenSaver
    // test sets its own.
    unsetenv("XSCREENSAVER_WINDOW");
    // The count 3 matches the entries of argv.
    platform = make_system_platform(3, const_cast<char**>(argv));
    platform->set_window_procedure([this](const Message& m) {
      received.push_back(m);
      return platform->default_window_proc(m);
    });
  }
  void TearDown() override {
    // The procedure captures this and pushes into received, so it is cleared before the platform
    // that calls it is destroyed.
    platform->set_window_procedure(nullptr);
    platform.reset();
  }
  WindowHandle make_window() {
    WindowSpec window_spec;
    window_spec.style = WindowStyle::Captioned;
    // A 600 x 400 rect, which the creation test expects back as the client rect from 0,0.
    window_spec.rect = {50, 50, 650, 450};
    window_spec.class_name = "QS D3D MOSSVALE3D";
    window_spec.title = "D3D MOSSVALE3D";
    return platform->create_window(window_spec);
  }
  // Takes messages until one of `kind` comes (dispatching the others), at most `limit` messages.
  bool wait_for(MessageKind kind, Message& out, int limit = 1000) {
    // Gives up after limit messages, so a message that never comes fails the test instead of
    // hanging it.
    for (int i = 0; i < limit; ++i) {
      // get_message returns false once it takes the quit message, which counts as success only
      // when Quit was awaited.
      if (!platform->get_message(out)) return kind == MessageKind::Quit;
      if (out.kind == kind) return true;
      platform->dispatch_message(out);
    }
    return false;
  }

  // The program name contains a space, so command_line must quote it.
  const char* argv[3] = {"/usr/games/my saver", "/p", "1234"};
  std::unique_ptr<Platform> platform;
  std::vector<Message> received;
};

TEST_F(SdlPlatformTest, CommandLineQuotesTheProgramName) {
  EXPECT_EQ(platform->command_line(), "\"/usr/games/my saver\" /p 1234");
}

TEST_F(SdlPlatformTest, WindowsAnnounceTheirCreationAndDestruction) {
  const WindowHandle window = make_window();
  ASSERT_NE(window, kNoWindow);
  EXPECT_NE(platform->sdl_window(window), nullptr);
  EXPECT_EQ(platform->client_rect(window), (Rect{0, 0, 600, 400}));
  // Creation is announced through the procedure before create_window returns, so received already
  // holds Create.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].kind, MessageKind::Create);
  EXPECT_EQ(received[0].window, window);

  platform->destroy_window(window);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].kind, MessageKind::Destroy);
  EXPECT_EQ(platform->sdl_window(window), nullptr);
  // A handle already destroyed sends no second Destroy.
  platform->destroy_window(window);  // a second time: ignored
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(SdlPlatformTest, CloseByDefaultDestroysTheWindow) {
  const WindowHandle window = make_window();
  // Default processing of Close destroys the window, which the recording procedure sees as a
  // Destroy message.
  platform->default_window_proc({window, MessageKind::Close, 0, 0});
  EXPECT_EQ(received.back().kind, MessageKind::Destroy);
  EXPECT_EQ(platform->sdl_window(window), nullptr);
}

TEST_F(SdlPlatformTest, PostedMessagesComeInOrderBeforeTimers) {
  const WindowHandle window = make_window();
  // The timer, id 7 with period 1, is set first, yet both posted messages still come before it.
  platform->set_timer(window, 7, 1);
  platform->post_message({window, MessageKind::User, 1, 0});
  platform->post_message({window, MessageKind::User, 2, 0});
  Message m;
  ASSERT_TRUE(platform->get_message(m));
  EXPECT_EQ(m.kind, MessageKind::User);
  EXPECT_EQ(m.wparam, 1u);
  ASSERT_TRUE(platform->get_message(m));
  EXPECT_EQ(m.wparam, 2u);
  // wait_for dispatches any other messages in between.
  ASSERT_TRUE(wait_for(MessageKind::Timer, m));
  EXPECT_EQ(m.window, window);
  EXPECT_EQ(m.wparam, 7u);
  // A periodic timer comes again.
  ASSERT_TRUE(wait_for(MessageKind::Timer, m));
  EXPECT_EQ(m.wparam, 7u);
}

TEST_F(SdlPlatformTest, KilledTimersAndTimersOfDestroyedWindowsStop) {
  const WindowHandle a = make_window();
  const WindowHandle b = make_window();
  platform->set_timer(a, 1, 1);
  platform->set_timer(b, 7, 1);
  // Kill and destroy both happen before any message is taken, so timers 1 and 7 must never arrive;
  // each of the five waits fails on a timer of another window or id.
  platform->kill_timer(a, 1);
  platform->destroy_window(b);
  // Only messages posted from now on can come: none is a timer.
  platform->set_timer(a, 3, 1);
  Message m;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(wait_for(MessageKind::Timer, m));
    EXPECT_EQ(m.window, a);
    EXPECT_EQ(m.wparam, 3u);
  }
}

TEST_F(SdlPlatformTest, QuitMessageEndsGetMessage) {
  platform->post_quit_message(0);
  Message m;
  EXPECT_FALSE(platform->get_message(m));
  // Even when returning false, get_message fills m with the Quit message, and peek then finds
  // nothing left.
  EXPECT_EQ(m.kind, MessageKind::Quit);
  EXPECT_FALSE(platform->peek_message(m));
}

TEST_F(SdlPlatformTest, XScreenSaverWindowFromTheEnvironment) {
  struct Case {
    const char* value;
    std::optional<WindowHandle> window;
  };
  // Decimal and 0x-prefixed hex are read, and a trailing newline is allowed; zero, words, trailing
  // garbage and values wider than 32 bits give nullopt.
  for (const Case c : {Case{"0x2A00007", 0x2A00007}, Case{"44040199", 44040199}, Case{"0x2A00007\n", 0x2A00007},
                       Case{"", std::nullopt}, Case{"0", std::nullopt}, Case{"window", std::nullopt},
                       Case{"12abc", std::nullopt}, Case{"0x1FFFFFFFF", std::nullopt}}) {
    setenv("XSCREENSAVER_WINDOW", c.value, 1);
    EXPECT_EQ(platform->xscreensaver_window(), c.window) << c.value;
  }
  unsetenv("XSCREENSAVER_WINDOW");
  EXPECT_EQ(platform->xscreensaver_window(), std::nullopt);
}

TEST_F(SdlPlatformTest, OneAttachedPrimaryDisplayAndNoPasswordServices) {
  const std::vector<DisplayDevice> displays = platform->display_devices();
  ASSERT_FALSE(displays.empty());
  // Masked so that only these two flags are checked, and both must be set.
  EXPECT_EQ(displays[0].state_flags & (DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE),
            DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
  EXPECT_FALSE(displays[0].desktop_rect.empty());
  EXPECT_FALSE(platform->is_windows_9x());
  // No password library can be loaded, so the handle is 0 and a lookup on handle 0 gives nullptr.
  EXPECT_EQ(platform->load_library("PASSWORD.CPL"), 0u);
  EXPECT_EQ(platform->library_function(0, "VerifyScreenSavePwd"), nullptr);
  std::int64_t frequency = 0;
  EXPECT_TRUE(platform->performance_frequency(frequency));
  EXPECT_GT(frequency, 0);
  const std::int64_t first = platform->performance_counter();
  // The counter must not go backwards between calls.
  EXPECT_GE(platform->performance_counter(), first);
}

TEST_F(SdlPlatformTest, ChildWindowWithoutAnXServerOrParentFails) {
  WindowSpec window_spec;
  window_spec.style = WindowStyle::Child;
  // With parent 0 and no X server, creation fails, and the check below shows that no Create
  // message is sent.
  window_spec.parent = 0;
  window_spec.rect = {0, 0, 155, 115};
  EXPECT_EQ(platform->create_window(window_spec), kNoWindow);
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace mossvale
