// A small X client for the window checks of the saver:
//   x_helper host WIDTH HEIGHT [TITLE]
//                                makes a top-level window, prints its id in
//                                decimal, and keeps it until stdin closes
//   x_helper close ID            asks the window to close (WM_DELETE_WINDOW),
//                                as a window manager's close button does
//   x_helper uncovered ID        prints how many pixels of the window still
//                                show the host's own colour
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr unsigned long kHostColour = 0x406080;  // a blue-grey the saver must cover

int host(Display* display, int width, int height, const char* title) {
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10,
                                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                            0, kHostColour);
  XStoreName(display, window, title);
  XMapWindow(display, window);
  XSync(display, False);
  std::printf("%lu\n", static_cast<unsigned long>(window));
  std::fflush(stdout);
  // Live until stdin closes (or says anything).
  char c;
  while (read(0, &c, 1) < 0) {
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  return 0;
}

int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

// The window's pixels as shown, children included (a 24-bit TrueColor screen).
int uncovered(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return 2;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 2;
  long count = 0;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      if ((XGetPixel(image, x, y) & 0xFFFFFF) == kHostColour) ++count;
    }
  }
  XDestroyImage(image);
  std::printf("%ld\n", count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_helper: no display\n");
    return 2;
  }
  int result = 2;
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "host") == 0) {
    result = host(display, std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 ? argv[4] : "preview host");
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    result = close_window(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (argc == 3 && std::strcmp(argv[1], "uncovered") == 0) {
    result = uncovered(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else {
    std::fprintf(stderr, "usage: x_helper host W H [TITLE] | close ID | uncovered ID\n");
  }
  XCloseDisplay(display);
  return result;
}
