/*
 * Builds the monitor table from the platform's display devices. Mirroring drivers are skipped, at
 * most kMaxMonitors records are kept, and names are cut to kMaxMonitorNameLength characters.
 */
#include "shell/monitor_table.h"

namespace mossvale {

std::vector<MonitorInfo> build_monitor_table(std::span<const DisplayDevice> devices) {
  std::vector<MonitorInfo> table;
  for (const DisplayDevice& device : devices) {
    if (table.size() >= kMaxMonitors) break;
    if (device.state_flags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    MonitorInfo info;
    info.adapter_name = device.description.substr(0, kMaxMonitorNameLength);
    info.monitor_name = device.monitor_description.substr(0, kMaxMonitorNameLength);
    info.adapter_ordinal = -1;
    if (device.state_flags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      const int width = device.desktop_rect.width();
      const int height = device.desktop_rect.height();
      const bool primary = device.state_flags & DISPLAY_DEVICE_PRIMARY_DEVICE;
      // The primary device is moved to (0, 0) with its size kept; the others keep their desktop
      // position.
      info.rect.left = primary ? 0 : device.desktop_rect.left;
      info.rect.top = primary ? 0 : device.desktop_rect.top;
      info.rect.right = info.rect.left + width;
      info.rect.bottom = info.rect.top + height;
      // Only a rectangle that covers some of the desktop lies on a monitor.
      if (!info.rect.empty()) info.monitor = table.size() + 1;
    }
    // Detached devices are recorded too, so the handle is the record's 1-based position: the third
    // record gets 3.
    table.push_back(std::move(info));
  }
  return table;
}

}  // namespace mossvale
