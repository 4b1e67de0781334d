// The platform on SDL2, with Xlib where SDL has no answer (see x11_display.h).
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "platform/clock.h"
#include "platform/graphics_diagnosis.h"
#include "platform/graphics_drivers.h"
#include "platform/platform.h"
#include "platform/registry_store.h"
#include "platform/termination.h"
#include "platform/video_start.h"
#include "platform/x11_display.h"

namespace mossvale {
namespace {

// A program drawing into another program's window (a screen-saver daemon's or
// locker's, a wallpaper host's) ends inside the signal handler: the host sends
// SIGTERM and destroys that window right after, and a frame still being drawn
// into the vanished window can bring the OpenGL driver down (seen with
// llvmpipe). Nothing of the normal shut-down outlives the process.
extern "C" void end_hosted_program(int signal) {
  const char* text = signal == SIGTERM  ? "mossvale: SIGTERM received; ending.\n"
                     : signal == SIGINT ? "mossvale: SIGINT received; ending.\n"
                                        : "mossvale: SIGHUP received; ending.\n";
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
  ::_exit(0);
}

void end_in_signal_handler() {
  struct sigaction action {};
  action.sa_handler = end_hosted_program;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
  // A signal that came before: end now.
  if (termination_requested()) {
    report_termination();
    ::_exit(0);
  }
}

// Handles of windows SDL makes without an X window id (other video drivers).
constexpr WindowHandle kSdlOnlyHandleBase = WindowHandle{1} << 40;

struct WindowRecord {
  SDL_Window* sdl = nullptr;        // null for plain X child windows
  WindowHandle parent = kNoWindow;  // a window of ours this one goes with
  bool x11_child = false;           // made by X11Display::create_child_window
  bool adopted = false;             // another program's window we draw into
};

struct TimerRecord {
  std::uint32_t period = 0;
  std::uint32_t due = 0;
};

class SdlPlatform final : public Platform {
 public:
  SdlPlatform(int argc, char** argv);
  ~SdlPlatform() override;

  void set_window_procedure(WindowProcedure procedure) override { procedure_ = std::move(procedure); }
  WindowHandle create_window(const WindowSpec& window_spec) override;
  WindowHandle adopt_window(WindowHandle foreign) override;
  void destroy_window(WindowHandle window) override;
  Rect client_rect(WindowHandle window) override;
  SDL_Window* sdl_window(WindowHandle window) override;
  void draw_picture(WindowHandle window, const Picture& picture) override;
  bool window_out_of_sight(WindowHandle window) override;
  bool can_span_displays() override;
  void wait_for_input(std::uint32_t milliseconds) override;

  bool peek_message(Message& out) override;
  bool get_message(Message& out) override;
  void post_message(const Message& message) override { queue_.push_back(message); }
  void post_quit_message(int exit_code) override {
    queue_.push_back({kNoWindow, MessageKind::Quit, static_cast<std::uintptr_t>(exit_code), 0});
  }
  std::intptr_t dispatch_message(const Message& message) override {
    return procedure_ ? procedure_(message) : default_window_proc(message);
  }
  std::intptr_t default_window_proc(const Message& message) override;
  void set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds) override;
  void kill_timer(WindowHandle window, std::uintptr_t id) override { timers_.erase({window, id}); }

  void hide_cursor() override {
    if (video_) SDL_ShowCursor(SDL_DISABLE);
  }
  void message_box(WindowHandle owner, std::string_view text, std::string_view caption,
                   MessageBoxIcon icon) override;
  bool find_top_level_window(std::string_view class_name, std::string_view title) override {
    return x11_.find_window(class_name, title);
  }
  std::vector<DisplayDevice> display_devices() override;

  std::string command_line() override { return command_line_; }
  std::optional<WindowHandle> xscreensaver_window() override;
  bool is_windows_9x() override { return false; }
  std::optional<std::uint32_t> read_user_dword(std::string_view key, std::string_view name) override {
    return RegistryStore::user().read_dword(key, name);
  }
  LibraryHandle load_library(std::string_view) override { return 0; }
  void* library_function(LibraryHandle, std::string_view) override { return nullptr; }
  void free_library(LibraryHandle) override {}

  std::uint32_t milliseconds() override { return system_milliseconds(); }
  bool performance_frequency(std::int64_t& ticks) override { return system_counter_frequency(ticks); }
  std::int64_t performance_counter() override { return system_counter(); }

