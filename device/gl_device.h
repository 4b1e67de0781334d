#pragma once
// The OpenGL device: Direct3D 8 semantics over OpenGL 2.1 fixed function (with
// framebuffer objects and clip control where the stack has them).
//
// It draws straight into the window's framebuffer when that holds the back
// buffer as asked (same size, no multisampling, a straight gamma ramp, the
// depth asked); otherwise into a framebuffer object, which present() resolves
// and copies to the window, scaled to its size and looked up in the gamma
// ramp on the GPU. The display's own gamma ramp is never changed. A
// full-screen device never switches the display mode or the window: the
// shell's windows already cover their displays.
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

// The rate (frames per second) to which a device made by create_gl_device
// holds its presents itself, where the swap does not wait for the display;
// 0 when it presents at once, when the swap waits, or for any other device.
double self_paced_rate(const Device& device);

}  // namespace mossvale
