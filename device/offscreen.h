#pragma once
// A device that draws without showing anything: a hidden window with an
// OpenGL context (SDL's "offscreen" video driver through EGL when no driver is
// chosen, or whatever SDL_VIDEODRIVER names, e.g. x11 under Xvfb), a Direct3D
// object and a device of the asked size in X8R8G8B8 with a D24X8 depth buffer.
// Tests, `mossvale-tool snapshot` and model snapshots draw into it and read
// the picture back.
//
//   auto target = OffscreenTarget::create(320, 240, &error);
//   Device& d = target->device();
//   ... draw ...
//   Image picture; target->read_pixels(picture);
//   write_png("out.png", picture);
#include <memory>
#include <string>

#include "device/device.h"
#include "device/direct3d.h"
#include "device/image.h"

struct SDL_Window;

namespace mossvale {

class OffscreenTarget {
 public:
  // Null (with a reason in *error when given) when no context can be made.
  // multisample: 0 or a multisample type the stack offers. depth_bits: the
  // least depth the surface's own depth buffer is asked for (the stack may
  // give more).
  static std::unique_ptr<OffscreenTarget> create(int width, int height, std::string* error = nullptr,
                                                 MultisampleType multisample = 0, int depth_bits = 24);
  ~OffscreenTarget();

  Direct3D& direct3d() { return *direct3d_; }
  Device& device() { return *device_; }
  SDL_Window* window() { return window_; }
  PresentParameters& parameters() { return parameters_; }

  // The back buffer (top row first) as the screen would show it (gamma
  // ramp applied).
  bool read_pixels(Image& out);
  // Waits until the device has carried out every draw handed to it so far
  // (a software OpenGL may still be drawing long after the calls return).
  void finish();

 private:
  OffscreenTarget() = default;
  std::unique_ptr<Direct3D> direct3d_;
  std::unique_ptr<Device> device_;
  SDL_Window* window_ = nullptr;
  PresentParameters parameters_;
};

}  // namespace mossvale
