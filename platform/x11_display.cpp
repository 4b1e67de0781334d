/*
 * Keeps a second Xlib connection beside SDL's and does window work through it: child windows made,
 * measured, drawn into and destroyed, foreign windows watched, the window tree searched and the
 * screen's blanking queried. The constructor installs an error handler that counts X errors on
 * this connection instead of ending the program. Each method wraps its requests in an ErrorTrap
 * that syncs before and after them to learn whether any failed. Events are read only in
 * take_events, which also keeps the obscured set that fully_obscured reads.
 */
#include "platform/x11_display.h"

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mossvale {
namespace {

// X errors on our own connection (a window id that names no window, a window
// destroyed while we look at it) are expected: they are counted, never fatal.
// Errors on any other connection go to the handler that was there before,
// unless that is Xlib's default, which would end the program: a saver must not
// die of a stray error about a window that is already gone, so such errors are
// only reported.
Display* g_own_display = nullptr;
// Errors on g_own_display so far; ErrorTrap compares this count before and after a batch of
// requests.
int g_errors = 0;
// The handler found at start-up, kept only when it is neither Xlib's default nor on_x_error
// itself.
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  if (display == g_own_display) {
    ++g_errors;
    return 0;
  }
  if (g_previous_handler != nullptr) return g_previous_handler(display, event);
  char text[256] = {};
  XGetErrorText(display, event->error_code, text, sizeof text - 1);
  std::fprintf(stderr, "mossvale: X error ignored: %s (request %d, resource 0x%lx)\n", text,
               static_cast<int>(event->request_code), static_cast<unsigned long>(event->resourceid));
  return 0;
}

// Counts the errors of the requests made while it lives.
class ErrorTrap {
 public:
  // Syncing first makes errors of earlier requests arrive now, so they are counted before start_
  // and not blamed on this batch.
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    start_ = g_errors;
  }
  bool failed() {
    // Waits for replies to everything sent, so every error of this batch has been counted before
    // the comparison.
    XSync(display_, False);
    return g_errors != start_;
  }

 private:
  Display* display_;
  int start_ = 0;
};

bool text_property_is(Display* display, Window window, Atom property, Atom type, std::string_view text) {
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual_type, &actual_format,
                         &count, &after, &data) != Success || data == nullptr) {
    return false;
  }
  // Only 8-bit data counts, and the whole text must be equal, not just a prefix of it.
  const bool same = actual_format == 8 && std::string_view(reinterpret_cast<char*>(data), count) == text;
  XFree(data);
  return same;
}

bool window_matches(Display* display, Window window, std::string_view class_name, std::string_view title) {
  // An empty class name or title skips that test, so with both empty no window ever matches.
  if (!class_name.empty()) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
      // Either part of WM_CLASS may match: the instance name or the class name.
      const bool same = (hint.res_class != nullptr && class_name == hint.res_class) ||
                        (hint.res_name != nullptr && class_name == hint.res_name);
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (same) return true;
    }
  }
  if (!title.empty()) {
    if (text_property_is(display, window, XA_WM_NAME, XA_STRING, title)) return true;
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (text_property_is(display, window, net_name, utf8, title)) return true;
  }
  return false;
}

bool search_tree(Display* display, Window window, std::string_view class_name, std::string_view title,
                 int depth) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool found = false;
  // Each child is tested itself before its subtree, and the loop stops at the first match; depth 1
  // tests only the direct children.
  for (unsigned int i = 0; i < count && !found; ++i) {
    found = window_matches(display, children[i], class_name, title) ||
            (depth > 1 && search_tree(display, children[i], class_name, title, depth - 1));
  }
  if (children) XFree(children);
  return found;
}

int on_connection_lost(Display*) {
  static constexpr char kText[] = "mossvale: lost the connection to the X server; ending.\n";
  // write and _exit go straight to the system, bypassing stdio buffers, atexit handlers and
  // destructors; Xlib ends the process itself if this handler returns, so it never returns.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(0);
}

}  // namespace

void end_quietly_on_connection_loss() { XSetIOErrorHandler(on_connection_lost); }

