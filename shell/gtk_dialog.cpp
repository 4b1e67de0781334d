#include "shell/gtk_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "platform/bitmap.h"
#include "platform/resources.h"
#include "shell/gtk_termination_watch.h"

namespace mossvale {
namespace {

namespace id = dialog_control;

constexpr int kDialogWidthUnits = 348;
constexpr int kDialogHeightUnits = 322;
// Controls above this line scroll when the screen is too small for the whole
// dialog; the row below it (Restore Defaults, OK, Cancel) always shows.
constexpr int kButtonRowTopUnits = 294;
// Room the window manager's title bar and borders take around the dialog.
constexpr int kWindowFramePixels = 48;
constexpr int kPictureBitmapId = 434;
constexpr int kAboutBitmapId = 437;
constexpr int kIconId = 224;
constexpr const char* kProductName = "Mossvale 3D Screensaver";

enum class Kind { Group, Label, Check, Radio, Combo, Slider, Push, PictureButton, Picture };

// One control of the dialog layout: position and size in dialog units.
struct ControlPlacement {
  int control;  // 0 for controls the logic never addresses
  Kind kind;
  const char* text;
  int x, y, width, height;
};

// In the order they are laid on top of each other (group boxes first).
// Drop-down lists get the height of their closed field.
constexpr ControlPlacement kLayout[] = {
    {0, Kind::Group, "Video Mode Selection", 7, 4, 173, 44},
    {0, Kind::Group, "Sound Control", 7, 51, 173, 40},
    {0, Kind::Group, "Graphics", 7, 94, 173, 56},
    {0, Kind::Group, "Misc Options", 184, 94, 157, 56},
    {0, Kind::Group, "Background", 7, 153, 334, 85},
    {0, Kind::Group, "Products", 8, 241, 333, 26},
    {id::kVideoMode, Kind::Combo, nullptr, 14, 15, 160, 14},
    {id::kUseDesktopSettings, Kind::Check, "Use Desktop Settings", 14, 33, 100, 11},
    {id::kMasterVolumeLabel, Kind::Label, "Master Volume", 13, 64, 55, 8},
    {id::kMusicVolume, Kind::Slider, nullptr, 68, 62, 104, 13},
    {id::kEnableMusic, Kind::Check, "Enable Music", 14, 76, 59, 11},
    {id::kEnableSfx, Kind::Check, "Enable SFX", 110, 77, 53, 9},
    {id::kGammaLabel, Kind::Label, "Gamma Control: 100%", 13, 107, 75, 8},
    {id::kGamma, Kind::Slider, nullptr, 88, 104, 85, 12},
    {0, Kind::Label, "Fullscreen antialiasing ", 13, 121, 72, 8},
    {id::kAntialiasing, Kind::Combo, nullptr, 88, 118, 86, 12},
    {0, Kind::Label, "Start the cobweb", 13, 135, 72, 8},
    {id::kNetting, Kind::Combo, nullptr, 88, 132, 86, 12},
    {id::kShowFps, Kind::Check, "Show FPS", 191, 108, 49, 10},
    {id::kRockingCamera, Kind::Check, "Rocking Camera", 191, 121, 68, 10},
    {id::kExitOnMouseMove, Kind::Check, "Exit on Mouse move", 191, 134, 80, 10},
    {id::kShowTime, Kind::Check, "Show Time", 281, 108, 52, 10},
    {id::kClock24h, Kind::Radio, "24h style", 289, 121, 44, 10},
    {id::kClock12h, Kind::Radio, "12h style", 289, 134, 44, 10},
    {id::kBackgroundButtons[0], Kind::PictureButton, "Background_1", 13, 164, 62, 58},
    {id::kBackgroundButtons[1], Kind::PictureButton, "Background_2", 78, 164, 62, 58},
    {id::kBackgroundButtons[2], Kind::PictureButton, "Background_3", 143, 164, 62, 58},
    {id::kBackgroundButtons[3], Kind::PictureButton, "Background_4", 208, 164, 62, 58},
    {id::kBackgroundButtons[4], Kind::PictureButton, "Background_5", 273, 164, 62, 58},
    {id::kEnableRays, Kind::Check, "Enable Rays of Light", 13, 225, 91, 10},
    {id::kRandomBackground, Kind::Check, "Random Background", 253, 225, 83, 10},
    {0, Kind::Label, "Visit our official web-site for more great 3D screensavers", 14, 253, 176, 8},
    {id::kVisit, Kind::Push, "Visit...", 206, 250, 63, 13},
    {id::kAbout, Kind::Push, "About...", 273, 250, 63, 13},
    {id::kRestoreDefaults, Kind::Push, "Restore Defaults", 12, 301, 78, 13},
    {id::kOk, Kind::Push, "OK", 206, 301, 63, 13},
    {id::kCancel, Kind::Push, "Cancel", 273, 301, 63, 13},
    {0, Kind::Picture, nullptr, 206, 8, 115, 81},
};

// Dialog units to pixels from the window's font, the way dialog units are
// defined: a horizontal unit is a quarter of the average character width, a
// vertical unit an eighth of the character height.
struct DialogUnits {
  double x = 1.5, y = 1.625;
  int px(int units) const { return static_cast<int>(std::lround(units * x)); }
  int py(int units) const { return static_cast<int>(std::lround(units * y)); }
};

DialogUnits measure_dialog_units(GtkWidget* widget) {
  PangoLayout* layout =
      gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  DialogUnits units;
  if (width > 0 && height > 0) {
    units.x = (width / 26.0 + 1.0) / 2.0 / 4.0;
    units.y = height / 8.0;
  }
  return units;
}

// Paints a picture (0x00RRGGBB pixels, the layout cairo calls RGB24) into a
// rectangle, stretched, or centred at its own size.
void paint_picture(cairo_t* cr, const Picture& picture, double width, double height, bool stretch) {
  if (picture.width <= 0 || picture.height <= 0) return;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, picture.width);
  if (stride != picture.width * 4) return;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels.data())), CAIRO_FORMAT_RGB24,
      picture.width, picture.height, stride);
  cairo_save(cr);
  if (stretch) {
    cairo_scale(cr, width / picture.width, height / picture.height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  } else {
    cairo_set_source_surface(cr, surface, std::floor((width - picture.width) / 2),
                             std::floor((height - picture.height) / 2));
  }
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

std::optional<Picture> bitmap_resource(int id) { return decode_bitmap(find_resource("BITMAP", id)); }

gboolean draw_still_picture(GtkWidget* widget, cairo_t* cr, gpointer data) {
  const auto* picture = static_cast<const Picture*>(data);
  paint_picture(cr, *picture, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
                false);
  return TRUE;
}

// Buttons and drop-down fields as tall as a line of text and a little more,
// as the layout's dialog units expect (the theme's own are taller).
void use_compact_controls(GtkWidget* window) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "button { min-height: 0; padding-top: 2px; padding-bottom: 2px; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

void set_window_icon(GtkWindow* window) {
  const std::span<const std::uint8_t> png = find_resource("ICON", kIconId);
  if (png.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

class GtkSettingsDialog;

// What a signal handler needs to know: the dialog and the control.
struct SignalTarget {
  GtkSettingsDialog* dialog;
  int control;
};

class GtkSettingsDialog final : public DialogView {
 public:
  explicit GtkSettingsDialog(const DialogProcedure& procedure) : procedure_(procedure) {}
  ~GtkSettingsDialog() override {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }
  GtkSettingsDialog(const GtkSettingsDialog&) = delete;
  GtkSettingsDialog& operator=(const GtkSettingsDialog&) = delete;

  int run();
  std::vector<int> tab_walk(int presses);

  // --- DialogView --------------------------------------------------------
  void reset_content(int control) override;
  int add_item(int control, std::string_view text, std::intptr_t data) override;
  void select_item(int control, int position) override;
  int current_item(int control) override;
  std::intptr_t item_data(int control, int position) override;
  void set_title(std::string_view title) override {
    if (window_) gtk_window_set_title(GTK_WINDOW(window_), std::string(title).c_str());
  }
  void set_text(int control, std::string_view text) override;
  void set_check(int control, bool checked) override;
  bool is_checked(int control) override;
  void enable(int control, bool enabled) override {
    if (GtkWidget* w = widget(control)) gtk_widget_set_sensitive(w, enabled);
  }
  void show(int control, bool shown) override {
    if (GtkWidget* w = widget(control)) gtk_widget_set_visible(w, shown);
  }
  void set_slider_range(int control, int minimum, int maximum) override;
  void set_slider_page(int control, int page) override;
  void set_slider_position(int control, int position) override;
  int slider_position(int control) override;
  void repaint(int control) override;
  void draw_picture(int control, const Picture& picture) override;
  void show_about() override;
  void open_web_address(std::string_view address) override;
  void end_dialog(int result) override;

  // --- from the signal handlers -------------------------------------------
  void send(MessageKind kind, std::uintptr_t wparam, std::intptr_t lparam = 0);
  bool quiet() const { return updating_ > 0; }
  void draw_item(int control, cairo_t* cr, int width, int height);

 private:
  // Changes the logic makes to a control do not come back as messages.
  struct Quiet {
    explicit Quiet(GtkSettingsDialog& d) : dialog(d) { ++dialog.updating_; }
    ~Quiet() { --dialog.updating_; }
    GtkSettingsDialog& dialog;
  };

  void build();
  GtkWidget* make_control(const ControlPlacement& placement, GtkWidget*& radio_group_leader);
  GtkWidget* widget(int control) const {
    const auto it = widgets_.find(control);
    return it == widgets_.end() ? nullptr : it->second;
  }
  SignalTarget* target(int control) {
    targets_.push_back(std::make_unique<SignalTarget>(SignalTarget{this, control}));
    return targets_.back().get();
  }

  const DialogProcedure& procedure_;
  GtkWidget* window_ = nullptr;
  DialogUnits units_;
  std::map<int, GtkWidget*> widgets_;
  std::map<int, GtkWidget*> picture_areas_;  // the drawing area inside each picture button
  std::map<int, std::vector<std::intptr_t>> item_data_;
  std::vector<std::unique_ptr<SignalTarget>> targets_;
  std::optional<Picture> still_picture_;
  int updating_ = 0;
  int result_ = 0;
  bool running_ = false;
  cairo_t* drawing_ = nullptr;  // set while a picture button draws
  int drawing_control_ = 0;
  int drawing_width_ = 0, drawing_height_ = 0;
};

// --- signal handlers ------------------------------------------------------

void on_clicked(GtkWidget*, gpointer data) {
  auto* t = static_cast<SignalTarget*>(data);
  if (!t->dialog->quiet()) t->dialog->send(MessageKind::Command, command_wparam(t->control, BN_CLICKED));
}

void on_toggled(GtkToggleButton* button, gpointer data) {
  auto* t = static_cast<SignalTarget*>(data);
  if (t->dialog->quiet()) return;
  // A radio button reports only being chosen, as a click on it.
  if (GTK_IS_RADIO_BUTTON(button) && !gtk_toggle_button_get_active(button)) return;
  t->dialog->send(MessageKind::Command, command_wparam(t->control, BN_CLICKED));
}

void on_combo_changed(GtkComboBox*, gpointer data) {
  auto* t = static_cast<SignalTarget*>(data);
  if (!t->dialog->quiet()) t->dialog->send(MessageKind::Command, command_wparam(t->control, CBN_SELCHANGE));
}

// The thumb moves first, then the slider reports how it was moved: dragging
// or a click on the trough as thumb tracking, the page keys as page steps,
// the arrow keys as line steps, Home and End as top and bottom.
gboolean on_change_value(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer data) {
  auto* t = static_cast<SignalTarget*>(data);
  std::uintptr_t code = TB_THUMBTRACK;
  switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_UP: case GTK_SCROLL_STEP_LEFT:
      code = TB_LINEUP;
      break;
    case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_DOWN: case GTK_SCROLL_STEP_RIGHT:
      code = TB_LINEDOWN;
      break;
    case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_UP: case GTK_SCROLL_PAGE_LEFT:
      code = TB_PAGEUP;
      break;
    case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_DOWN: case GTK_SCROLL_PAGE_RIGHT:
      code = TB_PAGEDOWN;
      break;
    case GTK_SCROLL_START:
      code = TB_TOP;
      break;
    case GTK_SCROLL_END:
      code = TB_BOTTOM;
      break;
    default:
      break;
  }
  GtkAdjustment* adjustment = gtk_range_get_adjustment(range);
  const double lower = gtk_adjustment_get_lower(adjustment), upper = gtk_adjustment_get_upper(adjustment);
  const double position = std::round(std::clamp(value, lower, upper));
  if (position != gtk_range_get_value(range) || code == TB_THUMBTRACK) {
    t->dialog->set_slider_position(t->control, static_cast<int>(position));
    t->dialog->send(MessageKind::HScroll, code, t->control);
  }
  return TRUE;
}

gboolean on_draw_item(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* t = static_cast<SignalTarget*>(data);
  t->dialog->draw_item(t->control, cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkSettingsDialog*>(data)->send(MessageKind::Command, command_wparam(id::kCancel, BN_CLICKED));
  return TRUE;  // the dialog goes when the logic ends it
}

// Dialog keys: Escape is Cancel; Enter is OK unless a push button has the
// focus, which Enter then presses.
gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer data) {
  int control = 0;
  if (event->keyval == GDK_KEY_Escape) {
    control = id::kCancel;
  } else if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (focus != nullptr && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
    control = id::kOk;
  } else {
    return FALSE;
  }
  static_cast<GtkSettingsDialog*>(data)->send(MessageKind::Command, command_wparam(control, BN_CLICKED));
  return TRUE;
}

// --- the dialog -------------------------------------------------------------

GtkWidget* GtkSettingsDialog::make_control(const ControlPlacement& placement, GtkWidget*& radio_group_leader) {
  GtkWidget* w = nullptr;
  switch (placement.kind) {
    case Kind::Group:
      w = gtk_frame_new(placement.text);
      break;
    case Kind::Label:
      w = gtk_label_new(placement.text);
      gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
      break;
    case Kind::Check:
      w = gtk_check_button_new_with_label(placement.text);
      g_signal_connect(w, "toggled", G_CALLBACK(on_toggled), target(placement.control));
      break;
    case Kind::Radio:
      w = radio_group_leader == nullptr
              ? gtk_radio_button_new_with_label(nullptr, placement.text)
              : gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(radio_group_leader), placement.text);
      if (radio_group_leader == nullptr) radio_group_leader = w;
      g_signal_connect(w, "toggled", G_CALLBACK(on_toggled), target(placement.control));
      break;
    case Kind::Combo:
      w = gtk_combo_box_text_new();
      g_signal_connect(w, "changed", G_CALLBACK(on_combo_changed), target(placement.control));
      break;
    case Kind::Slider:
      w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
      gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
      g_signal_connect(w, "change-value", G_CALLBACK(on_change_value), target(placement.control));
      break;
    case Kind::Push:
      w = gtk_button_new_with_label(placement.text);
      g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), target(placement.control));
      break;
    case Kind::PictureButton: {
      w = gtk_button_new();
      GtkWidget* area = gtk_drawing_area_new();
      gtk_container_add(GTK_CONTAINER(w), area);
      picture_areas_[placement.control] = area;
      atk_object_set_name(gtk_widget_get_accessible(w), placement.text);
      g_signal_connect(area, "draw", G_CALLBACK(on_draw_item), target(placement.control));
      g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), target(placement.control));
      break;
    }
    case Kind::Picture: {
      w = gtk_frame_new(nullptr);
      gtk_frame_set_shadow_type(GTK_FRAME(w), GTK_SHADOW_IN);
      GtkWidget* area = gtk_drawing_area_new();
      gtk_container_add(GTK_CONTAINER(w), area);
      still_picture_ = bitmap_resource(kPictureBitmapId);
      if (still_picture_) g_signal_connect(area, "draw", G_CALLBACK(draw_still_picture), &*still_picture_);
      break;
    }
  }
  return w;
}

