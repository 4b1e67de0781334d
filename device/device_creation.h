#pragma once
// Making the one device the saver draws with, from the display choice, with
// the fixed safe configuration as a fall-back; the gamma ramp of "GmCntrl".
#include <cstdint>
#include <memory>

#include "device/direct3d.h"
#include "device/display_enumeration.h"
#include "platform/log_sink.h"

struct SDL_Window;

namespace mossvale {

constexpr int kDeviceCreated = 0;
constexpr int kDeviceNoDesktopMode = 1;
constexpr int kDeviceNotCreated = 2;

struct DeviceCreationRequest {
  SDL_Window* window = nullptr;
  // The main window's client size (the first monitor's window).
  std::uint32_t client_width = 0;
  std::uint32_t client_height = 0;
  bool use_desktop_settings = true;  // "UseDesktopSettings"
  // Presentation interval IMMEDIATE instead of the default (the display's refresh).
  bool present_at_once = false;
};

// Steps of the saver's device creation up to the device itself: reads the
// desktop mode, fills the presentation parameters, falls back to D16 and to
// no multisampling where the adapter refuses them, picks the vertex
// processing, creates the device and retries once in safe mode (640 x 480,
// R5G6B5, D16, no multisampling, software vertex processing).
// Returns kDeviceCreated with `device` and `parameters` set, or
// kDeviceNoDesktopMode / kDeviceNotCreated after writing the failure lines.
int create_saver_device(DisplayEnumeration& enumeration, const DeviceCreationRequest& request,
                        PresentParameters& parameters, std::unique_ptr<Device>& device, LogSink& log);

// The ramp for "GmCntrl" g: up to 100 entry i = (2g + 56) * i; above 100
// k = trunc(256 - (g - 100) * 1.5) and entry 255 - j = 65355 - k * j.
GammaRamp gamma_ramp_for(std::uint8_t g);
// The straight ramp, entry i = 256 * i.
GammaRamp straight_gamma_ramp();
// Reads the device's ramp, overwrites every entry with the ramp for g and sets it.
void apply_gamma(Device& device, std::uint8_t g);

}  // namespace mossvale
