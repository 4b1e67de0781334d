// Kept apart: the SDL window-manager header pulls in Xlib and its macros.
#include "platform/x11_display.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>

namespace mossvale {

// Returns 0 for a null window, when SDL gives no window-manager info, or when the window is not on
// X (another video driver); callers take 0 as no X window.
std::uint64_t x11_window_of(SDL_Window* window) {
  if (window == nullptr) return 0;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the caller's SDL version filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uint64_t>(info.info.x11.window);
}

void set_sdl_window_class(SDL_Window* window, const std::string& class_name) {
  if (window == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // A copy, since XClassHint holds non-const char pointers; the one name serves as both instance
  // name and class.
  std::string name = class_name;
  XClassHint hint{};
  hint.res_name = name.data();
  hint.res_class = name.data();
  XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
  XFlush(info.info.x11.display);
}

namespace {

bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  if (window == nullptr) return false;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void make_sdl_window_desktop(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  // Marks the window as a desktop for window managers that follow EWMH, replacing any type already
  // set.
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  XChangeProperty(display, xwindow, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&desktop), 1);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  // Below other windows, on every workspace, and kept out of taskbar and pager.
  const Atom states[] = {XInternAtom(display, "_NET_WM_STATE_BELOW", False),
                         XInternAtom(display, "_NET_WM_STATE_STICKY", False),
                         XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                         XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states), 4);
  // On every workspace.
  const Atom workspace = XInternAtom(display, "_NET_WM_DESKTOP", False);
  // Xlib takes format-32 property data as longs, hence a long here rather than a 32-bit type.
  const long all = 0xFFFFFFFF;
  XChangeProperty(display, xwindow, workspace, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&all), 1);
  // Existing hints are kept and only the input hint changes; input False asks the window manager
  // not to give this window the keyboard focus.
  if (XWMHints* hints = XGetWMHints(display, xwindow)) {
    hints->flags |= InputHint;
    hints->input = False;
    XSetWMHints(display, xwindow, hints);
    XFree(hints);
  } else {
    // No hints yet: a fresh set carrying only the input hint.
    XWMHints fresh{};
    fresh.flags = InputHint;
    fresh.input = False;
    XSetWMHints(display, xwindow, &fresh);
  }
  XFlush(display);
}

void lower_sdl_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return;
  XLowerWindow(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
}

void follow_foreign_window_size(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
  // Keeps this connection's existing event mask on the foreign window and adds structure events,
  // so its resizes and destruction are reported without losing what was already selected.
  XSelectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask | StructureNotifyMask);
  XFlush(info.info.x11.display);
}

}  // namespace mossvale