// The work area of the monitor the dialog will open on (the one under the
// pointer, where GTK centres it), or none when GDK cannot tell.
std::optional<GdkRectangle> dialog_work_area(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return area;
}

void GtkSettingsDialog::build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_DIALOG);
  set_window_icon(GTK_WINDOW(window_));
  use_compact_controls(window_);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);

  // Two layers of fixed places: the controls above the button row, in an
  // area that scrolls only when the screen cannot show it whole (large text
  // on a small screen), and the button row under it, always in view. At
  // their natural size the two show exactly the one dialog layout.
  units_ = measure_dialog_units(window_);
  const int width = units_.px(kDialogWidthUnits);
  const int upper_height = units_.py(kButtonRowTopUnits);
  const int lower_height = units_.py(kDialogHeightUnits) - upper_height;
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  GtkWidget* upper = gtk_fixed_new();
  gtk_widget_set_size_request(upper, width, upper_height);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  // A scroll bar only in a direction the screen is too small for (where the
  // dialog fits, no room is kept for one and it has exactly its size).
  GtkPolicyType sideways = GTK_POLICY_NEVER, upwards = GTK_POLICY_NEVER;
  if (const std::optional<GdkRectangle> area = dialog_work_area(window_)) {
    const int room_width = std::max(units_.px(60), area->width - kWindowFramePixels);
    const int room_height = std::max(units_.py(40), area->height - kWindowFramePixels - lower_height);
    gtk_scrolled_window_set_max_content_width(GTK_SCROLLED_WINDOW(scrolled), room_width);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), room_height);
    if (width > room_width) sideways = GTK_POLICY_AUTOMATIC;
    if (upper_height > room_height) upwards = GTK_POLICY_AUTOMATIC;
  }
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), sideways, upwards);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gtk_container_add(GTK_CONTAINER(scrolled), upper);
  if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(scrolled)); viewport && GTK_IS_VIEWPORT(viewport))
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  // A control reached with the keyboard scrolls into view.
  gtk_container_set_focus_vadjustment(GTK_CONTAINER(upper),
                                      gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)));
  gtk_container_set_focus_hadjustment(GTK_CONTAINER(upper),
                                      gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scrolled)));
  GtkWidget* lower = gtk_fixed_new();
  gtk_widget_set_size_request(lower, width, lower_height);
  gtk_box_pack_start(GTK_BOX(column), scrolled, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), lower, FALSE, FALSE, 0);

  GtkWidget* radio_group_leader = nullptr;
  GList* upper_tab_order = nullptr;
  GList* lower_tab_order = nullptr;
  for (const ControlPlacement& placement : kLayout) {
    GtkWidget* w = make_control(placement, radio_group_leader);
    gtk_widget_set_size_request(w, units_.px(placement.width), units_.py(placement.height));
    const bool in_row = placement.y >= kButtonRowTopUnits;
    gtk_fixed_put(GTK_FIXED(in_row ? lower : upper), w, units_.px(placement.x),
                  units_.py(placement.y) - (in_row ? upper_height : 0));
    if (placement.control != 0) widgets_[placement.control] = w;
    // Tab goes through the controls in the layout's order, which finishes
    // each group box before the next (by position it would zig-zag between
    // the groups side by side).
    if (placement.control != 0 && placement.kind != Kind::Label) {
      GList*& order = in_row ? lower_tab_order : upper_tab_order;
      order = g_list_append(order, w);
    }
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(upper), upper_tab_order);
  gtk_container_set_focus_chain(GTK_CONTAINER(lower), lower_tab_order);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(upper_tab_order);
  g_list_free(lower_tab_order);
  gtk_widget_show_all(column);
}

