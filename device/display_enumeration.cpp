/*
 * Builds a per-adapter table from a Direct3D object. For each adapter, up to kMaxAdapters, it
 * gathers the distinct display modes of at least 640 x 400. It keeps only the modes whose format
 * passes the HAL device-type check, and it records which depth formats and multisample types any
 * of those formats support. Adapters with no usable mode are dropped, and the first kept one
 * becomes current with a default depth format and multisample type. choose, select_mode and
 * select_multisample then move the current mode or multisample type, and each ends in
 * update_choice, which copies the result into choice_ and flags whether it changed.
 */
#include "device/display_enumeration.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mossvale {

namespace {
// The index into this array is the index into depth_supported, and the pick after the adapter loop
// prefers the last entry, so this order runs from weakest to strongest.
constexpr Format kDepthFormats[3] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32};
// Working caps applied before any filtering: distinct modes past the 100th and distinct formats
// past the 20th are ignored for that adapter.
constexpr std::size_t kWorkingModes = 100;
constexpr std::size_t kWorkingFormats = 20;
}  // namespace

int colour_depth_class(Format format) {
  // Used both to match the bit count asked of choose and to label the dialog's video modes.
  return (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) ? 32 : 16;
}

// A null result from create reaches the other overload, which reports it as
// kEnumerationNoDirect3D.
Status DisplayEnumeration::enumerate(LogSink& log) { return enumerate(Direct3D::create(D3D_SDK_VERSION), log); }

Status DisplayEnumeration::enumerate(std::unique_ptr<Direct3D> direct3d, LogSink& log) {
  direct3d_ = std::move(direct3d);
  if (!direct3d_) return kEnumerationNoDirect3D;
  log.line("\xD1reate D3D complete");
  const Status s = enumerate_adapters();
  if (s != 0) {
    log.line("Cant Enumerate Device List");
    // The object is released on failure, so direct3d() returns null after a failed enumeration.
    direct3d_.reset();
    return s;
  }
  log.line("Enumerate Device List complete");
  return 0;
}

Status DisplayEnumeration::enumerate_adapters() {
  // Reset here so that a second enumerate rebuilds the table instead of appending to it.
  adapter_count_ = 0;
  Direct3D& d3d = *direct3d_;
  const std::uint32_t count = d3d.get_adapter_count();
  for (std::uint32_t i = 0; i < count && adapter_count_ < kMaxAdapters; ++i) {
    // The slot at adapter_count_ is reused when the previous adapter was dropped, so kept adapters
    // stay contiguous from index 0.
    AdapterInfo& info = adapters_[static_cast<std::size_t>(adapter_count_)];
    // Clearing is needed because a reused slot still holds the dropped adapter's modes and support
    // flags.
    info = AdapterInfo{};
    d3d.get_adapter_identifier(i, 0, info.identifier);

    std::vector<DisplayModeEntry> modes;
    std::vector<Format> formats;
    const std::uint32_t mode_count = d3d.get_adapter_mode_count(i);
    for (std::uint32_t m = 0; m < mode_count; ++m) {
      DisplayMode mode;
      if (failed(d3d.enum_adapter_modes(i, m, mode))) continue;
      // For example, 640 x 480 and 640 x 400 pass, while 512 x 384 and 800 x 399 are skipped.
      if (mode.width <= 639 || mode.height <= 399) continue;
      const DisplayModeEntry entry{mode.width, mode.height, mode.format};
      // The same width, height and format can arrive more than once; only the first is kept.
      if (std::find(modes.begin(), modes.end(), entry) == modes.end() && modes.size() < kWorkingModes) modes.push_back(entry);
      if (std::find(formats.begin(), formats.end(), mode.format) == formats.end() && formats.size() < kWorkingFormats) {
        formats.push_back(mode.format);
      }
    }
    // A stable sort keeps the enumeration order among entries of equal size, for example two
    // formats at 800 x 600.
    std::stable_sort(modes.begin(), modes.end(), [](const DisplayModeEntry& a, const DisplayModeEntry& b) {
      return a.width != b.width ? a.width < b.width : a.height < b.height;
    });

    DeviceInfo& device = info.device;
    d3d.get_device_caps(i, D3DDEVTYPE_HAL, device.caps);
    std::vector<Format> usable;
    for (Format f : formats) {
      // A format that fails as a full-screen display and back buffer pair loses all its modes and
      // adds nothing to the depth or multisample flags.
      if (failed(d3d.check_device_type(i, D3DDEVTYPE_HAL, f, f, false))) continue;
      usable.push_back(f);
      for (int z = 0; z < 3; ++z) {
        // A depth format counts only if it can be a depth-stencil surface and matches the format.
        // The flags are OR'd over all usable formats, so one format is enough.
        if (succeeded(d3d.check_device_format(i, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, kDepthFormats[z])) &&
            succeeded(d3d.check_depth_stencil_match(i, D3DDEVTYPE_HAL, f, f, kDepthFormats[z]))) {
          device.depth_supported[static_cast<std::size_t>(z)] = true;
        }
      }
      for (int k = 0; k < kMultisampleEntries; ++k) {
        if (succeeded(d3d.check_device_multisample_type(i, D3DDEVTYPE_HAL, f, false, multisample_type_of_entry(k)))) {
          device.multisample_supported[static_cast<std::size_t>(k)] = true;
        }
      }
    }
    for (const DisplayModeEntry& mode : modes) {
      if (std::find(usable.begin(), usable.end(), mode.format) == usable.end()) continue;
      // Modes past kMaxModes are dropped without notice.
      if (device.mode_count < DeviceInfo::kMaxModes) device.modes[static_cast<std::size_t>(device.mode_count++)] = mode;
    }
    // An adapter without a usable mode is not counted, so its slot is overwritten by the next
    // adapter.
    if (device.mode_count > 0) ++adapter_count_;
  }
  if (adapter_count_ == 0) return kEnumerationNoAdapter;
  current_adapter_ = 0;
  DeviceInfo& device = current_adapter().device;
  device.current_mode = 0;
  device.multisample_type = 0;
  // Picks the deepest supported format, for example D24X8 when only D16 and D24X8 pass. When none
  // pass it still falls back to D16.
  device.depth_format = device.depth_supported[2] ? D3DFMT_D32 : device.depth_supported[1] ? D3DFMT_D24X8 : D3DFMT_D16;
  // On the first enumeration choice_ still holds zeros, so the resulting choice is flagged as
  // changed.
  update_choice();
  return 0;
}

