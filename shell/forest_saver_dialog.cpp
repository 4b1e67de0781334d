// The scene's page of the settings dialog: light rays, rocking camera, the
// background buttons with their thumbnails, "Random Background" and how far
// the cobweb is built at start.
#include <iterator>

#include "shell/forest_saver.h"

namespace mossvale {
namespace {

namespace id = dialog_control;

// One drop-down entry: its label and the value stored into scene_settings_.netting when it is
// picked.
struct NettingItem {
  const char* text;
  std::int32_t data;
};
// The item data equals the netting value itself. init_dialog_page matches on it, and a selection
// is read back through item_data with no table lookup.
constexpr NettingItem kNettingItems[] = {{"From scratch", 0}, {"1/4 into it", 1}, {"Half-finished", 2}};

// Background number 1 ... 5 of a button, or 0.
int background_of_button(int control) {
  // Any control that is not one of the five buttons gives 0.
  for (int n = 1; n <= 5; ++n) {
    if (id::kBackgroundButtons[n - 1] == control) return n;
  }
  return 0;
}

void repaint_background(DialogView& dialog, int background) {
  // Numbers outside 1 ... 5 are ignored, so callers may pass a stored background that is 0 or out
  // of range.
  if (background >= 1 && background <= 5) dialog.repaint(id::kBackgroundButtons[background - 1]);
}

}  // namespace

Status ForestSaver::init_dialog_page(DialogView* dialog) {
  if (dialog == nullptr) return E_FAIL;
  dialog->set_check(id::kEnableRays, scene_settings_.enable_rays);
  dialog->set_check(id::kRandomBackground, scene_settings_.random_background);
  dialog->set_check(id::kRockingCamera, scene_settings_.rocking_camera);
  dialog->reset_content(id::kNetting);
  for (const NettingItem& item : kNettingItems) {
    const int position = dialog->add_item(id::kNetting, item.text, item.data);
    // When no item's data equals the stored netting, the list is left with nothing selected.
    if (item.data == scene_settings_.netting) dialog->select_item(id::kNetting, position);
  }
  // Thumbnails are decoded before the repaints below, because those repaints ask for DrawItem
  // messages that read them.
  thumbnails_.load();
  for (int n = 1; n <= 5; ++n) repaint_background(*dialog, n);
  return S_OK;
}

std::intptr_t ForestSaver::dialog_message(DialogView* dialog, const Message& message) {
  if (dialog == nullptr) return 0;
  if (message.kind == MessageKind::Command) {
    const int control = command_control(message.wparam);
    const std::uintptr_t notification = command_notification(message.wparam);
    if (notification == CBN_SELCHANGE && control == id::kNetting) {
      const int position = dialog->current_item(control);
      // A position of -1 (nothing selected) leaves the stored netting unchanged.
      if (position >= 0) scene_settings_.netting = static_cast<std::int32_t>(dialog->item_data(control, position));
    } else if (notification == BN_CLICKED) {
      if (const int background = background_of_button(control); background != 0) {
        const int previous = scene_settings_.background;
        // Clicking the already chosen button does nothing. Otherwise the new and the old button
        // are both repainted, so their colouring follows the new choice.
        if (background != previous) {
          scene_settings_.background = background;
          repaint_background(*dialog, background);
          repaint_background(*dialog, previous);
        }
      } else if (control == id::kRandomBackground) {
        scene_settings_.random_background = dialog->is_checked(control);
        // The random setting changes every button's colouring, so all five are repainted.
        for (int n = 1; n <= 5; ++n) repaint_background(*dialog, n);
      } else if (control == id::kEnableRays) {
        scene_settings_.enable_rays = dialog->is_checked(control);
      } else if (control == id::kRockingCamera) {
        scene_settings_.rocking_camera = dialog->is_checked(control);
      }
    }
  } else if (message.kind == MessageKind::DrawItem) {
    // For DrawItem the wparam carries the control id. A non-button id gives background 0, then
    // resource 0, which has no map entry, so nothing is drawn.
    const int control = static_cast<int>(message.wparam);
    const int background = background_of_button(control);
    const int resource = thumbnail_resource(background, scene_settings_.background, scene_settings_.random_background);
    if (const Picture* picture = thumbnails_.picture(resource)) dialog->draw_picture(control, *picture);
  }
  return 0;
}

}  // namespace mossvale