int GtkSettingsDialog::run() {
  build();
  send(MessageKind::InitDialog, 0);
  if (!running_ && result_ != 0) return result_;  // ended while opening
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  running_ = true;
  // SIGTERM, SIGINT or SIGHUP closes the dialog as Cancel does.
  const GtkTerminationWatch signals([this] { end_dialog(kDialogCancel); });
  gtk_main();
  running_ = false;
  return result_;
}

std::vector<int> GtkSettingsDialog::tab_walk(int presses) {
  build();
  send(MessageKind::InitDialog, 0);
  gtk_widget_show(window_);
  // Tab skips controls that are not on the screen yet, and the window's
  // focus settles when it becomes the active window: wait (a few seconds at
  // most) until the X server has shown and activated it and GTK has laid it out.
  const gint64 give_up = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  for (;;) {
    while (gtk_events_pending()) gtk_main_iteration();
    GdkWindow* shown = gtk_widget_get_window(window_);
    const bool ready = shown != nullptr && gdk_window_is_viewable(shown) &&
                       gtk_widget_get_allocated_width(window_) > 1 && gtk_window_is_active(GTK_WINDOW(window_));
    if (ready || g_get_monotonic_time() > give_up) break;
    g_usleep(10'000);
  }
  std::vector<int> focused;
  for (int i = 0; i <= presses; ++i) {
    // What the Tab key's binding does (the dialog opens with the focus on
    // its first control).
    if (i > 0) g_signal_emit_by_name(window_, "move-focus", GTK_DIR_TAB_FORWARD);
    while (gtk_events_pending()) gtk_main_iteration();
    int control = 0;
    // The focus may sit inside a control (a drop-down list's button).
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(window_)); w != nullptr && control == 0;
         w = gtk_widget_get_parent(w)) {
      for (const auto& [id, widget] : widgets_)
        if (widget == w) control = id;
    }
    focused.push_back(control);
  }
  return focused;
}