  void end_through_shut_down() override { set_end_at_once(false); }
  std::string graphics_failure_cause() override { return describe_graphics_failure(); }

 private:
  void mark_window(SDL_Window* window, const std::string& class_name);
  WindowHandle register_sdl_window(SDL_Window* window, WindowHandle parent, bool adopted);
  WindowHandle handle_of_sdl_id(std::uint32_t id) const;
  void pump();
  void translate(const SDL_Event& event);
  void forget_window(WindowHandle window);
  bool take(Message& out);

  std::string command_line_;
  bool video_ = false;
  WindowHandle keyboard_grab_ = kNoWindow;  // the window holding the keyboard grab
  X11Display x11_;
  WindowProcedure procedure_;
  std::map<WindowHandle, WindowRecord> windows_;
  std::map<std::pair<WindowHandle, std::uintptr_t>, TimerRecord> timers_;
  std::deque<Message> queue_;
  bool app_active_ = false;
  bool check_activation_ = false;
  WindowHandle focus_lost_window_ = kNoWindow;
  bool termination_posted_ = false;
  // The screen's blanked-or-locked state, asked of the server at most twice a second.
  bool screen_blanked_ = false;
  std::uint32_t screen_checked_at_ = 0;
  bool screen_checked_ = false;
};

SdlPlatform::SdlPlatform(int argc, char** argv) {
  // The program name comes quoted, as the original platform gave it.
  command_line_ = "\"";
  command_line_ += argc > 0 && argv[0] ? argv[0] : "mossvale";
  command_line_ += "\"";
  for (int i = 1; i < argc; ++i) {
    command_line_ += ' ';
    command_line_ += argv[i];
  }
  // A saver that loses the focus must stay on screen until it decides to end.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SIGINT, SIGTERM and SIGHUP are ours (SDL would take only the first two).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  install_termination_handlers();
  // The OpenGL library stays loaded for the life of the process, whatever SDL
  // does when its last OpenGL window goes (see the destructor).
  dlopen("libGL.so.1", RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
  spare_software_drawing_thread();
  video_ = SDL_Init(SDL_INIT_EVENTS) == 0 && start_visible_video();
  if (x11_.is_open()) end_quietly_on_connection_loss();
}

SdlPlatform::~SdlPlatform() {
  keep_graphics_drivers_loaded();
  // Our windows go (a full-screen window gives the display its mode back), but
  // SDL stays initialised until the process ends: shutting its video down
  // closes its X connection and unloads the OpenGL driver, which gains nothing
  // at exit and leaves the leak checker of test builds with nameless
  // allocations. The X server tidies up after the connection itself.
  while (!windows_.empty()) destroy_window(windows_.begin()->first);
}

WindowHandle SdlPlatform::register_sdl_window(SDL_Window* window, WindowHandle parent, bool adopted) {
  WindowHandle handle = x11_window_of(window);
  if (handle == kNoWindow) handle = kSdlOnlyHandleBase + SDL_GetWindowID(window);
  windows_[handle] = WindowRecord{window, parent, false, adopted};
  return handle;
}

WindowHandle SdlPlatform::handle_of_sdl_id(std::uint32_t id) const {
  for (const auto& [handle, record] : windows_) {
    if (record.sdl != nullptr && SDL_GetWindowID(record.sdl) == id) return handle;
  }
  return kNoWindow;
}

// The class lets another instance find the window; the black background is
// what shows until (and unless) something is drawn.
void SdlPlatform::mark_window(SDL_Window* window, const std::string& class_name) {
  set_sdl_window_class(window, class_name);
  x11_.set_black_background(x11_window_of(window));
}

WindowHandle SdlPlatform::create_window(const WindowSpec& window_spec) {
  WindowHandle handle = kNoWindow;
  if (window_spec.style == WindowStyle::Child) {
    const std::uint64_t child = x11_.create_child_window(window_spec.parent, window_spec.rect);
    if (child == 0) return kNoWindow;
    handle = child;
    windows_[handle] = WindowRecord{nullptr, kNoWindow, true, false};
  } else {
    if (!video_) return kNoWindow;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (window_spec.style == WindowStyle::Popup) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (window_spec.style == WindowStyle::Desktop) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    if (window_spec.style == WindowStyle::Spanning) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    if (window_spec.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const int width = window_spec.rect.width() > 0 ? window_spec.rect.width() : 1;
    const int height = window_spec.rect.height() > 0 ? window_spec.rect.height() : 1;
    // The visual is chosen now: with a 24-bit depth buffer the device can draw
    // straight into the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // A window manager may keep a window on one screen or move it to the
    // focused one; a window it does not manage (override-redirect) stays
    // exactly where it is put, over every display it covers, as screen
    // savers' windows on X do.
    const bool unmanaged = window_spec.style == WindowStyle::Spanning;
    if (unmanaged) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
    SDL_Window* window = SDL_CreateWindow(window_spec.title.c_str(), window_spec.rect.left, window_spec.rect.top, width, height, flags);
    if (unmanaged) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
    if (window == nullptr) return kNoWindow;
    handle = register_sdl_window(window, window_spec.parent, false);
    mark_window(window, window_spec.class_name);
    if (window_spec.style == WindowStyle::Desktop) make_sdl_window_desktop(window);
  }
  dispatch_message({handle, MessageKind::Create, 0, 0});
  if (auto it = windows_.find(handle); it != windows_.end() && it->second.sdl != nullptr) {
    SDL_ShowWindow(it->second.sdl);
    if (window_spec.style == WindowStyle::Desktop) {
      // The background: below everything, and told when something covers it whole.
      lower_sdl_window(it->second.sdl);
      x11_.watch_window(handle);
    } else {
      SDL_RaiseWindow(it->second.sdl);
      // No window manager gives a window it does not manage the keyboard: it
      // takes the keyboard itself, as screen savers on X do.
      if (window_spec.style == WindowStyle::Spanning) {
        SDL_SetWindowKeyboardGrab(it->second.sdl, SDL_TRUE);
        keyboard_grab_ = handle;
      }
    }
    // SDL can put its own class (the program's name) back while the device
    // is made and the window shown; ours must be the one left on it.
    mark_window(it->second.sdl, window_spec.class_name);
  }
  return handle;
}

WindowHandle SdlPlatform::adopt_window(WindowHandle foreign) {
  if (!video_ || foreign == kNoWindow) return kNoWindow;
  if (x11_.is_open() && x11_.client_rect(foreign).empty()) return kNoWindow;  // no such window
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(foreign)));
  if (window == nullptr) return kNoWindow;
  const WindowHandle handle = register_sdl_window(window, kNoWindow, true);
  x11_.watch_window(foreign);
  end_in_signal_handler();
  follow_foreign_window_size(window);
  dispatch_message({handle, MessageKind::Create, 0, 0});
  return handle;
}

void SdlPlatform::forget_window(WindowHandle window) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->first.first == window ? timers_.erase(it) : std::next(it);
  }
  windows_.erase(window);
  if (keyboard_grab_ == window) keyboard_grab_ = kNoWindow;
}

