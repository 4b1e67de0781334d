#pragma once
// What the saver shell needs of the graphics layer: the Direct3D object and the
// adapter table, the display-mode choice, the device on the main window, the
// loading screen and the clock glyphs, device-loss recovery, and the releases
// at shut-down. The shell holds exactly one GraphicsHost, made by
// make_graphics_host() (shell/saver_graphics.cpp).
//
// The graphics layer logs through the LogSink it is given; it never shows
// message boxes itself: the shell reports the codes it returns.
#include <cstdint>
#include <memory>
#include <vector>

#include "device/d3d_types.h"
#include "device/overlay.h"
#include "platform/log_sink.h"
#include "platform/status.h"
#include "platform/window.h"
#include "shell/head_layout.h"

namespace mossvale {

class Device;
class DialogListView;
class Platform;

// Start-up error codes of the enumeration (shown by report_error).
constexpr Status kErrorNoDirect3D = static_cast<Status>(0x82000001u);
constexpr Status kErrorNoCompatibleDevices = static_cast<Status>(0x82000003u);

// Device-state results of test_cooperative_level: D3DERR_DEVICELOST and
// D3DERR_DEVICENOTRESET of device/d3d_types.h.

// Results of create_device.
constexpr int kCreateDeviceOk = 0;
constexpr int kCreateDeviceNoDesktopMode = 1;  // "Cant get Desktop DisplayMode."
constexpr int kCreateDeviceNoDevice = 2;       // "Could not find any compatible Direct3D devices."

// The display mode chosen from the stored settings: width and height of the
// mode, its format (a D3DFORMAT number: 21 A8R8G8B8, 22 X8R8G8B8, 23 R5G6B5,
// ...) and the multisample type (0 or 2 ... 16).
struct DisplayChoice {
  int width = 0;
  int height = 0;
  int format = 0;
  int multisample = 0;
};

// The settings device creation depends on.
struct DeviceRequest {
  bool use_desktop_settings = true;  // "UseDesktopSettings"
  std::uint8_t gamma = 100;          // "GmCntrl", percent
  // Present every frame at once, as a windowed device does (the test
  // window); otherwise presents follow the display's refresh.
  bool present_at_once = false;
};

class GraphicsHost {
 public:
  virtual ~GraphicsHost() = default;

  // Start-up, every run mode: create the Direct3D object and enumerate the
  // adapters, modes and devices. Writes the lines "\xD1reate D3D complete" and
  // "Enumerate Device List complete" / "Cant Enumerate Device List". Returns 0,
  // or kErrorNoDirect3D / kErrorNoCompatibleDevices (the shell shows the
  // error box). On failure nothing is left to release.
  virtual Status create_and_enumerate(LogSink& log) = 0;

  // Before a run: choose the mode and multisample type matching the stored
  // Width, Height, BitCount and FSAA (keeping the current choice where nothing
  // matches) and return the choice. The shell copies it back into the
  // settings in memory.
  virtual DisplayChoice choose_display_mode(int width, int height, int bit_count,
                                            int multisample) = 0;

  // The settings dialog: fills its antialiasing and video-mode boxes from the
  // adapter table, with the current choice selected.
  virtual void fill_dialog_lists(DialogListView& dialog) = 0;
  // The dialog's selections: the video-mode box's item data (an index into
  // the mode list) and the antialiasing box's item data. Both return the
  // choice that results.
  virtual DisplayChoice select_mode(int index) = 0;
  virtual DisplayChoice select_multisample(std::intptr_t item_data) = 0;

  // Creates the device on the main window, binds the texture store and the
  // vertex-buffer pool, sets the gamma ramp and writes "Create D3D_Device
  // Complete". Returns kCreateDeviceOk, kCreateDeviceNoDesktopMode or
  // kCreateDeviceNoDevice (after writing the failure lines). On success the
  // shell then runs the hook init_device_objects, writes "Init D3D_Device
  // Complete" and runs the hook show_loading_screen.
  virtual int create_device(WindowHandle window, const DeviceRequest& request, LogSink& log) = 0;