void GtkSettingsDialog::send(MessageKind kind, std::uintptr_t wparam, std::intptr_t lparam) {
  procedure_(*this, Message{kNoWindow, kind, wparam, lparam});
}

void GtkSettingsDialog::end_dialog(int result) {
  result_ = result;
  if (running_) {
    running_ = false;
    gtk_main_quit();
  }
}

void GtkSettingsDialog::reset_content(int control) {
  Quiet quiet(*this);
  if (GtkWidget* w = widget(control); w && GTK_IS_COMBO_BOX_TEXT(w)) gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w));
  item_data_[control].clear();
}

int GtkSettingsDialog::add_item(int control, std::string_view text, std::intptr_t data) {
  GtkWidget* w = widget(control);
  if (w == nullptr || !GTK_IS_COMBO_BOX_TEXT(w)) return -1;
  Quiet quiet(*this);
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w), std::string(text).c_str());
  std::vector<std::intptr_t>& items = item_data_[control];
  items.push_back(data);
  return static_cast<int>(items.size()) - 1;
}

void GtkSettingsDialog::select_item(int control, int position) {
  Quiet quiet(*this);
  if (GtkWidget* w = widget(control); w && GTK_IS_COMBO_BOX(w)) gtk_combo_box_set_active(GTK_COMBO_BOX(w), position);
}

