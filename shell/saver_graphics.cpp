/*
 * Puts the device layer behind the shell's GraphicsHost seam. create_and_enumerate fills the
 * adapter table; the choose and select calls move the enumeration's current choice and hand it
 * back as a DisplayChoice; create_device then builds the device on a window and binds the shared
 * texture store and buffer pool to it. Almost every later call first checks that a device exists,
 * and returns E_FAIL or does nothing when there is none. follow_window_size resizes the back
 * buffer only when it matched the window at creation.
 */
#include "shell/saver_graphics.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "device/texture_store.h"
#include "device/buffer_pool.h"

namespace mossvale {

// The forced-loss schedule is read from the environment once, here, and is polled later in
// test_cooperative_level.
SaverGraphics::SaverGraphics(Platform& platform)
    : platform_(platform), forced_loss_(ForcedDeviceLoss::from_environment()) {}

// The destructor goes through release_device, so the texture store and buffer pool are unbound
// before the device is destroyed.
SaverGraphics::~SaverGraphics() { release_device(); }

Status SaverGraphics::create_and_enumerate(LogSink& log) { return enumeration_.enumerate(log); }

// The third field is the chosen back-buffer format, not a bit count; every field is cast to int.
DisplayChoice SaverGraphics::current_choice() const {
  const DisplayChoiceRecord& c = enumeration_.choice();
  return {static_cast<int>(c.width), static_cast<int>(c.height), static_cast<int>(c.back_buffer_format),
          static_cast<int>(c.multisample_type)};
}

// The result is read back from the enumeration after choose, so the caller sees the choice it
// holds, not the arguments passed in.
DisplayChoice SaverGraphics::choose_display_mode(int width, int height, int bit_count, int multisample) {
  enumeration_.choose(width, height, bit_count, multisample);
  return current_choice();
}

DisplayChoice SaverGraphics::select_mode(int index) {
  enumeration_.select_mode(index);
  return current_choice();
}

DisplayChoice SaverGraphics::select_multisample(std::intptr_t item_data) {
  enumeration_.select_multisample(item_data);
  return current_choice();
}

// On success this returns kCreateDeviceOk; otherwise it passes on create_saver_device's code and
// leaves window_ and window_size_ untouched.
int SaverGraphics::create_device(WindowHandle window, const DeviceRequest& request, LogSink& log) {
  DeviceCreationRequest r;
  r.window = platform_.sdl_window(window);
  const Rect client = platform_.client_rect(window);
  // A minimized or empty window gives a 0x0 client area; clamping makes it 1x1, so the request
  // never asks for a zero-sized buffer.
  r.client_width = static_cast<std::uint32_t>(std::max(client.width(), 1));
  r.client_height = static_cast<std::uint32_t>(std::max(client.height(), 1));
  r.use_desktop_settings = request.use_desktop_settings;
  r.present_at_once = request.present_at_once;
  const int result = create_saver_device(enumeration_, r, parameters_, device_, log);
  if (result != kDeviceCreated) return result;
  window_ = window;
  window_size_ = client;
  // This is true only when the created back buffer equals the client area, for example an 800x600
  // buffer in an 800x600 window; a mode of another size leaves later resizes without a reset.
  back_buffer_follows_window_ = parameters_.back_buffer_width == r.client_width &&
                                parameters_.back_buffer_height == r.client_height;
  // The callback captures the platform pointer and the window handle by value. Texture-store
  // warnings become a warning message box, and the cursor is hidden again afterwards.
  Platform* platform = &platform_;
  texture_store().bind(enumeration_.direct3d(), device_.get(), parameters_.back_buffer_format,
                       [platform, window](std::string_view text, std::string_view caption) {
                         platform->message_box(window, text, caption, MessageBoxIcon::Warning);
                         platform->hide_cursor();
                       },
                       &log);
  buffer_pool().bind_device(device_.get());
  apply_gamma(*device_, request.gamma);
  log.line("Create D3D_Device Complete");
  return kCreateDeviceOk;
}

void SaverGraphics::show_loading_screen(LogSink& log, int& frame_parity) {
  if (!device_) return;
  std::vector<Viewport> heads;
  // head_views is empty for fewer than two heads, so the loading screen then gets no per-head
  // viewports.
  for (const HeadView& head : head_views()) heads.push_back(head.viewport);
  overlay_.show_loading_screen(*device_, log, frame_parity, heads);
}

void SaverGraphics::load_glyphs(LogSink& log) {
  if (device_) overlay_.load_glyphs(log);
}

Status SaverGraphics::test_cooperative_level() {
  if (!device_) return E_FAIL;
  // A loss forced by the test schedule is injected before the real check, so the status returned
  // below reports it like a genuine loss.
  if (forced_loss_.poll(platform_.milliseconds())) {
    device_->simulate_device_loss(2);
    std::fprintf(stderr, "mossvale: device loss %ld forced\n", forced_loss_.losses());
  }
  return device_->test_cooperative_level();
}

Status SaverGraphics::reset_device() {
  if (!device_) return E_FAIL;
  // Reset works on a copy, so parameters_ keeps the values from creation or from the last
  // successful follow.
  PresentParameters p = parameters_;
  return device_->reset(p);
}

// Returns true whenever the size changed, even if the reset failed. It returns false with no
// device or window, with an empty client area, or when the size is unchanged.
bool SaverGraphics::follow_window_size(LogSink& log) {
  if (!device_ || window_ == kNoWindow) return false;
  const Rect client = platform_.client_rect(window_);
  // A zero-height or zero-width client area, as when minimized, leaves the stored size alone, so
  // restoring the window to its old size causes no reset.
  if (client.width() <= 0 || client.height() <= 0) return false;
  if (client.width() == window_size_.width() && client.height() == window_size_.height()) return false;
  window_size_ = client;
  if (back_buffer_follows_window_) {
    PresentParameters p = parameters_;
    p.back_buffer_width = static_cast<std::uint32_t>(client.width());
    p.back_buffer_height = static_cast<std::uint32_t>(client.height());
    if (failed(device_->reset(p))) {
      log.line("Cant follow the window's new size.");
      // The device keeps its old back buffer, shown stretched over the window.
      device_->reset(parameters_);
      return true;
    }
    parameters_ = p;
    // The clock and the frame-rate readout are laid out on the new viewport.
    buffer_pool().bind_device(device_.get());
  }
  return true;
}

// Returns 0 when there is no window or the client area is empty; a 1280x720 client gives 1.777.
float SaverGraphics::window_aspect() {
  const Rect client = window_ != kNoWindow ? platform_.client_rect(window_) : Rect{};
  if (client.width() <= 0 || client.height() <= 0) return 0.0f;
  return static_cast<float>(client.width()) / static_cast<float>(client.height());
}

std::vector<HeadView> SaverGraphics::head_views() {
  // With fewer than two heads the result is empty and the whole window is one picture.
  if (!device_ || window_ == kNoWindow || heads_.size() < 2) return {};
  const Rect client = platform_.client_rect(window_);
  return mossvale::head_views(heads_, client.width(), client.height(), parameters_.back_buffer_width,
                              parameters_.back_buffer_height);
}

void SaverGraphics::present() {
  if (device_) device_->present();
}

void SaverGraphics::restore_gamma() {
  if (device_) device_->set_gamma_ramp(D3DSGR_CALIBRATE, straight_gamma_ramp());
}

void SaverGraphics::release_textures() {
  overlay_.release_layers();
  texture_store().release_all();
}

// The order matters: overlay layers first, then the buffers and texture store are released while
// the device still exists, then the device, and last the Direct3D object.
void SaverGraphics::release_device() {
  overlay_.release_layers();
  if (device_) {
    buffer_pool().release_buffers();
    texture_store().unbind();
  }
  device_.reset();
  enumeration_.release_direct3d();
}

void SaverGraphics::draw_overlay(const GlyphLayout& layout, const OverlaySettings& settings, int fps_value) {
  if (device_) overlay_.draw(*device_, layout, settings, fps_value);
}

std::unique_ptr<GraphicsHost> make_saver_graphics(Platform& platform) {
  return std::make_unique<SaverGraphics>(platform);
}

// The graphics layer the saver runs with.
std::unique_ptr<GraphicsHost> make_graphics_host(Platform& platform) { return make_saver_graphics(platform); }

}  // namespace mossvale
