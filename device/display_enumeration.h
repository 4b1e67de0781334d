#pragma once
// The table of what adapter 0 (and up to nine more) can do: full-screen modes
// of at least 640 x 400 with a usable format, depth formats and multisample
// types. It answers whether the program can run at all, which mode, depth
// format and multisample type the device is made with, and what the settings
// dialog lists in its video-mode and antialiasing boxes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "device/direct3d.h"
#include "platform/log_sink.h"

namespace mossvale {

// Start-up errors of the enumeration (the shell shows their messages).
constexpr Status kEnumerationNoDirect3D = static_cast<Status>(0x82000001u);
constexpr Status kEnumerationNoAdapter = static_cast<Status>(0x82000003u);

// Control ids of the two boxes of the settings dialog.
constexpr int kAntialiasingBox = 1047;
constexpr int kVideoModeBox = 1011;

// The part of the settings dialog the enumeration fills: two drop-down boxes.
class DialogListView {
 public:
  virtual ~DialogListView() = default;
  virtual void reset_content(int control) = 0;
  // Appends an item; returns its position in the box.
  virtual int add_item(int control, std::string_view text, std::intptr_t data) = 0;
  virtual void select_item(int control, int position) = 0;
};

struct DisplayModeEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format format = D3DFMT_UNKNOWN;
  friend bool operator==(const DisplayModeEntry&, const DisplayModeEntry&) = default;
};

// Multisample list: entry 0 is none, entries 1 ... 15 are types 2 ... 16.
constexpr int kMultisampleEntries = 16;
constexpr MultisampleType multisample_type_of_entry(int k) { return k == 0 ? 0 : static_cast<MultisampleType>(k + 1); }

struct DeviceInfo {
  DeviceCaps caps;
  static constexpr int kMaxModes = 150;
  std::array<DisplayModeEntry, kMaxModes> modes{};
  int mode_count = 0;
  int current_mode = 0;
  MultisampleType multisample_type = 0;
  std::array<bool, kMultisampleEntries> multisample_supported{};
  Format depth_format = D3DFMT_D16;
  std::array<bool, 3> depth_supported{};  // D16, D24X8, D32
};

struct AdapterInfo {
  AdapterIdentifier identifier;
  DeviceInfo device;
};

struct DisplayChoiceRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Format back_buffer_format = D3DFMT_UNKNOWN;
  Format depth_format = D3DFMT_UNKNOWN;
  MultisampleType multisample_type = 0;
  bool changed = false;
};

// 32 for A8R8G8B8 and X8R8G8B8, 16 for every other format.
int colour_depth_class(Format format);

class DisplayEnumeration {
 public:
  static constexpr int kMaxAdapters = 10;

  // Creates the Direct3D object (SDK version 120) and fills the table.
  Status enumerate(LogSink& log);
  // The same with a Direct3D object made by the caller; null stands for a
  // failed creation.
  Status enumerate(std::unique_ptr<Direct3D> direct3d, LogSink& log);

  void choose(int width, int height, int bits, int multisample);
  void update_choice();
  void fill_dialog_lists(DialogListView& dialog);
  void select_mode(int index);
  void select_multisample(std::intptr_t item_data);

  Direct3D* direct3d() { return direct3d_.get(); }
  void release_direct3d() { direct3d_.reset(); }
  int adapter_count() const { return adapter_count_; }
  AdapterInfo& current_adapter() { return adapters_[static_cast<std::size_t>(current_adapter_)]; }
  const AdapterInfo& current_adapter() const { return adapters_[static_cast<std::size_t>(current_adapter_)]; }
  const DisplayChoiceRecord& choice() const { return choice_; }

 private:
  Status enumerate_adapters();

  std::unique_ptr<Direct3D> direct3d_;
  std::array<AdapterInfo, kMaxAdapters> adapters_{};
  int adapter_count_ = 0;
  int current_adapter_ = 0;
  DisplayChoiceRecord choice_;
};

}  // namespace mossvale