int GtkSettingsDialog::current_item(int control) {
  GtkWidget* w = widget(control);
  return w && GTK_IS_COMBO_BOX(w) ? gtk_combo_box_get_active(GTK_COMBO_BOX(w)) : -1;
}

std::intptr_t GtkSettingsDialog::item_data(int control, int position) {
  const std::vector<std::intptr_t>& items = item_data_[control];
  return position >= 0 && static_cast<std::size_t>(position) < items.size() ? items[static_cast<std::size_t>(position)]
                                                                             : -1;
}

void GtkSettingsDialog::set_text(int control, std::string_view text) {
  GtkWidget* w = widget(control);
  if (w == nullptr) return;
  const std::string copy(text);
  if (GTK_IS_LABEL(w)) gtk_label_set_text(GTK_LABEL(w), copy.c_str());
  else if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), copy.c_str());
}

void GtkSettingsDialog::set_check(int control, bool checked) {
  GtkWidget* w = widget(control);
  if (w == nullptr || !GTK_IS_TOGGLE_BUTTON(w)) return;
  // A radio button is cleared by choosing its partner.
  if (GTK_IS_RADIO_BUTTON(w) && !checked) return;
  Quiet quiet(*this);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked);
}

bool GtkSettingsDialog::is_checked(int control) {
  GtkWidget* w = widget(control);
  return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}

