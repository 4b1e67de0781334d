#pragma once
// The settings dialog as its logic sees it: controls named by id, with check
// states, enabled states, list items, slider positions, labels and owner-drawn
// pictures. The logic (shell/settings_dialog.cpp and the scene's page) only
// talks to this interface, so its rules run in tests against a recording view;
// a toolkit (shell/gtk_dialog.h) supplies the real one.
//
// Messages reach the logic through a DialogProcedure: InitDialog once the
// controls exist, Command for clicks and list selections, HScroll for the
// sliders and DrawItem for the five picture buttons (platform/messages.h).
#include <cstdint>
#include <functional>
#include <string_view>

#include "device/display_enumeration.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace mossvale {

// Control ids of the settings dialog.
namespace dialog_control {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kVideoMode = kVideoModeBox;  // 1011
constexpr int kUseDesktopSettings = 1012;
constexpr int kMusicVolume = 1020;
constexpr int kEnableMusic = 1021;
constexpr int kEnableSfx = 1022;
constexpr int kMasterVolumeLabel = 1023;
constexpr int kShowTime = 1043;
constexpr int kShowFps = 1044;
constexpr int kExitOnMouseMove = 1045;
constexpr int kGamma = 1046;
constexpr int kAntialiasing = kAntialiasingBox;  // 1047
constexpr int kRockingCamera = 1048;
constexpr int kEnableRays = 1049;
constexpr int kRandomBackground = 1055;
constexpr int kVisit = 1061;
constexpr int kAbout = 1062;
constexpr int kRestoreDefaults = 1063;
constexpr int kGammaLabel = 1106;
constexpr int kClock24h = 1110;
constexpr int kClock12h = 1111;
constexpr int kNetting = 1123;
// The five background buttons, for backgrounds 1 ... 5.
constexpr int kBackgroundButtons[5] = {1117, 1119, 1120, 1121, 1122};
}  // namespace dialog_control

// Result codes of the settings dialog and the About box.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

class DialogView : public DialogListView {
 public:
  // Drop-down lists (reset_content, add_item and select_item come from
  // DialogListView).
  // Position of the selected item, or -1 when none is selected.
  virtual int current_item(int control) = 0;
  // Data of the item at `position`, or -1 when there is no such item.
  virtual std::intptr_t item_data(int control, int position) = 0;

  virtual void set_title(std::string_view title) = 0;
  virtual void set_text(int control, std::string_view text) = 0;
  virtual void set_check(int control, bool checked) = 0;
  virtual bool is_checked(int control) = 0;
  virtual void enable(int control, bool enabled) = 0;
  virtual void show(int control, bool shown) = 0;

  // Sliders: range, page size (the step of the page keys) and thumb position.
  virtual void set_slider_range(int control, int minimum, int maximum) = 0;
  virtual void set_slider_page(int control, int page) = 0;
  virtual void set_slider_position(int control, int position) = 0;
  virtual int slider_position(int control) = 0;

  // Owner-drawn buttons: `repaint` asks for a DrawItem message; while that
  // message is handled, `draw_picture` fills the button with the picture,
  // stretched to the button's size.
  virtual void repaint(int control) = 0;
  virtual void draw_picture(int control, const Picture& picture) = 0;

  // The About box, modal, owned by this dialog.
  virtual void show_about() = 0;
  // Opens a web address with the desktop's handler for it; no shell is
  // involved, the address is passed on as one argument.
  virtual void open_web_address(std::string_view address) = 0;
  // Closes the dialog; run_settings_dialog then returns `result`.
  virtual void end_dialog(int result) = 0;
};

using DialogProcedure = std::function<std::intptr_t(DialogView&, const Message&)>;

// A toolkit that can show the settings dialog.
class DialogToolkit {
 public:
  virtual ~DialogToolkit() = default;
  // Shows the dialog modally. The procedure gets InitDialog first, then every
  // Command, HScroll and DrawItem; closing the window counts as Cancel (a
  // Command for control 2). Returns the result given to end_dialog, or 0 when
  // the dialog could not be shown.
  virtual int run_settings_dialog(const DialogProcedure& procedure) = 0;
};

}  // namespace mossvale