X11Display::X11Display() {
  // Without DISPLAY the object stays closed and the methods give their empty results.
  if (std::getenv("DISPLAY") == nullptr) return;
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  g_own_display = display_;
  // Xlib's default handler, found by installing it for a moment.
  const XErrorHandler current = XSetErrorHandler(nullptr);
  // XSetErrorHandler(nullptr) installed the default and returned the handler in place; putting
  // that one back returns the default's address.
  const XErrorHandler xlib_default = XSetErrorHandler(current);
  XErrorHandler previous = XSetErrorHandler(on_x_error);
  // A second X11Display would find on_x_error already installed and must not chain to itself.
  if (previous != on_x_error && previous != xlib_default) g_previous_handler = previous;
}

X11Display::~X11Display() {
  if (display_ == nullptr) return;
  XCloseDisplay(display_);
  g_own_display = nullptr;
}

std::uint64_t X11Display::create_child_window(std::uint64_t parent, const Rect& rect) {
  if (display_ == nullptr || parent == 0) return 0;
  ErrorTrap trap(display_);
  const unsigned long black = BlackPixel(display_, DefaultScreen(display_));
  // X refuses a zero width or height, so an empty rect still gives a 1-by-1 window.
  const Window window = XCreateSimpleWindow(display_, static_cast<Window>(parent), rect.left, rect.top,
                                            static_cast<unsigned>(rect.width() > 0 ? rect.width() : 1),
                                            static_cast<unsigned>(rect.height() > 0 ? rect.height() : 1),
                                            0, black, black);
  if (trap.failed() || window == 0) return 0;
  // Exposure leads to Exposed events for redrawing, and StructureNotify to the Destroyed event,
  // both read in take_events.
  XSelectInput(display_, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display_, window);
  if (trap.failed()) return 0;
  return window;
}

void X11Display::destroy_window(std::uint64_t window) {
  if (display_ == nullptr || window == 0) return;
  ErrorTrap trap(display_);
  XDestroyWindow(display_, static_cast<Window>(window));
  trap.failed();
}

Rect X11Display::client_rect(std::uint64_t window) {
  if (display_ == nullptr || window == 0) return {};
  ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  const Status ok = XGetWindowAttributes(display_, static_cast<Window>(window), &attributes);
  if (trap.failed() || !ok) return {};
  return {0, 0, attributes.width, attributes.height};
}

void X11Display::watch_window(std::uint64_t window) {
  if (display_ == nullptr || window == 0) return;
  ErrorTrap trap(display_);
  XSelectInput(display_, static_cast<Window>(window), StructureNotifyMask | VisibilityChangeMask);
  trap.failed();
}

bool X11Display::fully_obscured(std::uint64_t window) const { return obscured_.count(window) != 0; }

