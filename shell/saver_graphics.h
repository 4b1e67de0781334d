#pragma once
// The saver's graphics layer behind the shell's GraphicsHost seam: the
// Direct3D object and the adapter table, the device on the main window, the
// texture store and buffer pool bound to it, the gamma ramp, the loading
// screen, the clock glyphs and the overlay, loss recovery and the releases.
// It lives in the shell (which owns the GraphicsHost interface) and is built
// from the device layer's parts; make_graphics_host() returns it.
#include <memory>
#include <utility>
#include <vector>

#include "device/device_creation.h"
#include "device/display_enumeration.h"
#include "device/overlay.h"
#include "platform/platform.h"
#include "shell/forced_device_loss.h"
#include "shell/graphics_host.h"

namespace mossvale {

class SaverGraphics final : public GraphicsHost {
 public:
  explicit SaverGraphics(Platform& platform);
  ~SaverGraphics() override;

  Status create_and_enumerate(LogSink& log) override;
  DisplayChoice choose_display_mode(int width, int height, int bit_count, int multisample) override;
  void fill_dialog_lists(DialogListView& dialog) override { enumeration_.fill_dialog_lists(dialog); }
  DisplayChoice select_mode(int index) override;
  DisplayChoice select_multisample(std::intptr_t item_data) override;
  int create_device(WindowHandle window, const DeviceRequest& request, LogSink& log) override;
  Device* device() override { return device_.get(); }
  void show_loading_screen(LogSink& log, int& frame_parity) override;
  void load_glyphs(LogSink& log) override;
  Status test_cooperative_level() override;
  Status reset_device() override;
  bool follow_window_size(LogSink& log) override;
  float window_aspect() override;
  void set_heads(std::vector<Rect> heads) override { heads_ = std::move(heads); }
  std::vector<HeadView> head_views() override;
  void present() override;
  void restore_gamma() override;
  void release_textures() override;
  void release_device() override;

  void draw_overlay(const GlyphLayout& layout, const OverlaySettings& settings, int fps_value) override;
  Overlay& overlay() { return overlay_; }
  DisplayEnumeration& enumeration() { return enumeration_; }
  const PresentParameters& parameters() const { return parameters_; }

 private:
  DisplayChoice current_choice() const;

  Platform& platform_;
  DisplayEnumeration enumeration_;
  std::unique_ptr<Device> device_;
  PresentParameters parameters_;
  WindowHandle window_ = kNoWindow;
  Rect window_size_;  // the window's size when the device was made or last followed it
  bool back_buffer_follows_window_ = false;
  std::vector<Rect> heads_;  // in the window's pixels; fewer than two: one picture
  Overlay overlay_;
  // Losses forced by the test hooks (shell/forced_device_loss.h).
  ForcedDeviceLoss forced_loss_;
};

std::unique_ptr<GraphicsHost> make_saver_graphics(Platform& platform);

}  // namespace mossvale
