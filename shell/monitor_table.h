#pragma once
// The table of display monitors the full-screen windows are made for.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mossvale {

constexpr std::size_t kMaxMonitors = 9;
constexpr std::size_t kMaxMonitorNameLength = 127;

struct MonitorInfo {
  std::string adapter_name;     // the display device's description
  std::string monitor_name;     // the description of its first monitor
  std::uintptr_t monitor = 0;   // non-zero when attached to the desktop
  Rect rect;                    // virtual-desktop pixels
  int adapter_ordinal = -1;
  WindowHandle window = kNoWindow;  // the saver window made on it
};

// One record per display device that is not a mirroring driver, at most nine.
// An attached device gets its desktop rectangle (the primary one at (0, 0))
// and a monitor handle; a detached one keeps an empty rectangle and no handle.
std::vector<MonitorInfo> build_monitor_table(std::span<const DisplayDevice> devices);

}  // namespace mossvale