void SdlPlatform::destroy_window(WindowHandle window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // Windows that go with this one go first.
  for (bool again = true; again;) {
    again = false;
    for (const auto& [handle, record] : windows_) {
      if (record.parent == window) {
        destroy_window(handle);
        again = true;
        break;
      }
    }
  }
  it = windows_.find(window);
  if (it == windows_.end()) return;
  const WindowRecord record = it->second;
  dispatch_message({window, MessageKind::Destroy, 0, 0});
  forget_window(window);
  if (record.sdl != nullptr) SDL_DestroyWindow(record.sdl);  // leaves an adopted X window alone
  if (record.x11_child) x11_.destroy_window(window);
}

Rect SdlPlatform::client_rect(WindowHandle window) {
  if (auto it = windows_.find(window); it != windows_.end() && it->second.sdl != nullptr) {
    int width = 0, height = 0;
    SDL_GetWindowSize(it->second.sdl, &width, &height);
    return {0, 0, width, height};
  }
  return x11_.client_rect(window);
}

SDL_Window* SdlPlatform::sdl_window(WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.sdl;
}

void SdlPlatform::draw_picture(WindowHandle window, const Picture& picture) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  if (it->second.x11_child) x11_.draw_picture(window, picture);
}

bool SdlPlatform::window_out_of_sight(WindowHandle window) {
  if (x11_.fully_obscured(window)) return true;
  const std::uint32_t now = system_milliseconds();
  if (!screen_checked_ || now - screen_checked_at_ >= 500) {
    screen_checked_ = true;
    screen_checked_at_ = now;
    screen_blanked_ = x11_.screen_blanked();
  }
  return screen_blanked_;
}

bool SdlPlatform::can_span_displays() {
  const char* driver = video_ ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver != nullptr && std::string_view(driver) == "x11";
}

