#pragma once
// The OpenGL device: Direct3D 8 semantics over OpenGL 2.1 fixed function (with
// framebuffer objects and clip control where the stack has them).
//
// It draws into a framebuffer object the size of the back buffer (with the
// asked multisampling and depth format); present() copies that to the window,
// scaled to the window's size, through the gamma ramp when the display
// refuses a hardware ramp. A full-screen device never switches the display
// mode or the window: the shell's windows already cover their displays.
#include <memory>
#include <string>

#include "device/device.h"

struct SDL_Window;

namespace mossvale {

struct GlDeviceOptions {
  SDL_Window* window = nullptr;
  PresentParameters parameters;
  DeviceCaps caps;
};

// Makes the context and the back buffer. Null with a reason in *error when the
// window has no OpenGL, the stack is too old or the back buffer cannot be made.
std::unique_ptr<Device> create_gl_device(const GlDeviceOptions& options, std::string* error);

}  // namespace mossvale
