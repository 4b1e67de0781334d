/*
 * Builds the presentation parameters for a full-screen HAL device, creates the device, and
 * computes gamma ramps. create_saver_device takes the back-buffer format and size from either the
 * desktop mode and client size or the adapter's current mode. It drops the depth format and
 * multisampling to simpler choices where the checks refuse them, and it retries once with fixed
 * settings. gamma_ramp_for puts one straight line into all three channels.
 */
#include "device/device_creation.h"

#include "device/presentation_interval.h"

namespace mossvale {

int create_saver_device(DisplayEnumeration& enumeration, const DeviceCreationRequest& request,
                        PresentParameters& parameters, std::unique_ptr<Device>& device, LogSink& log) {
  // Cleared first so that every failing return leaves no device.
  device.reset();
  Direct3D* d3d = enumeration.direct3d();
  if (d3d == nullptr || enumeration.adapter_count() == 0) {
    log.line("Cant create any HAL D3D_Device!");
    return kDeviceNotCreated;
  }
  DisplayMode desktop;
  // Read from adapter 0. A failed read is fatal only when desktop settings are requested.
  const bool desktop_read = succeeded(d3d->get_adapter_display_mode(0, desktop));
  if (!desktop_read && request.use_desktop_settings) {
    log.line("Cant get Desktop DisplayMode!");
    return kDeviceNoDesktopMode;
  }

  const DeviceInfo& info = enumeration.current_adapter().device;
  parameters = PresentParameters{};
  parameters.windowed = false;
  parameters.back_buffer_count = 1;
  parameters.full_screen_refresh_rate = 0;
  if (request.use_desktop_settings) {
    // A 24-bit desktop is presented as R5G6B5, because R8G8B8 is not among the probed display
    // formats that full-screen creation accepts.
    parameters.back_buffer_format = desktop.format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktop.format;
    parameters.back_buffer_width = request.client_width;
    parameters.back_buffer_height = request.client_height;
  } else {
    // Expects current_mode to be a valid index into modes.
    const DisplayModeEntry& mode = info.modes[static_cast<std::size_t>(info.current_mode)];
    parameters.back_buffer_format = mode.format;
    parameters.back_buffer_width = mode.width;
    parameters.back_buffer_height = mode.height;
  }
  parameters.swap_effect = D3DSWAPEFFECT_DISCARD;
  parameters.enable_auto_depth_stencil = true;
  parameters.auto_depth_stencil_format = info.depth_format;
  parameters.multisample_type = info.multisample_type;
  parameters.device_window = nullptr;
  parameters.full_screen_presentation_interval =
      request.present_at_once ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;

  const Format format = parameters.back_buffer_format;
  // The checks and creation below all address adapter 0. A refused depth format becomes D16
  // without a further check.
  if (failed(d3d->check_depth_stencil_match(0, D3DDEVTYPE_HAL, format, format, parameters.auto_depth_stencil_format))) {
    parameters.auto_depth_stencil_format = D3DFMT_D16;
  }
  if (failed(d3d->check_device_multisample_type(0, D3DDEVTYPE_HAL, format, false, parameters.multisample_type))) {
    parameters.multisample_type = D3DMULTISAMPLE_NONE;
  }
  std::uint32_t behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // Adapters from probe_display_system report 0xFFFE0000u, which is below this bound, so they get
  // software vertex processing.
  if ((info.caps.dev_caps & D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) != 0 && info.caps.vertex_shader_version >= 0xFFFE0100u) {
    behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  }
  if (succeeded(d3d->create_device(0, D3DDEVTYPE_HAL, request.window, behaviour, parameters, device))) {
    return kDeviceCreated;
  }
  log.line("Cant create HAL D3D_Device, try use safe mode.");
  // The safe settings overwrite parameters, so the caller sees what the second attempt used.
  parameters.multisample_type = D3DMULTISAMPLE_NONE;
  parameters.auto_depth_stencil_format = D3DFMT_D16;
  parameters.back_buffer_format = D3DFMT_R5G6B5;
  parameters.back_buffer_width = 640;
  parameters.back_buffer_height = 480;
  if (succeeded(d3d->create_device(0, D3DDEVTYPE_HAL, request.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, parameters,
                                   device))) {
    return kDeviceCreated;
  }
  device.reset();
  log.line("Cant create any HAL D3D_Device!");
  return kDeviceNotCreated;
}

GammaRamp gamma_ramp_for(std::uint8_t g) {
  GammaRamp ramp;
  if (g <= 100) {
    // Example: g = 0 gives k = 56 and entry 255 = 14280. g = 100 gives k = 256 and entry 255 =
    // 65280. k * i always fits in 16 bits.
    const int k = 2 * g + 56;
    for (int i = 0; i < 256; ++i) {
      ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(k * i);
    }
  } else {
    // Example: g = 200 gives k = 106, so entry 255 is 65355 and entry 0 is 65355 - 27030 = 38325.
    const int k = static_cast<int>(256.0 - (g - 100) * 1.5);
    for (int j = 255; j >= 0; --j) {
      const auto v = static_cast<std::uint16_t>(65355 - k * j);
      ramp.red[255 - j] = ramp.green[255 - j] = ramp.blue[255 - j] = v;
    }
  }
  return ramp;
}

GammaRamp straight_gamma_ramp() { return gamma_ramp_for(100); }

void apply_gamma(Device& device, std::uint8_t g) {
  GammaRamp ramp;
  device.get_gamma_ramp(ramp);
  ramp = gamma_ramp_for(g);
  device.set_gamma_ramp(D3DSGR_CALIBRATE, ramp);
}

}  // namespace mossvale
