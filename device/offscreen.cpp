// A hidden window with a device, for pictures made without a screen.
#include "device/offscreen.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/graphics_drivers.h"

namespace mossvale {

std::unique_ptr<OffscreenTarget> OffscreenTarget::create(int width, int height, std::string* error,
                                                         MultisampleType multisample, int depth_bits) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<OffscreenTarget> {
    if (error) *error = why;
    return nullptr;
  };
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return fail("bad size");
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // Without a chosen driver, draw through EGL with no X server at all.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Drawn the way the saver draws (graphics_drivers.h).
    spare_software_drawing_thread();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video: ") + SDL_GetError());
  }
  std::unique_ptr<OffscreenTarget> target(new OffscreenTarget());
  target->direct3d_ = Direct3D::create(D3D_SDK_VERSION);
  if (!target->direct3d_) return fail("no OpenGL display could be described");
  // A depth buffer of 24 bits or more with the surface lets the device draw
  // straight into it.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
  target->window_ = SDL_CreateWindow("mossvale offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (target->window_ == nullptr) return fail(std::string("no window: ") + SDL_GetError());
  PresentParameters& p = target->parameters_;
  p.back_buffer_width = static_cast<std::uint32_t>(width);
  p.back_buffer_height = static_cast<std::uint32_t>(height);
  p.back_buffer_format = D3DFMT_X8R8G8B8;
  p.back_buffer_count = 1;
  p.multisample_type = multisample;
  p.swap_effect = D3DSWAPEFFECT_DISCARD;
  p.windowed = true;
  p.enable_auto_depth_stencil = true;
  p.auto_depth_stencil_format = D3DFMT_D24X8;
  const Status s = target->direct3d_->create_device(0, D3DDEVTYPE_HAL, target->window_,
                                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, p, target->device_);
  if (failed(s)) return fail(std::string("no device: ") + SDL_GetError());
  return target;
}

OffscreenTarget::~OffscreenTarget() {
  keep_graphics_drivers_loaded();
  device_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool OffscreenTarget::read_pixels(Image& out) {
  return succeeded(device_->read_back_buffer(out, true));
}

void OffscreenTarget::finish() {
  // The device's context is the one current on this thread.
  if (SDL_GL_GetCurrentContext() != nullptr) glFinish();
}

}  // namespace mossvale