void SdlPlatform::wait_for_input(std::uint32_t milliseconds) {
  if (termination_requested() || !queue_.empty()) return;
  if (video_) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
  } else {
    SDL_Delay(milliseconds);
  }
}

std::intptr_t SdlPlatform::default_window_proc(const Message& message) {
  switch (message.kind) {
    case MessageKind::Close:
      destroy_window(message.window);
      return 0;
    case MessageKind::SetCursor:
      // The class cursor: the standard arrow.
      if (video_) SDL_ShowCursor(SDL_ENABLE);
      return 1;
    case MessageKind::SysCommand:
      if (message.wparam == SC_CLOSE) post_message({message.window, MessageKind::Close, 0, 0});
      return 0;
    default:
      return 0;
  }
}

void SdlPlatform::set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t milliseconds) {
  const std::uint32_t period = milliseconds > 0 ? milliseconds : 1;
  timers_[{window, id}] = TimerRecord{period, system_milliseconds() + period};
}

void SdlPlatform::translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      post_quit_message(0);
      return;
    case SDL_WINDOWEVENT: {
      const WindowHandle window = handle_of_sdl_id(event.window.windowID);
      if (window == kNoWindow) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          post_message({window, MessageKind::Close, 0, 0});
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          post_message({window, MessageKind::Paint, 0, 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (!app_active_) {
            app_active_ = true;
            post_message({window, MessageKind::ActivateApp, 1, 0});
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Only when the focus leaves all our windows is the program deactivated.
          check_activation_ = true;
          focus_lost_window_ = window;
          break;
        default:
          break;
      }
      return;
    }
    case SDL_KEYDOWN: {
      // Keys taken by a keyboard grab come without a window (SDL's keyboard
      // focus follows the window manager's, which never gave it one).
      WindowHandle window = handle_of_sdl_id(event.key.windowID);
      if (window == kNoWindow) window = keyboard_grab_;
      if (window != kNoWindow) {
        post_message({window, MessageKind::KeyDown, static_cast<std::uintptr_t>(event.key.keysym.sym), 0});
      }
      return;
    }
    case SDL_MOUSEBUTTONDOWN: {
      const WindowHandle window = handle_of_sdl_id(event.button.windowID);
      MessageKind kind = MessageKind::LButtonDown;
      if (event.button.button == SDL_BUTTON_RIGHT) kind = MessageKind::RButtonDown;
      else if (event.button.button == SDL_BUTTON_MIDDLE) kind = MessageKind::MButtonDown;
      else if (event.button.button != SDL_BUTTON_LEFT) return;
      if (window != kNoWindow) {
        const std::intptr_t position = (event.button.y << 16) | (event.button.x & 0xFFFF);
        post_message({window, kind, 0, position});
      }
      return;
    }
    case SDL_MOUSEMOTION: {
      const WindowHandle window = handle_of_sdl_id(event.motion.windowID);
      if (window != kNoWindow) {
        // As on the original platform the cursor is set before each move.
        post_message({window, MessageKind::SetCursor, static_cast<std::uintptr_t>(window), 0});
        const std::intptr_t position = (event.motion.y << 16) | (event.motion.x & 0xFFFF);
        post_message({window, MessageKind::MouseMove, 0, position});
      }
      return;
    }
    default:
      return;
  }
}

void SdlPlatform::pump() {
  if (termination_requested() && !termination_posted_) {
    termination_posted_ = true;
    report_termination();
    queue_.push_front({kNoWindow, MessageKind::Quit, 0, 0});
  }
  if (video_) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) translate(event);
    if (check_activation_) {
      check_activation_ = false;
      bool ours = false;
      if (SDL_Window* focus = SDL_GetKeyboardFocus()) ours = handle_of_sdl_id(SDL_GetWindowID(focus)) != kNoWindow;
      if (!ours && app_active_) {
        app_active_ = false;
        post_message({focus_lost_window_, MessageKind::ActivateApp, 0, 0});
      }
    }
  }
  for (const X11Display::Event& event : x11_.take_events()) {
    if (windows_.find(event.window) == windows_.end()) continue;
    if (event.kind == X11Display::Event::Exposed) {
      post_message({event.window, MessageKind::Paint, 0, 0});
    } else {
      // Destroyed from outside (the preview's host window went away, or the
      // screen-saver daemon's window): the window is gone already.
      const WindowRecord record = windows_[event.window];
      forget_window(event.window);
      if (record.sdl != nullptr) SDL_DestroyWindow(record.sdl);
      queue_.push_front({event.window, MessageKind::Destroy, 0, 0});
    }
  }
  // Timer messages come when nothing else is waiting.
  if (queue_.empty() && !timers_.empty()) {
    const std::uint32_t now = system_milliseconds();
    for (auto& [key, timer] : timers_) {
      if (static_cast<std::int32_t>(now - timer.due) >= 0) {
        timer.due = now + timer.period;
        post_message({key.first, MessageKind::Timer, key.second, 0});
        break;
      }
    }
  }
}

