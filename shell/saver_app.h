#pragma once
// The saver application: run mode, windows, the idle-time frame loop, the input
// rules that end the saver, and the hooks through which the concrete
// application drives the scene.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/status.h"
#include "shell/dialog_view.h"
#include "shell/frame_cap.h"
#include "shell/graphics_host.h"
#include "shell/monitor_table.h"
#include "shell/password.h"
#include "shell/run_log.h"
#include "shell/run_mode.h"
#include "shell/settings.h"
#include "shell/startup_times.h"
#include "shell/wallpaper_settings.h"

namespace mossvale {

class Device;

constexpr const char* kWindowClassName = "QS D3D MOSSVALE3D";
constexpr const char* kWindowTitle = "D3D MOSSVALE3D";
constexpr const char* kConfigDialogTitle = "Mossvale 3D Screensaver Configuration";
// The wallpaper's window has a class of its own: the one-instance rule does not see it.
constexpr const char* kWallpaperClassName = "Mossvale3D-Wallpaper";
constexpr const char* kWallpaperTitle = "Mossvale 3D wallpaper";

// Timers on the main window.
constexpr std::uintptr_t kPreviewWaitTimer = 1;     // 500 ms
constexpr std::uintptr_t kFrameRateTimer = 7;       // 1000 ms
constexpr int kMouseMoveBudget = 30;
constexpr int kPreviewBitmapId = 432;

class SaverApp {
 public:
  // The graphics layer comes from make_graphics_host unless one is given.
  // Without a dialog toolkit the settings dialog mode ends without showing
  // anything.
  explicit SaverApp(Platform& platform, std::unique_ptr<GraphicsHost> graphics = nullptr,
                    std::unique_ptr<DialogToolkit> dialogs = nullptr);
  virtual ~SaverApp();
  SaverApp(const SaverApp&) = delete;
  SaverApp& operator=(const SaverApp&) = delete;

  // --- hooks, in the order of the virtual table ---------------------------
  virtual Status init_defaults();
  virtual Status read_scene_settings();
  virtual Status write_scene_settings();
  virtual Status reset_scene_settings();
  virtual Status init_dialog_page(DialogView* dialog);
  virtual std::intptr_t dialog_message(DialogView* dialog, const Message& message);
  virtual std::intptr_t default_window_proc(const Message& message);
  virtual Status start_sound();
  virtual Status stop_sound();
  virtual Status confirm_device();
  virtual Status init_device_objects(Device* device);
  virtual Status show_loading_screen(Device* device);
  virtual Status load_scene_data(Device* device);
  virtual Status after_load();
  virtual Status step_frame(Device* device, float elapsed_ms);
  virtual Status render_frame(Device* device);
  virtual Status release_scene();
  // After every successful device reset (which returns every device state to
  // its default), once init_device_objects has run: the states the scene
  // loading set once (projection, light) are set again here.
  virtual Status after_device_reset(Device* device);

  // --- entry, run modes and windows ---------------------------------------
  void start_up();
  void run();
  RunMode parse_command_line(std::string_view text);
  Status create_saver_windows();

  // --- settings dialog (shell/settings_dialog.cpp) --------------------------
  // Runs the dialog through the toolkit; returns its result (1 OK, 2 Cancel,
  // 0 when there is no toolkit or it could not show the dialog).
  int show_settings_dialog();
  // The dialog procedure: the shell's controls, then hook dialog_message.
  std::intptr_t settings_dialog_message(DialogView& dialog, const Message& message);

  // --- main loop and input ------------------------------------------------
  void main_loop();
  Status render_step();
  std::intptr_t handle_message(const Message& message);
  int interrupt_saver();
  void shut_down();