void GtkSettingsDialog::set_slider_range(int control, int minimum, int maximum) {
  Quiet quiet(*this);
  if (GtkWidget* w = widget(control); w && GTK_IS_RANGE(w)) gtk_range_set_range(GTK_RANGE(w), minimum, maximum);
}

void GtkSettingsDialog::set_slider_page(int control, int page) {
  Quiet quiet(*this);
  if (GtkWidget* w = widget(control); w && GTK_IS_RANGE(w)) gtk_range_set_increments(GTK_RANGE(w), 1, page);
}

void GtkSettingsDialog::set_slider_position(int control, int position) {
  Quiet quiet(*this);
  if (GtkWidget* w = widget(control); w && GTK_IS_RANGE(w)) gtk_range_set_value(GTK_RANGE(w), position);
}

int GtkSettingsDialog::slider_position(int control) {
  GtkWidget* w = widget(control);
  return w && GTK_IS_RANGE(w) ? static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(w)))) : 0;
}

void GtkSettingsDialog::repaint(int control) {
  if (const auto it = picture_areas_.find(control); it != picture_areas_.end()) gtk_widget_queue_draw(it->second);
}

void GtkSettingsDialog::draw_item(int control, cairo_t* cr, int width, int height) {
  drawing_ = cr;
  drawing_control_ = control;
  drawing_width_ = width;
  drawing_height_ = height;
  send(MessageKind::DrawItem, static_cast<std::uintptr_t>(control));
  drawing_ = nullptr;
  drawing_control_ = 0;
}