  // The device, or null while there is none.
  virtual Device* device() = 0;

  // The loading screen (the base show_loading_screen hook): draws and
  // presents it twice, toggling frame_parity (0/1) on each present.
  virtual void show_loading_screen(LogSink& log, int& frame_parity) = 0;

  // Loads the fifteen clock glyph textures; writes "Load Digit textures complete".
  virtual void load_glyphs(LogSink& log) = 0;

  // 0 when the device can draw; D3DERR_DEVICELOST while lost;
  // D3DERR_DEVICENOTRESET when it can be reset; other failures as they come.
  virtual Status test_cooperative_level() = 0;
  // Resets the device with the presentation parameters it was created with.
  virtual Status reset_device() = 0;
  // Once per frame: when the device's window has changed size since the
  // last call, a back buffer made to the window's size is reset to the new
  // size (a chosen display mode's stays, shown stretched over the window)
  // and true is returned, so the shell sets its device states, projection
  // and light again. The window's shape is window_aspect().
  virtual bool follow_window_size(LogSink&) { return false; }
  // The shape (width / height) of the device's window; 0 when unknown.
  virtual float window_aspect() { return 0.0f; }
  // Several heads drawn through the one window that spans them: the heads'
  // rectangles in the window's pixels, given before the device is made.
  virtual void set_heads(std::vector<Rect>) {}
  // One view per head on the back buffer as it stands now (it follows the
  // window's and the back buffer's sizes); empty when the window shows one
  // picture over its whole back buffer.
  virtual std::vector<HeadView> head_views() { return {}; }
  // Presents the back buffer once more (before the password dialog).
  virtual void present() = 0;
  // The clock and frame-rate overlay, drawn inside the frame's scene (between
  // the scene and EndScene).
  // layout: where and in which colour; settings: "ShowTime", "DigClock_24H",
  // "ShowFPS"; fps_value: the readout.
  virtual void draw_overlay(const GlyphLayout& layout, const OverlaySettings& settings, int fps_value) = 0;

  // Shut-down, in the shell's order: the straight gamma ramp (entry i =
  // 256 * i) when a device exists; release every texture of the texture
  // store; (the scene is released by the hook release_scene in between);
  // release the device and then the Direct3D object.
  virtual void restore_gamma() = 0;
  virtual void release_textures() = 0;
  virtual void release_device() = 0;
};

// No graphics at all: enumeration succeeds with one 640 x 480 X8R8G8B8 mode,
// device creation "succeeds" without a device, so the frame loop finds no
// device and the windows stay black.
class NullGraphicsHost final : public GraphicsHost {
 public:
  Status create_and_enumerate(LogSink&) override { return S_OK; }
  DisplayChoice choose_display_mode(int, int, int, int) override { return {640, 480, 22, 0}; }
  void fill_dialog_lists(DialogListView&) override {}
  DisplayChoice select_mode(int) override { return {640, 480, 22, 0}; }
  DisplayChoice select_multisample(std::intptr_t) override { return {640, 480, 22, 0}; }
  int create_device(WindowHandle, const DeviceRequest&, LogSink&) override { return kCreateDeviceOk; }
  Device* device() override { return nullptr; }
  void show_loading_screen(LogSink&, int&) override {}
  void load_glyphs(LogSink&) override {}
  Status test_cooperative_level() override { return E_FAIL; }
  Status reset_device() override { return E_FAIL; }
  void present() override {}
  void draw_overlay(const GlyphLayout&, const OverlaySettings&, int) override {}
  void restore_gamma() override {}
  void release_textures() override {}
  void release_device() override {}
};

// The graphics layer the program runs with (one definition, in
// shell/saver_graphics.cpp).
std::unique_ptr<GraphicsHost> make_graphics_host(Platform& platform);

}  // namespace mossvale
