/*
 * Tests build_monitor_table, which turns the platform's display devices into MonitorInfo records
 * in input order. Attached devices get a nonzero monitor id and their rectangle, with the primary
 * moved to the origin; mirroring drivers are dropped; detached devices stay without monitor or
 * rectangle. The table holds at most kMaxMonitors records, and names are cut to
 * kMaxMonitorNameLength.
 */
#include <gtest/gtest.h>

#include "shell/monitor_table.h"

namespace mossvale {
namespace {

// Flag bits as the platform reports them in DisplayDevice; a device can combine several, as the
// primary does with kAttached | kPrimary.
constexpr std::uint32_t kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
constexpr std::uint32_t kPrimary = DISPLAY_DEVICE_PRIMARY_DEVICE;
constexpr std::uint32_t kMirror = DISPLAY_DEVICE_MIRRORING_DRIVER;

TEST(MonitorTable, TwoMonitorsAMirrorAndADetachedDevice) {
  const std::vector<DisplayDevice> devices{
      {"Adapter A", "Monitor A", kAttached | kPrimary, {100, 50, 1380, 1074}},
      {"Mirror", "", kAttached | kMirror, {0, 0, 1280, 1024}},
      {"Adapter B", "Monitor B", kAttached, {1280, 0, 2304, 768}},
      {"Adapter C", "", 0, {0, 0, 800, 600}},
  };
  // Four devices in, three records out: the mirror is the only one left out.
  const std::vector<MonitorInfo> table = build_monitor_table(devices);
  ASSERT_EQ(table.size(), 3u);
  // The primary device sits at (0, 0) whatever position it reports.
  EXPECT_EQ(table[0].adapter_name, "Adapter A");
  EXPECT_EQ(table[0].monitor_name, "Monitor A");
  // The reported rectangle {100, 50, 1380, 1074} is 1280 by 1024, so shifting it to the origin
  // keeps its size and gives {0, 0, 1280, 1024}.
  EXPECT_EQ(table[0].rect, (Rect{0, 0, 1280, 1024}));
  EXPECT_NE(table[0].monitor, 0u);
  EXPECT_EQ(table[1].adapter_name, "Adapter B");
  EXPECT_EQ(table[1].rect, (Rect{1280, 0, 2304, 768}));
  EXPECT_NE(table[1].monitor, 0u);
  // Each attached device gets its own monitor id.
  EXPECT_NE(table[1].monitor, table[0].monitor);
  // Not attached to the desktop: recorded, but no monitor and no rectangle.
  EXPECT_EQ(table[2].adapter_name, "Adapter C");
  EXPECT_EQ(table[2].monitor, 0u);
  EXPECT_TRUE(table[2].rect.empty());
  for (const MonitorInfo& info : table) {
    // build_monitor_table fills neither the adapter ordinal nor the window, so every record
    // carries -1 and kNoWindow.
    EXPECT_EQ(info.adapter_ordinal, -1);
    EXPECT_EQ(info.window, kNoWindow);
  }
}

TEST(MonitorTable, StopsAtNineRecordsAndCutsLongNames) {
  std::vector<DisplayDevice> devices;
  for (int i = 0; i < 12; ++i) {
    // Twelve attached devices 640 wide side by side, with 300- and 200-character names; only the
    // first is primary, at x 0.
    devices.push_back({std::string(300, 'a' + static_cast<char>(i)), std::string(200, 'm'),
                       kAttached | (i == 0 ? kPrimary : 0u), {i * 640, 0, i * 640 + 640, 480}});
  }
  const std::vector<MonitorInfo> table = build_monitor_table(devices);
  ASSERT_EQ(table.size(), kMaxMonitors);
  // The ninth record starts at 8 * 640 = 5120, so the first nine devices are kept in order and the
  // last three dropped.
  EXPECT_EQ(table[8].rect.left, 8 * 640);
  EXPECT_EQ(table[0].adapter_name.size(), kMaxMonitorNameLength);
  EXPECT_EQ(table[0].monitor_name.size(), kMaxMonitorNameLength);
}

TEST(MonitorTable, NoDevicesGiveAnEmptyTable) {
  EXPECT_TRUE(build_monitor_table({}).empty());
}

}  // namespace
}  // namespace mossvale
