#pragma once
// The Direct3D object: what the display adapters offer (modes, formats, depth
// buffers, multisampling, capabilities) and the creation of a device.
//
// The answers come from a DisplaySystem description. probe_display_system()
// builds it from SDL's displays and what the OpenGL stack can do; tests pass
// their own description. The checks answer exactly from that description.
#include <cstdint>
#include <memory>
#include <vector>

#include "device/d3d_types.h"
#include "device/device.h"

struct SDL_Window;

namespace mossvale {

struct AdapterDescription {
  AdapterIdentifier identifier;
  // Every mode the display lists (refresh rates included, duplicates allowed).
  std::vector<DisplayMode> modes;
  // The desktop mode; unreadable when desktop_readable is false.
  DisplayMode desktop;
  bool desktop_readable = true;
  // Formats a full-screen device can present in (CheckDeviceType).
  std::vector<Format> display_formats;
  // Depth formats and multisample types (besides none) the device accepts.
  std::vector<Format> depth_formats;
  std::vector<MultisampleType> multisample_types;
  // Texture formats (CheckDeviceFormat with D3DRTYPE_TEXTURE).
  std::vector<Format> texture_formats;
  DeviceCaps caps;
};

struct DisplaySystem {
  std::vector<AdapterDescription> adapters;
};

// Describes the displays SDL sees, with what the OpenGL stack offers (probed
// once with a hidden window). Initialises SDL's video subsystem when needed.
// An empty description when SDL has no video or no OpenGL context can be made.
DisplaySystem probe_display_system();

// A display format of SDL (SDL_PIXELFORMAT_*) as a Direct3D format;
// D3DFMT_UNKNOWN for formats Direct3D has no name for.
Format format_from_sdl(std::uint32_t sdl_pixel_format);

class Direct3D {
 public:
  explicit Direct3D(DisplaySystem system);
  virtual ~Direct3D() = default;

  // Direct3DCreate8: null when sdk_version is not 120 or there is no video.
  static std::unique_ptr<Direct3D> create(std::uint32_t sdk_version);

  const DisplaySystem& system() const { return system_; }

  virtual std::uint32_t get_adapter_count();
  virtual Status get_adapter_identifier(std::uint32_t adapter, std::uint32_t flags,
                                        AdapterIdentifier& out);
  virtual std::uint32_t get_adapter_mode_count(std::uint32_t adapter);
  virtual Status enum_adapter_modes(std::uint32_t adapter, std::uint32_t mode, DisplayMode& out);
  virtual Status get_adapter_display_mode(std::uint32_t adapter, DisplayMode& out);
  virtual Status check_device_type(std::uint32_t adapter, DeviceType type, Format display_format,
                                   Format back_buffer_format, bool windowed);
  virtual Status check_device_format(std::uint32_t adapter, DeviceType type, Format adapter_format,
                                     std::uint32_t usage, ResourceType resource_type,
                                     Format check_format);
  virtual Status check_device_multisample_type(std::uint32_t adapter, DeviceType type,
                                               Format surface_format, bool windowed,
                                               MultisampleType multisample);
  virtual Status check_depth_stencil_match(std::uint32_t adapter, DeviceType type,
                                           Format adapter_format, Format render_target_format,
                                           Format depth_format);
  virtual Status get_device_caps(std::uint32_t adapter, DeviceType type, DeviceCaps& out);
  // Creates an OpenGL device on `focus_window` (an SDL window made with
  // SDL_WINDOW_OPENGL, or a foreign window adopted with the OpenGL hint).
  // Full screen (windowed false) checks the format against the display
  // formats but leaves the window and the display mode as they are. The
  // presentation parameters are completed (sizes 0 become the window's size).
  virtual Status create_device(std::uint32_t adapter, DeviceType type, SDL_Window* focus_window,
                               std::uint32_t behavior_flags, PresentParameters& parameters,
                               std::unique_ptr<Device>& out);

 private:
  const AdapterDescription* adapter(std::uint32_t index) const;
  DisplaySystem system_;
};

}  // namespace mossvale