void GtkSettingsDialog::draw_picture(int control, const Picture& picture) {
  if (drawing_ == nullptr || control != drawing_control_) return;
  paint_picture(drawing_, picture, drawing_width_, drawing_height_, true);
}

// The About box: the product name, the picture and OK, modal over the dialog.
void GtkSettingsDialog::show_about() {
  GtkWidget* about = gtk_dialog_new_with_buttons("About", GTK_WINDOW(window_),
                                                 static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                 "OK", kDialogOk, nullptr);
  gtk_window_set_resizable(GTK_WINDOW(about), FALSE);
  gtk_dialog_set_default_response(GTK_DIALOG(about), kDialogOk);
  gtk_window_set_default_size(GTK_WINDOW(about), units_.px(225), units_.py(92));
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(about));
  gtk_container_set_border_width(GTK_CONTAINER(content), static_cast<guint>(units_.px(7)));
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, units_.px(10));
  std::optional<Picture> picture = bitmap_resource(kAboutBitmapId);
  if (picture) {
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, picture->width, picture->height);
    g_signal_connect(area, "draw", G_CALLBACK(draw_still_picture), &*picture);
    gtk_box_pack_start(GTK_BOX(row), area, FALSE, FALSE, 0);
  }
  GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, units_.py(3));
  GtkWidget* name = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<b>%s</b>", kProductName);
  gtk_label_set_markup(GTK_LABEL(name), markup);
  g_free(markup);
  gtk_label_set_xalign(GTK_LABEL(name), 0.0f);
  gtk_box_pack_start(GTK_BOX(text), name, FALSE, FALSE, 0);
  const std::string version = "Version " + std::string(MOSSVALE_VERSION);
  for (const char* line : {version.c_str(), "QUILLFEN Studio"}) {
    GtkWidget* label = gtk_label_new(line);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_box_pack_start(GTK_BOX(text), label, FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(content), row, TRUE, TRUE, 0);
  gtk_widget_show_all(about);
  gtk_dialog_run(GTK_DIALOG(about));
  gtk_widget_destroy(about);
}

void GtkSettingsDialog::open_web_address(std::string_view address) {
  // The desktop's default handler for the address's scheme gets the address
  // as one argument; nothing is parsed by a shell.
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(std::string(address).c_str(), nullptr, &error)) {
    std::fprintf(stderr, "mossvale: cannot open %.*s: %s\n", static_cast<int>(address.size()), address.data(),
                 error ? error->message : "no handler");
  }
  if (error) g_error_free(error);
}

class GtkDialogToolkit final : public DialogToolkit {
 public:
  int run_settings_dialog(const DialogProcedure& procedure) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      // Nothing can be shown: say why where a user starting it can see it.
      std::fprintf(stderr, "mossvale: cannot show the settings dialog: no usable display\n");
      return 0;
    }
    GtkSettingsDialog dialog(procedure);
    return dialog.run();
  }
};

}  // namespace

std::unique_ptr<DialogToolkit> make_gtk_dialog_toolkit() { return std::make_unique<GtkDialogToolkit>(); }

std::vector<int> settings_dialog_tab_walk(const DialogProcedure& procedure, int presses) {
  if (!gtk_init_check(nullptr, nullptr)) return {};
  GtkSettingsDialog dialog(procedure);
  return dialog.tab_walk(presses);
}

}  // namespace mossvale