bool SdlPlatform::take(Message& out) {
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

bool SdlPlatform::peek_message(Message& out) {
  if (queue_.empty()) pump();
  return take(out);
}

bool SdlPlatform::get_message(Message& out) {
  while (!take(out)) {
    pump();
    if (!queue_.empty()) continue;
    // Wait for input, but no longer than the next timer or a short poll of
    // our own X connection.
    int wait = 10;
    const std::uint32_t now = system_milliseconds();
    for (const auto& [key, timer] : timers_) {
      const std::int32_t left = static_cast<std::int32_t>(timer.due - now);
      if (left < wait) wait = left < 0 ? 0 : left;
    }
    if (video_) {
      SDL_WaitEventTimeout(nullptr, wait);
    } else {
      SDL_Delay(static_cast<Uint32>(wait));
    }
  }
  return out.kind != MessageKind::Quit;
}

void SdlPlatform::message_box(WindowHandle owner, std::string_view text, std::string_view caption,
                              MessageBoxIcon icon) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  if (termination_requested()) {
    report_termination();
    return;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (icon == MessageBoxIcon::Error) flags = SDL_MESSAGEBOX_ERROR;
  if (icon == MessageBoxIcon::Warning) flags = SDL_MESSAGEBOX_WARNING;
  // The box waits for its button in a child process of its own (in a process
  // group of its own, as the toolkit may start a helper of its own), so that
  // a request to end (SIGTERM from a screen-saver daemon) is not held up by
  // it: the box then goes, and the program goes on to its normal shut-down.
  const std::string caption_text(caption), body(text);
  SDL_Window* parent = sdl_window(owner);
  const pid_t box = ::fork();
  if (box == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    SDL_ShowSimpleMessageBox(flags, caption_text.c_str(), body.c_str(), parent);
    ::_exit(0);
  }
  if (box < 0) {
    SDL_ShowSimpleMessageBox(flags, caption_text.c_str(), body.c_str(), parent);
    return;
  }
  // The wait below ends on a signal and takes the box and the helpers it
  // starts with it; meanwhile a signal must not end the process from its
  // handler and leave them on the screen.
  struct HeldEnd {
    bool was = set_end_at_once(false);
    ~HeldEnd() { set_end_at_once(was); }
  } held;
  ::setpgid(box, box);  // also here: whichever of the two runs first
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(box, &status, WNOHANG);
    if (done == box || (done < 0 && errno != EINTR)) return;
    if (termination_requested()) {
      ::kill(-box, SIGKILL);
      ::waitpid(box, &status, 0);
      report_termination();
      return;
    }
    SDL_Delay(10);
  }
}

std::vector<DisplayDevice> SdlPlatform::display_devices() {
  std::vector<DisplayDevice> devices;
  const int count = video_ ? SDL_GetNumVideoDisplays() : 0;
  for (int i = 0; i < count; ++i) {
    DisplayDevice device;
    const char* name = SDL_GetDisplayName(i);
    device.description = name ? name : "DISPLAY";
    device.monitor_description = device.description;
    device.state_flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (i == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0u);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0) {
      device.desktop_rect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    }
    devices.push_back(std::move(device));
  }
  if (devices.empty()) {
    // The single-screen answer: one attached primary display.
    DisplayDevice device;
    device.description = "DISPLAY";
    device.monitor_description = "DISPLAY";
    device.state_flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    device.desktop_rect = {0, 0, 640, 480};
    devices.push_back(std::move(device));
  }
  return devices;
}

std::optional<WindowHandle> SdlPlatform::xscreensaver_window() {
  const char* text = std::getenv("XSCREENSAVER_WINDOW");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n')) ++end;
  if (end == nullptr || *end != '\0' || value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<WindowHandle>(value);
}

}  // namespace

std::unique_ptr<Platform> make_system_platform(int argc, char** argv) {
  return std::make_unique<SdlPlatform>(argc, argv);
}

}  // namespace mossvale
