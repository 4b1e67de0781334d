/*
 * Finds why OpenGL drawing cannot start, checking step by step: SDL's current video driver, the
 * DISPLAY variable, a connection to that X server, its GLX extension, and finally a real hidden
 * window and context whose GL_VERSION must be at least 3. The first step that fails gives the
 * one-line message, and try_opengl restores any OpenGL context that was current before it.
 */
#include "platform/graphics_diagnosis.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace mossvale {
namespace {

// The two glGetString names are spelled out here because glGetString is reached through
// SDL_GL_GetProcAddress rather than an OpenGL header.
constexpr unsigned kGlVersionString = 0x1F02;  // GL_VERSION
constexpr unsigned kGlRenderer = 0x1F01;       // GL_RENDERER
constexpr int kNeededMajor = 3;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string sdl_error() {
  const char* error = SDL_GetError();
  // An empty SDL error string is replaced so every message keeps a reason after the colon.
  return error != nullptr && *error != '\0' ? error : "no reason given";
}

// Makes a small hidden OpenGL window and context as the device would, and
// says what failed; empty when both come up with a new enough OpenGL.
std::string try_opengl(const std::string& display) {
  // Video not initialised is put down to the display, since SDL's video start-up is where an
  // unusable display shows up.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return "No X display: SDL cannot use " + quoted(display) + ": " + sdl_error() + ".";
  // Clearing first means a later sdl_error() reports these calls, not older ones.
  SDL_ClearError();
  SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return "No OpenGL window on display " + quoted(display) + ": " + sdl_error() + ".";
  std::string cause;
  // Creating a context makes it current, so the caller's context and window are saved to put back
  // afterwards.
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_Window* previous_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    cause = "The OpenGL driver refused a context on display " + quoted(display) + ": " + sdl_error() + ".";
  } else {
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* version = get_string ? reinterpret_cast<const char*>(get_string(kGlVersionString)) : nullptr;
    const char* renderer = get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
    int major = 0;
    // sscanf reads the leading major number: "4.6 Mesa ..." gives 4 and passes, "2.1 ..." gives 2
    // and is reported too old.
    if (version == nullptr || std::sscanf(version, "%d", &major) != 1 || major < kNeededMajor) {
      cause = "OpenGL " + std::string(version ? version : "(no version)") + " from " +
              std::string(renderer ? renderer : "an unknown renderer") + " on display " + quoted(display) +
              " is too old: 3.0 or later is needed.";
    }
    SDL_GL_DeleteContext(context);
  }
  // The probe context is already deleted, so the saved one is made current again only if there was
  // one.
  if (previous != nullptr) SDL_GL_MakeCurrent(previous_window, previous);
  SDL_DestroyWindow(window);
  return cause;
}

}  // namespace

std::string describe_graphics_failure() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // A driver other than x11 was chosen on purpose, so the X checks below would not explain
  // anything.
  if (driver != nullptr && std::string_view(driver) != "x11") return {};  // an invisible driver asked for by name
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return "No X display: DISPLAY is not set (start it from an X session).";
  const std::string display = name;
  Display* connection = XOpenDisplay(name);
  if (connection == nullptr) return "No X display: cannot connect to X server " + quoted(display) + ".";
  int opcode = 0, event = 0, error = 0;
  const bool glx = XQueryExtension(connection, "GLX", &opcode, &event, &error) != 0;
  // The probe connection is closed before try_opengl, which works through SDL's own connection.
  XCloseDisplay(connection);
  if (!glx) return "No OpenGL on display " + quoted(display) + ": its X server has no GLX extension.";
  return try_opengl(display);
}

}  // namespace mossvale
