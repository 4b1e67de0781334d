// The settings dialog's shell side: opening it, the shell's controls (video
// mode, antialiasing, sound, gamma, overlays, mouse exit), "Restore Defaults",
// "Visit...", "About...", OK and Cancel. Every message then goes on to hook
// dialog_message, where the scene handles its own controls.
#include <cstdio>

#include "build_config.h"
#include "shell/saver_app.h"

namespace mossvale {
namespace {

namespace id = dialog_control;

// 40 bytes hold the label with any int value; snprintf truncates rather than overflows. Gamma 150
// shows "Gamma Control: 150%".
void set_gamma_label(DialogView& dialog, int gamma) {
  char text[40];
  std::snprintf(text, sizeof text, "Gamma Control: %i%%", gamma);
  dialog.set_text(id::kGammaLabel, text);
}

// The volume slider and its label are enabled while either music or sound effects is on.
void enable_volume(DialogView& dialog, const Settings& settings) {
  const bool on = settings.music || settings.sfx;
  dialog.enable(id::kMusicVolume, on);
  dialog.enable(id::kMasterVolumeLabel, on);
}

// The two clock boxes are set as opposites, so exactly one shows checked.
void set_clock_style(DialogView& dialog, const Settings& settings) {
  dialog.set_check(id::kClock24h, settings.clock_24h);
  dialog.set_check(id::kClock12h, !settings.clock_24h);
}

}  // namespace

// Without a dialog provider nothing opens and 0 is returned; otherwise every message of the dialog
// goes to settings_dialog_message.
int SaverApp::show_settings_dialog() {
  if (!dialogs_) return 0;
  return dialogs_->run_settings_dialog(
      [this](DialogView& dialog, const Message& message) { return settings_dialog_message(dialog, message); });
}

// Pushes settings_ into the controls, both on opening and after Restore Defaults, and enables each
// dependent control from its setting: the clock style only while the time is shown, the mode list
// only when desktop settings are off.
void SaverApp::set_shell_controls(DialogView& dialog) {
  dialog.set_check(id::kShowFps, settings_.show_fps);
  dialog.set_check(id::kShowTime, settings_.show_time);
  dialog.set_check(id::kExitOnMouseMove, settings_.exit_on_mouse_move);
  dialog.set_check(id::kEnableMusic, settings_.music);
  dialog.set_check(id::kUseDesktopSettings, settings_.use_desktop_settings);

  set_clock_style(dialog, settings_);
  dialog.enable(id::kClock24h, settings_.show_time);
  dialog.enable(id::kClock12h, settings_.show_time);
  dialog.enable(id::kVideoMode, !settings_.use_desktop_settings);

  // Page keys move gamma by 1 percent and the volume, below, by 10.
  dialog.set_slider_range(id::kGamma, 10, 200);
  dialog.set_slider_position(id::kGamma, settings_.gamma);
  dialog.set_slider_page(id::kGamma, 1);
  set_gamma_label(dialog, settings_.gamma);

  // There are no sound effects: the box is hidden and the setting kept off.
  dialog.set_check(id::kEnableSfx, settings_.sfx);
  settings_.sfx = false;
  dialog.show(id::kEnableSfx, false);

  dialog.set_slider_range(id::kMusicVolume, 1, 100);
  dialog.set_slider_position(id::kMusicVolume, settings_.music_volume);
  dialog.set_slider_page(id::kMusicVolume, 10);
  enable_volume(dialog, settings_);
}

// Without a ready adapter table both lists are emptied rather than filled.
void SaverApp::fill_display_lists(DialogView& dialog) {
  if (adapter_table_ready_) {
    graphics_->fill_dialog_lists(dialog);
    return;
  }
  dialog.reset_content(id::kAntialiasing);
  dialog.reset_content(id::kVideoMode);
}

std::intptr_t SaverApp::settings_dialog_message(DialogView& dialog, const Message& message) {
  switch (message.kind) {
    // Both blocks are read before any control is filled, so the display choice, the lists, the
    // scene page and the shell controls all start from stored values. Returning here keeps
    // InitDialog away from dialog_message; the scene's page is set up through init_dialog_page
    // instead.
    case MessageKind::InitDialog:
      dialog.set_title(kConfigDialogTitle);
      read_settings(settings_);
      reset_scene_settings();
      read_scene_settings();
      log_.line("Read settings from reg complete.");
      apply_display_choice();
      fill_display_lists(dialog);
      log_.line("Video mode controls init complete.");
      init_dialog_page(&dialog);
      log_.line("Dialog controls init complete.");
      set_shell_controls(dialog);
      log_.line("Def Dialog controls init complete.");
      log_.line("Create Config Window complete.");
      return 1;
    case MessageKind::Command:
      // Commands handled fully here return 1 and skip dialog_message; all others, combo selection
      // changes included, go on to it.
      if (dialog_command(dialog, command_control(message.wparam), command_notification(message.wparam))) {
        return 1;
      }
      break;
    case MessageKind::HScroll:
      // Whatever moved the thumb (dragging, a click on the trough, the page
      // or arrow keys, Home, End, the scroll wheel), the setting follows it.
      dialog_scroll(dialog);
      break;
    default:
      break;
  }
  // Every message not answered above reaches the scene's hook, and its result is the dialog's
  // answer.
  return dialog_message(&dialog, message);
}

// The shell's commands; true when the message is fully handled here.
bool SaverApp::dialog_command(DialogView& dialog, int control, std::uintptr_t notification) {
  // A negative position means no selection and the message counts as handled; otherwise the item's
  // stored data, not its index, picks the mode or multisample type, and false lets the scene hook
  // see the change too.
  if (notification == CBN_SELCHANGE) {
    const int position = dialog.current_item(control);
    if (position < 0) return true;
    const std::intptr_t data = dialog.item_data(control, position);
    if (control == id::kVideoMode) {
      const DisplayChoice choice = graphics_->select_mode(static_cast<int>(data));
      settings_.width = choice.width;
      settings_.height = choice.height;
      settings_.bit_count = colour_depth_class(static_cast<Format>(choice.format));
    } else if (control == id::kAntialiasing) {
      settings_.fsaa = graphics_->select_multisample(data).multisample;
    }
    return false;
  }

  // A check box's setting flips, and the box shows it.
  auto flip = [&](bool& setting) {
    setting = !setting;
    dialog.set_check(control, setting);
  };
  switch (control) {
    case id::kShowFps:
      flip(settings_.show_fps);
      break;
    case id::kShowTime:
      flip(settings_.show_time);
      dialog.enable(id::kClock24h, settings_.show_time);
      dialog.enable(id::kClock12h, settings_.show_time);
      break;
    case id::kExitOnMouseMove:
      flip(settings_.exit_on_mouse_move);
      break;
    case id::kEnableMusic:
      flip(settings_.music);
      enable_volume(dialog, settings_);
      break;
    case id::kEnableSfx:
      flip(settings_.sfx);
      enable_volume(dialog, settings_);
      break;
    case id::kUseDesktopSettings:
      flip(settings_.use_desktop_settings);
      dialog.enable(id::kVideoMode, !settings_.use_desktop_settings);
      break;
    // The clock buttons set a fixed value rather than flipping, so a second click on the same one
    // changes nothing.
    case id::kClock24h:
      settings_.clock_24h = true;
      set_clock_style(dialog, settings_);
      break;
    case id::kClock12h:
      settings_.clock_24h = false;
      set_clock_style(dialog, settings_);
      break;
    case id::kAbout:
      dialog.show_about();
      break;
    // Both blocks return to defaults in memory and the controls refresh as on opening, without
    // reading the registry; nothing is stored until OK.
    case id::kRestoreDefaults:
      reset_scene_settings();
      restore_default_settings(settings_);
      apply_display_choice();
      fill_display_lists(dialog);
      init_dialog_page(&dialog);
      set_shell_controls(dialog);
      break;
    case id::kVisit:
      dialog.open_web_address(MOSSVALE_WEB_ADDRESS);
      break;
    // Both blocks are written, their results ignored, and true keeps OK from reaching
    // dialog_message.
    case id::kOk:
      write_settings(settings_);
      write_scene_settings();
      log_.line("Write settings to reg complete.");
      log_.close();
      dialog.end_dialog(kDialogOk);
      return true;
    // Cancel writes nothing, so changes made in settings_ stay in memory only.
    case id::kCancel:
      log_.close();
      dialog.end_dialog(kDialogCancel);
      return true;
    default:
      break;
  }
  return false;
}

// Both sliders store the position their thumbs show.
void SaverApp::dialog_scroll(DialogView& dialog) {
  // Both sliders are read on any horizontal scroll, whichever one moved; gamma's range of 10 ...
  // 200 fits the one-byte field.
  settings_.music_volume = dialog.slider_position(id::kMusicVolume);
  settings_.gamma = static_cast<std::uint8_t>(dialog.slider_position(id::kGamma));
  set_gamma_label(dialog, settings_.gamma);
}

}  // namespace mossvale