// An unsupported or unknown multisample value keeps the current type. The mode is the first entry
// in the sorted list with the exact width and height and the same colour_depth_class. For example,
// (1024, 768, 32, 4) takes the first 1024 x 768 A8R8G8B8 or X8R8G8B8 entry, and if none exists the
// current mode stays.
void DisplayEnumeration::choose(int width, int height, int bits, int multisample) {
  if (adapter_count_ == 0) return;
  DeviceInfo& device = current_adapter().device;
  for (int k = 0; k < kMultisampleEntries; ++k) {
    if (static_cast<int>(multisample_type_of_entry(k)) == multisample && device.multisample_supported[static_cast<std::size_t>(k)]) {
      device.multisample_type = multisample_type_of_entry(k);
      break;
    }
  }
  for (int j = 0; j < device.mode_count; ++j) {
    const DisplayModeEntry& m = device.modes[static_cast<std::size_t>(j)];
    if (static_cast<int>(m.width) == width && static_cast<int>(m.height) == height && colour_depth_class(m.format) == bits) {
      device.current_mode = j;
      break;
    }
  }
  update_choice();
}

void DisplayEnumeration::update_choice() {
  if (adapter_count_ == 0) return;
  const DeviceInfo& device = current_adapter().device;
  // current_mode is only set to an index below mode_count, and every counted adapter has
  // mode_count above zero, so this read stays inside the list.
  const DisplayModeEntry& mode = device.modes[static_cast<std::size_t>(device.current_mode)];
  DisplayChoiceRecord next{mode.width, mode.height, mode.format, device.depth_format, device.multisample_type, false};
  // changed compares with the previous choice, so a second call with nothing moved yields false.
  next.changed = next.width != choice_.width || next.height != choice_.height ||
                 next.back_buffer_format != choice_.back_buffer_format || next.depth_format != choice_.depth_format ||
                 next.multisample_type != choice_.multisample_type;
  choice_ = next;
}

void DisplayEnumeration::fill_dialog_lists(DialogListView& dialog) {
  if (adapter_count_ == 0) return;
  const DeviceInfo& device = current_adapter().device;
  dialog.reset_content(kAntialiasingBox);
  int n = 0;
  for (int k = 0; k < kMultisampleEntries; ++k) {
    if (!device.multisample_supported[static_cast<std::size_t>(k)]) continue;
    char text[32];
    if (k == 0) std::snprintf(text, sizeof text, "None");
    else std::snprintf(text, sizeof text, "%i samples", k + 1);
    // The item data is n, the rank among supported entries, which select_multisample turns back
    // into an entry.
    const int position = dialog.add_item(kAntialiasingBox, text, n);
    if (multisample_type_of_entry(k) == device.multisample_type) dialog.select_item(kAntialiasingBox, position);
    ++n;
  }
  dialog.reset_content(kVideoModeBox);
  for (int j = 0; j < device.mode_count; ++j) {
    const DisplayModeEntry& m = device.modes[static_cast<std::size_t>(j)];
    char text[64];
    std::snprintf(text, sizeof text, "%ld x %ld %s", static_cast<long>(m.width), static_cast<long>(m.height),
                  colour_depth_class(m.format) == 32 ? "32 bits" : "16 bits");
    // The item data is the mode index j, which select_mode takes back as is.
    const int position = dialog.add_item(kVideoModeBox, text, j);
    if (j == device.current_mode) dialog.select_item(kVideoModeBox, position);
  }
  update_choice();
}

void DisplayEnumeration::select_mode(int index) {
  if (adapter_count_ == 0) return;
  DeviceInfo& device = current_adapter().device;
  // An index outside the list would make the choice read past it: ignored.
  if (index >= 0 && index < device.mode_count) device.current_mode = index;
  update_choice();
}

void DisplayEnumeration::select_multisample(std::intptr_t item_data) {
  if (adapter_count_ == 0) return;
  DeviceInfo& device = current_adapter().device;
  std::intptr_t n = 0;
  for (int k = 0; k < kMultisampleEntries; ++k) {
    if (!device.multisample_supported[static_cast<std::size_t>(k)]) continue;
    // Decodes the rank written by fill_dialog_lists. For example, with entries 0, 1 and 3
    // supported, data 2 selects entry 3. Data matching no supported entry leaves the type
    // unchanged.
    if (n == item_data) {
      device.multisample_type = multisample_type_of_entry(k);
      break;
    }
    ++n;
  }
  update_choice();
}

}  // namespace mossvale
