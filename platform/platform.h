#pragma once
// The platform services the shell relies on: windows, the message queue and
// timers, the cursor, message boxes, the display list, the one-instance
// lookup, run-time library lookup, the system version and the clocks.
//
// The shell talks only to this interface. The real implementation
// (make_system_platform, platform/sdl_platform.cpp) sits on SDL2 and Xlib; tests
// hand the shell a fake so that the message handling runs without a display.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "platform/window.h"

struct SDL_Window;

namespace mossvale {

enum class WindowStyle {
  Child,      // a child of the parent window (the preview inside another program's window)
  Popup,      // a borderless full-screen window on one display (topmost)
  Captioned,  // an ordinary window with caption, system menu and minimise box
  Desktop,    // a borderless window of the desktop type, below every other window, never focused
  Spanning,   // a borderless topmost window exactly at its rectangle over several displays, focused
};

struct WindowSpec {
  WindowStyle style = WindowStyle::Captioned;
  Rect rect;                       // client area; for Child, relative to the parent
  WindowHandle parent = kNoWindow;
  bool topmost = false;
  std::string class_name;
  std::string title;
};

enum class MessageBoxIcon { NoIcon, Warning, Error };

// One display device as the display list reports it.
struct DisplayDevice {
  std::string description;          // the adapter's description
  std::string monitor_description;  // the description of its first monitor ("" when none)
  std::uint32_t state_flags = 0;    // DISPLAY_DEVICE_* below
  Rect desktop_rect;                // position and size of its current mode on the desktop
};
constexpr std::uint32_t DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
constexpr std::uint32_t DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;
constexpr std::uint32_t DISPLAY_DEVICE_MIRRORING_DRIVER = 0x8;

// A picture in memory: top-down rows of 0x00RRGGBB pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// The message handler every dispatched message goes to (the window procedure).
using WindowProcedure = std::function<std::intptr_t(const Message&)>;

using LibraryHandle = std::uintptr_t;  // 0 = not loaded

class Platform {
 public:
  virtual ~Platform() = default;

  // --- windows --------------------------------------------------------
  // The procedure receives Create during create_window, Destroy during
  // destroy_window, and every message passed to dispatch_message.
  virtual void set_window_procedure(WindowProcedure procedure) = 0;
  // Creates and shows a window; kNoWindow on failure.
  virtual WindowHandle create_window(const WindowSpec& window_spec) = 0;
  // Takes a window that another program owns (for example the one named by
  // XSCREENSAVER_WINDOW) as one of ours to draw into; kNoWindow on failure.
  virtual WindowHandle adopt_window(WindowHandle foreign) = 0;
  // Destroys the window and its child windows. Unknown or already destroyed
  // windows are ignored.
  virtual void destroy_window(WindowHandle window) = 0;
  virtual Rect client_rect(WindowHandle window) = 0;
  // The SDL window behind a window of ours (for the OpenGL context), or null.
  virtual SDL_Window* sdl_window(WindowHandle window) = 0;
  // Shows a picture at (0, 0) of the window at its own size.
  virtual void draw_picture(WindowHandle window, const Picture& picture) = 0;
  // True while nothing of the window can be seen: other windows cover all of
  // it, or the screen is blanked or locked. Drawing it then is wasted work.
  virtual bool window_out_of_sight(WindowHandle) { return false; }
  // Whether a Spanning window can be placed over several displays (on X;
  // a Wayland client cannot place its windows).
  virtual bool can_span_displays() { return false; }

  // --- message queue and timers ---------------------------------------
  // Takes the next message if there is one (never waits).
  virtual bool peek_message(Message& out) = 0;
  // Waits for the next message; false when it is Quit.
  virtual bool get_message(Message& out) = 0;
  virtual void post_message(const Message& message) = 0;
  virtual void post_quit_message(int exit_code) = 0;
  virtual std::intptr_t dispatch_message(const Message& message) = 0;
  // What happens to a message nobody else handles.
  virtual std::intptr_t default_window_proc(const Message& message) = 0;
  // Timer messages arrive through the queue on this thread, at the earliest
  // `milliseconds` after the call and then every period.
  virtual void set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds) = 0;
  virtual void kill_timer(WindowHandle window, std::uintptr_t id) = 0;
  // Sleeps for up to `milliseconds`, waking early when input arrives.
  virtual void wait_for_input(std::uint32_t) {}

  // --- user interface -------------------------------------------------
  virtual void hide_cursor() = 0;
  virtual void message_box(WindowHandle owner, std::string_view text, std::string_view caption,
                           MessageBoxIcon icon) = 0;
  // True when a top-level window of this class or with this title exists.
  // An empty argument is not searched for.
  virtual bool find_top_level_window(std::string_view class_name, std::string_view title) = 0;
  virtual std::vector<DisplayDevice> display_devices() = 0;

  // --- system ---------------------------------------------------------
  // The full command line: the program name (quoted) followed by the arguments.
  virtual std::string command_line() = 0;
  // The window named by the XSCREENSAVER_WINDOW environment variable, if any.
  virtual std::optional<WindowHandle> xscreensaver_window() = 0;
  // True on the Windows 95/98/Me platform (never on Linux).
  virtual bool is_windows_9x() = 0;
  // A DWORD value of the user's system settings (for example
  // "Control Panel\Desktop" "ScreenSaveUsePassword"), when it can be read.
  virtual std::optional<std::uint32_t> read_user_dword(std::string_view key,
                                                       std::string_view value) = 0;
  // Run-time libraries of the system (the screen-saver password services).
  virtual LibraryHandle load_library(std::string_view name) = 0;
  virtual void* library_function(LibraryHandle library, std::string_view name) = 0;
  virtual void free_library(LibraryHandle library) = 0;

  // --- clocks ---------------------------------------------------------
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual std::uint32_t milliseconds() = 0;
  // Ticks per second of the performance counter; false when there is none.
  virtual bool performance_frequency(std::int64_t& ticks_per_second) = 0;
  virtual std::int64_t performance_counter() = 0;

  // --- ending and start-up failures --------------------------------------
  // Until the program holds something to put back, SIGTERM, SIGINT and
  // SIGHUP end it at once with exit code 0; from this call on they only
  // raise the flag the message queue turns into a quit message.
  virtual void end_through_shut_down() {}
  // Why no OpenGL drawing is possible here, in the system's terms (no X
  // display, no GLX on it, what the driver said); empty when unknown.
  virtual std::string graphics_failure_cause() { return {}; }
};

// The SDL2/X11 platform. `argv` gives the command line.
std::unique_ptr<Platform> make_system_platform(int argc, char** argv);

}  // namespace mossvale