bool X11Display::screen_blanked() {
  if (display_ == nullptr) return false;
  ErrorTrap trap(display_);
  const Window root = DefaultRootWindow(display_);
  // Three sources are asked in turn, each later one only when the earlier ones did not report
  // blanking.
  bool blanked = false;
  int event_base = 0, error_base = 0;
  if (XScreenSaverQueryExtension(display_, &event_base, &error_base)) {
    if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
      // The server's own saver counts only while it is actually on, not merely enabled.
      if (XScreenSaverQueryInfo(display_, root, info) && info->state == ScreenSaverOn) blanked = true;
      XFree(info);
    }
  }
  if (!blanked && DPMSQueryExtension(display_, &event_base, &error_base) && DPMSCapable(display_)) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // Blanked when DPMS is enabled and the monitors are in standby, suspend or off.
    if (DPMSInfo(display_, &level, &enabled) && enabled && level != DPMSModeOn) blanked = true;
  }
  if (!blanked) {
    // XScreenSaver's state on the root window: the first word names BLANK or LOCK while active.
    const Atom status = XInternAtom(display_, "_SCREENSAVER_STATUS", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (status != None &&
        XGetWindowProperty(display_, root, status, 0, 3, False, XA_INTEGER, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      if (format == 32 && count > 0) {
        // Xlib hands 32-bit property data to clients as an array of long, hence the unsigned long.
        const Atom state = static_cast<Atom>(reinterpret_cast<unsigned long*>(data)[0]);
        blanked = state == XInternAtom(display_, "BLANK", True) || state == XInternAtom(display_, "LOCK", True);
        // A BLANK or LOCK atom that was never interned looks up as None, which must not let a None
        // word count as blanked.
        if (state == None) blanked = false;
      }
      XFree(data);
    }
  }
  trap.failed();
  return blanked;
}

void X11Display::set_black_background(std::uint64_t window) {
  if (display_ == nullptr || window == 0) return;
  ErrorTrap trap(display_);
  XSetWindowBackground(display_, static_cast<Window>(window), BlackPixel(display_, DefaultScreen(display_)));
  XClearWindow(display_, static_cast<Window>(window));
  trap.failed();
}

void X11Display::draw_picture(std::uint64_t window, const Picture& picture) {
  if (display_ == nullptr || window == 0) return;
  ErrorTrap trap(display_);
  XClearWindow(display_, static_cast<Window>(window));
  if (picture.width > 0 && picture.height > 0 &&
      picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height) {
    const int screen = DefaultScreen(display_);
    Visual* visual = DefaultVisual(display_, screen);
    const int depth = DefaultDepth(display_, screen);
    XImage* image = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                                 32, 0);
    if (image != nullptr) {
      image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line),
                                                   static_cast<std::size_t>(picture.height)));
      if (image->data != nullptr) {
        // Place each 8-bit channel under the visual's mask.
        auto place = [](std::uint32_t value8, unsigned long mask) -> unsigned long {
          // A zero mask would make the shift search below loop forever, so it contributes nothing
          // instead.
          if (mask == 0) return 0;
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          int bits = 0;
          while ((mask >> (shift + bits)) & 1) ++bits;
          // Worked example: mask 0xF800 gives shift 11 and bits 5, then 255 >> 3 = 31, and 31 <<
          // 11 = 0xF800.
          const unsigned long scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
          return (scaled << shift) & mask;
        };
        for (int y = 0; y < picture.height; ++y) {
          for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            const unsigned long pixel = place((rgb >> 16) & 0xFF, visual->red_mask) |
                                        place((rgb >> 8) & 0xFF, visual->green_mask) |
                                        place(rgb & 0xFF, visual->blue_mask);
            XPutPixel(image, x, y, pixel);
          }
        }
        GC gc = XCreateGC(display_, static_cast<Window>(window), 0, nullptr);
        XPutImage(display_, static_cast<Window>(window), gc, image, 0, 0, 0, 0,
                  static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
        XFreeGC(display_, gc);
      }
      XDestroyImage(image);  // frees the pixel data too
    }
  }
  trap.failed();
}

bool X11Display::find_window(std::string_view class_name, std::string_view title) {
  if (display_ == nullptr) return false;
  ErrorTrap trap(display_);
  bool found = false;
  for (int screen = 0; screen < ScreenCount(display_) && !found; ++screen) {
    // Top-level windows, and the clients inside window-manager frames.
    found = search_tree(display_, RootWindow(display_, screen), class_name, title, 3);
  }
  trap.failed();
  return found;
}

std::vector<X11Display::Event> X11Display::take_events() {
  std::vector<Event> events;
  if (display_ == nullptr) return events;
  // XPending flushes and counts the queued events, so the loop drains what is there without
  // blocking.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // Count 0 marks the last Expose of a series, so one Exposed event is reported per series of
    // rectangles.
    if (event.type == Expose && event.xexpose.count == 0) {
      events.push_back({Event::Exposed, event.xexpose.window});
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == event.xdestroywindow.event) {
      // Forgetting the id keeps a later window that reuses it from starting out as obscured.
      obscured_.erase(event.xdestroywindow.window);
      events.push_back({Event::Destroyed, event.xdestroywindow.window});
    } else if (event.type == VisibilityNotify) {
      if (event.xvisibility.state == VisibilityFullyObscured) {
        obscured_.insert(event.xvisibility.window);
      } else {
        obscured_.erase(event.xvisibility.window);
      }
    }
  }
  return events;
}

}  // namespace mossvale