  // --- state ---------------------------------------------------------------
  RunMode mode() const { return mode_; }
  WindowHandle parent_window() const { return parent_window_; }
  WindowHandle main_window() const { return main_window_; }
  const std::vector<MonitorInfo>& monitors() const { return monitors_; }
  bool proceed() const { return proceed_; }
  bool quit_requested() const { return quit_; }
  bool preview_waiting() const { return preview_wait_; }
  bool is_windows_9x() const { return is_windows_9x_; }
  bool has_password_check() const { return password_.verify != nullptr; }
  int mouse_move_budget() const { return mouse_move_budget_; }
  int frame_parity() const { return frame_parity_; }
  int fps_frames() const { return fps_frames_; }
  int fps_value() const { return fps_value_; }
  bool has_preview_picture() const { return preview_picture_.has_value(); }
  bool shut_down_done() const { return shut_down_done_; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  RunLog& log() { return log_; }
  Platform& platform() { return platform_; }
  GraphicsHost& graphics() { return *graphics_; }
  const GlyphLayout& overlay_layout() const { return overlay_; }
  // The start-up stages' times (reported once the first frame is shown when enabled).
  StartupTimes& startup_times() { return startup_times_; }

 protected:
  // Debug switches, both off in this program: the run log file and the
  // windowed debug run.
  bool log_to_file_ = false;
  bool windowed_debug_run_ = false;
  GlyphLayout overlay_;

  // Mode Config: the settings dialog, without owner.
  virtual void run_settings_dialog();

 private:
  void build_monitor_table();
  void wait_for_preview_start();
  void paint_preview(WindowHandle window);
  void reset_frame_time_base();
  // Chooses the display mode from the stored Width, Height, BitCount and FSAA
  // and copies the choice back into the settings in memory.
  void apply_display_choice();
  // The dialog's video-mode and antialiasing lists: from the adapter table,
  // or empty without one.
  void fill_display_lists(DialogView& dialog);
  void set_shell_controls(DialogView& dialog);
  bool dialog_command(DialogView& dialog, int control, std::uintptr_t notification);
  void dialog_scroll(DialogView& dialog);
  // XSCREENSAVER_WINDOW named a window that is not there: says so on standard
  // error and in the log.
  void report_missing_host_window(WindowHandle host);
  // The rectangles of the monitors attached to the desktop.
  std::vector<Rect> desktop_heads() const;
  // Mode Saver on several heads: one window over them all with a view per
  // head; false when there is one head or the platform cannot place it.
  bool create_spanning_window(WindowSpec window_spec);
  // The wallpaper's window: the one named on the command line, else a desktop
  // window over every head.
  WindowHandle create_wallpaper_window(WindowSpec window_spec);
  // One pass of the wallpaper's loop when no message waits: a frame when one
  // is due and the window can be seen, else a short wait.
  void wallpaper_idle();

  Platform& platform_;
  std::unique_ptr<GraphicsHost> graphics_;
  std::unique_ptr<DialogToolkit> dialogs_;
  RunLog log_;
  Settings settings_;

  RunMode mode_ = RunMode::Config;
  std::string command_line_error_;  // a long form that could not be read
  WallpaperSettings wallpaper_;
  FrameCap frame_cap_;
  WindowHandle parent_window_ = kNoWindow;
  WindowHandle main_window_ = kNoWindow;
  std::vector<MonitorInfo> monitors_;
  bool proceed_ = false;
  // The adapters, modes and devices were enumerated (else only the settings
  // dialog runs, with empty mode lists).
  bool adapter_table_ready_ = false;
  bool quit_ = false;
  bool preview_wait_ = false;
  bool shut_down_done_ = false;

  PasswordCheck password_;
  bool is_windows_9x_ = false;
  int mouse_move_budget_ = kMouseMoveBudget;
  int frame_parity_ = 1;
  int fps_frames_ = 0;
  int fps_value_ = 0;
  std::uint32_t frame_time_base_ = 0;  // millisecond clock at the previous render step
  std::optional<Picture> preview_picture_;
  StartupTimes startup_times_;
};

}  // namespace mossvale
