#pragma once
// The platform's own connection to the X server, for what SDL does not offer:
// child windows inside another program's window (the preview), pictures drawn
// into them, the search of top-level windows for another instance, window
// classes and backgrounds, and the notice that a window was destroyed.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct _XDisplay;

namespace mossvale {

// A lost connection to the X server (the server ended or crashed) ends the
// program at once with exit code 0 and a line on standard error, instead of
// Xlib's exit code 1: nothing can be drawn or shut down over a dead connection.
void end_quietly_on_connection_loss();

// The X window id behind an SDL window (0 when SDL does not run on X11).
std::uint64_t x11_window_of(SDL_Window* window);

// Gives an SDL window the class `class_name` on SDL's own X connection, in
// order after the class SDL gave it (the program's name) and whether or not
// our own connection could be opened.
void set_sdl_window_class(SDL_Window* window, const std::string& class_name);

// Makes a hidden SDL window a desktop background on SDL's own X connection:
// the desktop window type, kept below the others on every workspace, out of
// task bars and pagers, and never given the keyboard focus.
void make_sdl_window_desktop(SDL_Window* window);
// Puts an SDL window below all its siblings.
void lower_sdl_window(SDL_Window* window);
// Lets SDL's own X connection hear of an adopted window's size changes (SDL
// otherwise keeps the size it read when it adopted the window), so that a
// host window that is resized is drawn whole at its new size.
void follow_foreign_window_size(SDL_Window* window);

class X11Display {
 public:
  // Connects to $DISPLAY; is_open() is false when there is no X server.
  X11Display();
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  bool is_open() const { return display_ != nullptr; }

  // A black child window filling `rect` of `parent`, mapped, reporting its
  // exposure and destruction; 0 when the parent does not exist.
  std::uint64_t create_child_window(std::uint64_t parent, const Rect& rect);
  void destroy_window(std::uint64_t window);
  // Size of a window as {0, 0, width, height}; empty when it does not exist.
  Rect client_rect(std::uint64_t window);
  // Tells us when the window is destroyed (StructureNotify), and follows
  // whether other windows cover it whole (VisibilityNotify).
  void watch_window(std::uint64_t window);
  // True when the last visibility notice of a watched window said fully obscured.
  bool fully_obscured(std::uint64_t window) const;
  // True while the screen is blanked or locked: the server's screen saver on,
  // the monitors powered down, or XScreenSaver blanking or locking.
  bool screen_blanked();
  // Gives the window a black background (what shows until something is drawn).
  void set_black_background(std::uint64_t window);
  void draw_picture(std::uint64_t window, const Picture& picture);
  // True when a window of this class or with this title exists anywhere
  // below the root (top-level windows and their window-manager frames).
  bool find_window(std::string_view class_name, std::string_view title);

  struct Event {
    enum Kind { Exposed, Destroyed } kind;
    std::uint64_t window;
  };
  // Events of the windows made or watched here that arrived since the last call.
  std::vector<Event> take_events();

 private:
  ::_XDisplay* display_ = nullptr;
  std::set<std::uint64_t> obscured_;  // watched windows covered whole
};

}  // namespace mossvale
