#pragma once
// A settings dialog without a toolkit: it keeps every control's state, acts
// like the user (auto check boxes flip before they report, sliders move
// before they report), paints the picture buttons it was asked to repaint
// after each step, and remembers what the logic asked of it.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/dialog_view.h"

namespace mossvale::testing {

struct FakeSlider {
  int minimum = 0, maximum = 100, page = 1, position = 0;
};

class FakeDialogView final : public DialogView {
 public:
  explicit FakeDialogView(DialogProcedure procedure) : procedure_(std::move(procedure)) {}

  // --- what the user does ---
  void open() { send({kNoWindow, MessageKind::InitDialog, 0, 0}); }
  void click(int control) {
    if (auto_checks_.count(control)) checks[control] = !checks[control];
    if (control == dialog_control::kClock24h || control == dialog_control::kClock12h) {
      checks[dialog_control::kClock24h] = control == dialog_control::kClock24h;
      checks[dialog_control::kClock12h] = control == dialog_control::kClock12h;
    }
    command(control, BN_CLICKED);
  }
  void choose(int control, int position) {
    selected[control] = position;
    command(control, CBN_SELCHANGE);
  }
  // The thumb goes to `position`, then the slider reports `code`.
  void slide(int control, int position, std::uintptr_t code) {
    sliders[control].position = position;
    send({kNoWindow, MessageKind::HScroll, code, control});
  }
  void command(int control, std::uintptr_t notification) {
    send({kNoWindow, MessageKind::Command, command_wparam(control, notification), 0});
  }

  // --- DialogView ---
  void reset_content(int control) override {
    items[control].clear();
    selected[control] = -1;
  }
  int add_item(int control, std::string_view text, std::intptr_t data) override {
    items[control].emplace_back(std::string(text), data);
    return static_cast<int>(items[control].size()) - 1;
  }
  void select_item(int control, int position) override { selected[control] = position; }
  int current_item(int control) override { return selected.count(control) ? selected[control] : -1; }
  std::intptr_t item_data(int control, int position) override {
    const auto& list = items[control];
    return position >= 0 && static_cast<std::size_t>(position) < list.size()
               ? list[static_cast<std::size_t>(position)].second
               : -1;
  }
  void set_title(std::string_view text) override { title = text; }
  void set_text(int control, std::string_view text) override { texts[control] = text; }
  void set_check(int control, bool checked) override { checks[control] = checked; }
  bool is_checked(int control) override { return checks[control]; }
  void enable(int control, bool enabled) override { disabled[control] = !enabled; }
  void show(int control, bool shown) override { hidden[control] = !shown; }
  void set_slider_range(int control, int minimum, int maximum) override {
    sliders[control].minimum = minimum;
    sliders[control].maximum = maximum;
  }
  void set_slider_page(int control, int page) override { sliders[control].page = page; }
  void set_slider_position(int control, int position) override { sliders[control].position = position; }
  int slider_position(int control) override { return sliders[control].position; }
  void repaint(int control) override { pending_repaints_.insert(control); }
  void draw_picture(int control, const Picture& picture) override { drawn[control] = picture; }
  void show_about() override { ++about_boxes; }
  void open_web_address(std::string_view address) override { opened.emplace_back(address); }
  void end_dialog(int result) override { ended = result; }

  // --- what the logic did ---
  std::string title;
  std::map<int, std::string> texts;
  std::map<int, bool> checks, disabled, hidden;
  std::map<int, std::vector<std::pair<std::string, std::intptr_t>>> items;
  std::map<int, int> selected;
  std::map<int, FakeSlider> sliders;
  std::map<int, Picture> drawn;  // the picture each button shows
  int about_boxes = 0;
  std::vector<std::string> opened;
  int ended = 0;

 private:
  void send(const Message& message) {
    procedure_(*this, message);
    // The paint cycle after the message: each button asked for draws once.
    const std::set<int> repaints = std::exchange(pending_repaints_, {});
    for (const int control : repaints) {
      drawn.erase(control);
      procedure_(*this, {kNoWindow, MessageKind::DrawItem, static_cast<std::uintptr_t>(control), 0});
    }
  }

  DialogProcedure procedure_;
  std::set<int> pending_repaints_;
  const std::set<int> auto_checks_{1012, 1021, 1022, 1043, 1044, 1045, 1048, 1049, 1055};
};

// Shows the fake dialog: opens it, lets the test act on it, and returns what
// the dialog ended with (0 when the test did not end it).
class FakeDialogToolkit final : public DialogToolkit {
 public:
  explicit FakeDialogToolkit(std::function<void(FakeDialogView&)> user) : user_(std::move(user)) {}
  int run_settings_dialog(const DialogProcedure& procedure) override {
    FakeDialogView view(procedure);
    view.open();
    if (user_) user_(view);
    return view.ended;
  }

 private:
  std::function<void(FakeDialogView&)> user_;
};

}  // namespace mossvale::testing
