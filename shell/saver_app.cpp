#include "shell/saver_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/bitmap.h"
#include "platform/resources.h"
#include "shell/error_report.h"

namespace mossvale {

SaverApp::SaverApp(Platform& platform, std::unique_ptr<GraphicsHost> graphics,
                   std::unique_ptr<DialogToolkit> dialogs)
    : platform_(platform),
      graphics_(graphics ? std::move(graphics) : make_graphics_host(platform)),
      dialogs_(std::move(dialogs)),
      log_(platform) {
  platform_.set_window_procedure([this](const Message& message) { return handle_message(message); });
}

SaverApp::~SaverApp() {
  platform_.set_window_procedure(nullptr);
  free_password_check(platform_, password_);
}

// --- hooks: the base versions ---------------------------------------------

Status SaverApp::init_defaults() { return S_OK; }
Status SaverApp::read_scene_settings() { return S_OK; }
Status SaverApp::write_scene_settings() { return S_OK; }
Status SaverApp::reset_scene_settings() { return S_OK; }
Status SaverApp::init_dialog_page(DialogView*) { return S_OK; }
std::intptr_t SaverApp::dialog_message(DialogView*, const Message&) { return 0; }
std::intptr_t SaverApp::default_window_proc(const Message& message) {
  return platform_.default_window_proc(message);
}
Status SaverApp::start_sound() { return S_OK; }
Status SaverApp::stop_sound() { return S_OK; }
Status SaverApp::confirm_device() { return S_OK; }
Status SaverApp::init_device_objects(Device*) { return S_OK; }
Status SaverApp::show_loading_screen(Device*) {
  graphics_->show_loading_screen(log_, frame_parity_);
  return S_OK;
}
Status SaverApp::load_scene_data(Device*) { return S_OK; }
Status SaverApp::after_load() { return S_OK; }
Status SaverApp::step_frame(Device*, float) { return S_OK; }
Status SaverApp::render_frame(Device*) { return S_OK; }
Status SaverApp::release_scene() { return S_OK; }
Status SaverApp::after_device_reset(Device*) { return S_OK; }

// --- entry, run modes and windows -------------------------------------------

RunMode SaverApp::parse_command_line(std::string_view text) {
  const CommandLine parsed = mossvale::parse_command_line(text);
  parent_window_ = parsed.parent;
  command_line_error_ = parsed.error;
  return parsed.mode;
}

void SaverApp::start_up() {
  init_defaults();
  startup_times_.mark("scene objects");
  mode_ = parse_command_line(platform_.command_line());
  if (windowed_debug_run_) mode_ = RunMode::Saver;

  log_.set_enabled(log_to_file_);
  const bool draws = mode_ == RunMode::Preview || mode_ == RunMode::Saver || mode_ == RunMode::Test ||
                     mode_ == RunMode::Wallpaper;
  if (draws) {
    log_.open("Saver_Log.txt");
  } else if (mode_ == RunMode::Config) {
    log_.open("Config_Log.txt");
  }

  if (!command_line_error_.empty()) {
    log_.line(command_line_error_.c_str());
    std::fprintf(stderr, "mossvale: %s\n", command_line_error_.c_str());
    proceed_ = false;
    return;
  }

  const Status enumerated = graphics_->create_and_enumerate(log_);
  adapter_table_ready_ = succeeded(enumerated);
  if (adapter_table_ready_) {
    proceed_ = true;
  } else if (mode_ == RunMode::Config) {
    // The settings are worth editing on a machine that cannot draw the
    // scene (no OpenGL on this display, say): the dialog opens with empty
    // video-mode and antialiasing lists and keeps the stored mode.
    log_.line("No display modes: the settings dialog opens without video modes.");
    proceed_ = true;
  } else {
    report_error(enumerated, log_, platform_);
    proceed_ = false;
  }

  // Another instance running full screen or in a test window, or its settings
  // dialog: this one ends quietly. Preview windows are child windows without
  // the class and do not count.
  // A saver drawing into the window a screen-saver daemon gives it leaves the
  // instance question to that daemon: a test window left open must not keep
  // the locked screen blank.
  // The wallpaper is not a saver: a saver may start over it, and it over one.
  const bool hosted = mode_ == RunMode::Saver && platform_.xscreensaver_window().has_value();
  if (!hosted && mode_ != RunMode::Wallpaper && platform_.find_top_level_window(kWindowClassName, kConfigDialogTitle)) proceed_ = false;
  if (!proceed_) return;

  confirm_device();
  build_monitor_table();

  if (draws) {
    if (failed(create_saver_windows())) log_.line("Cannot create Saver Window!");
    log_.line("Create Saver Window complete");
  }
  startup_times_.mark("settings, displays, windows");
  if (mode_ == RunMode::Preview) wait_for_preview_start();
}

void SaverApp::build_monitor_table() {
  const std::vector<DisplayDevice> devices = platform_.display_devices();
  monitors_ = mossvale::build_monitor_table(devices);
}

void SaverApp::wait_for_preview_start() {
  // Without a window the start timer can never run: do not wait for it.
  if (main_window_ == kNoWindow) return;
  preview_wait_ = true;
  platform_.post_message({main_window_, MessageKind::User, 0, 0});
  Message message;
  // The wait also ends when the window goes away meanwhile (its timer dies
  // with it).
  while (preview_wait_ && !quit_) {
    if (!platform_.get_message(message)) {
      platform_.post_quit_message(static_cast<int>(message.wparam));
      break;
    }
    platform_.dispatch_message(message);
  }
}

void SaverApp::report_missing_host_window(WindowHandle host) {
  char text[128];
  std::snprintf(text, sizeof text, "XSCREENSAVER_WINDOW names window 0x%llx, which does not exist: nothing to draw into.",
                static_cast<unsigned long long>(host));
  log_.line(text);
  std::fprintf(stderr, "mossvale: %s\n", text);
}

Status SaverApp::create_saver_windows() {
  WindowSpec window_spec;
  window_spec.class_name = kWindowClassName;
  window_spec.title = kWindowTitle;
  switch (mode_) {
    case RunMode::Preview: {
      window_spec.style = WindowStyle::Child;
      window_spec.parent = parent_window_;
      const Rect parent_rect =
          parent_window_ != kNoWindow ? platform_.client_rect(parent_window_) : Rect{};
      window_spec.rect = {0, 0, parent_rect.width(), parent_rect.height()};
      main_window_ = parent_window_ != kNoWindow ? platform_.create_window(window_spec) : kNoWindow;
      break;
    }
    case RunMode::Saver: {
      main_window_ = kNoWindow;
      // Run by XScreenSaver: draw into the window it gives us.
      if (const std::optional<WindowHandle> host = platform_.xscreensaver_window()) {
        main_window_ = platform_.adopt_window(*host);
        if (main_window_ == kNoWindow) report_missing_host_window(*host);
        if (!monitors_.empty()) monitors_.front().window = main_window_;
        break;
      }
      window_spec.style = WindowStyle::Popup;
      window_spec.topmost = true;
      if (create_spanning_window(window_spec)) break;
      for (MonitorInfo& monitor : monitors_) {
        if (monitor.monitor == 0) continue;
        window_spec.rect = monitor.rect;
        window_spec.parent = main_window_;
        const WindowHandle window = platform_.create_window(window_spec);
        monitor.window = window;
        if (window == kNoWindow) return E_FAIL;
        if (main_window_ == kNoWindow) main_window_ = window;
      }
      break;
    }
    case RunMode::Test:
      window_spec.style = WindowStyle::Captioned;
      window_spec.rect = {50, 50, 650, 450};
      main_window_ = platform_.create_window(window_spec);
      break;
    case RunMode::Wallpaper:
      main_window_ = create_wallpaper_window(window_spec);
      break;
    default:
      break;
  }
  if (main_window_ == kNoWindow) return E_FAIL;
  // The desktop keeps its pointer under a wallpaper.
  if (mode_ != RunMode::Wallpaper) platform_.hide_cursor();
  return S_OK;
}

std::vector<Rect> SaverApp::desktop_heads() const {
  std::vector<Rect> heads;
  for (const MonitorInfo& monitor : monitors_) {
    if (monitor.monitor != 0 && !monitor.rect.empty()) heads.push_back(monitor.rect);
  }
  return heads;
}

// Several heads: one window over all of them (where the platform can place
// one so), the device's back buffer split into one viewport per head. One
// device, one scene stepped once and presented once per frame, and input on
// any head reaches the one window. False: one window per head instead.
bool SaverApp::create_spanning_window(WindowSpec window_spec) {
  const std::vector<Rect> heads = desktop_heads();
  if (heads.size() < 2 || !platform_.can_span_displays()) return false;
  window_spec.style = WindowStyle::Spanning;
  window_spec.rect = bounding_rect(heads);
  main_window_ = platform_.create_window(window_spec);
  if (main_window_ == kNoWindow) return false;
  for (MonitorInfo& monitor : monitors_) {
    if (monitor.monitor != 0 && !monitor.rect.empty()) monitor.window = main_window_;
  }
  graphics_->set_heads(heads_in_window(heads, window_spec.rect));
  return true;
}

WindowHandle SaverApp::create_wallpaper_window(WindowSpec window_spec) {
  if (parent_window_ != kNoWindow) {
    const WindowHandle window = platform_.adopt_window(parent_window_);
    if (window == kNoWindow) {
      char text[128];
      std::snprintf(text, sizeof text, "-window-id names window 0x%llx, which does not exist: nothing to draw into.",
                    static_cast<unsigned long long>(parent_window_));
      log_.line(text);
      std::fprintf(stderr, "mossvale: %s\n", text);
    }
    return window;
  }
  // One window over the whole desktop, every head.
  window_spec.class_name = kWallpaperClassName;
  window_spec.title = kWallpaperTitle;
  window_spec.style = WindowStyle::Desktop;
  window_spec.rect = bounding_rect(desktop_heads());
  return platform_.create_window(window_spec);
}

void SaverApp::run() {
  if (!proceed_) return;
  switch (mode_) {
    case RunMode::Config:
      run_settings_dialog();
      return;
    case RunMode::ChangePassword:
      change_password(platform_, parent_window_);
      return;
    case RunMode::Preview:
    case RunMode::Saver:
    case RunMode::Test:
    case RunMode::Wallpaper:
      break;
  }
  read_settings(settings_);
  read_scene_settings();
  if (mode_ == RunMode::Wallpaper) {
    read_wallpaper_settings(wallpaper_);
    settings_.music = wallpaper_.music;  // quiet behind the desktop unless asked for
    frame_cap_ = FrameCap(wallpaper_.frame_rate);
  }
  apply_display_choice();

  // With no window nothing could ever end the loop: the failure is logged and
  // the program ends.
  if (main_window_ != kNoWindow) {
    main_loop();
    // A window closed or destroyed ends the loop without shut_down: tear down
    // here so that the sound stops and the gamma ramp is straight again.
    if (!shut_down_done_) shut_down();
  }
  platform_.destroy_window(main_window_);
  main_window_ = kNoWindow;
}

void SaverApp::run_settings_dialog() { show_settings_dialog(); }

void SaverApp::apply_display_choice() {
  // Without an adapter table there is no choice: the stored values stay.
  if (!adapter_table_ready_) return;
  const DisplayChoice choice = graphics_->choose_display_mode(
      settings_.width, settings_.height, settings_.bit_count, settings_.fsaa);
  settings_.width = choice.width;
  settings_.height = choice.height;
  settings_.bit_count = colour_depth_class(static_cast<Format>(choice.format));
  settings_.fsaa = choice.multisample;
}

// --- main loop --------------------------------------------------------------

void SaverApp::reset_frame_time_base() { frame_time_base_ = platform_.milliseconds(); }

void SaverApp::main_loop() {
  is_windows_9x_ = platform_.is_windows_9x();
  load_password_check(platform_, mode_, is_windows_9x_, password_);

  if (mode_ != RunMode::Preview) {
    // The test window presents at once; the full-screen saver at the display's refresh.
    const DeviceRequest request{settings_.use_desktop_settings, settings_.gamma, mode_ == RunMode::Test};
    const int created = graphics_->create_device(main_window_, request, log_);
    if (created == kCreateDeviceNoDesktopMode) {
      platform_.message_box(main_window_, "Cant get Desktop DisplayMode.", "Error!",
                            MessageBoxIcon::Error);
      return;
    }
    if (created != kCreateDeviceOk) {
      platform_.message_box(main_window_, "Could not find any compatible Direct3D\ndevices.",
                            "Error!", MessageBoxIcon::Error);
      return;
    }
    init_device_objects(graphics_->device());
    log_.line("Init D3D_Device Complete");
    startup_times_.mark("device");
    show_loading_screen(graphics_->device());
    startup_times_.mark("loading screen");

    graphics_->load_glyphs(log_);
    startup_times_.mark("clock glyphs");
    load_scene_data(graphics_->device());
    startup_times_.mark("projection and light");
    after_load();
    start_sound();
    startup_times_.mark("music");
    log_.line("All Data Was Loaded.");
  }

  // From here on there is something to put back (the music, the gamma):
  // a termination signal ends the loop and goes through shut_down.
  platform_.end_through_shut_down();
  platform_.set_timer(main_window_, kFrameRateTimer, 1000);
  quit_ = false;
  reset_frame_time_base();

  Message message;
  message.kind = MessageKind::User;
  while (message.kind != MessageKind::Quit && !quit_) {
    if (mode_ == RunMode::Preview || graphics_->device() == nullptr) {
      // Nothing to render (a preview, or no device at all): wait for the
      // next message instead of spinning.
      if (!platform_.get_message(message)) {
        message.kind = MessageKind::Quit;
        break;
      }
      platform_.dispatch_message(message);
    } else if (platform_.peek_message(message)) {
      if (message.kind != MessageKind::Quit) platform_.dispatch_message(message);
    } else if (mode_ == RunMode::Wallpaper) {
      wallpaper_idle();
    } else {
      render_step();
    }
  }
}

void SaverApp::wallpaper_idle() {
  // Nothing to see (covered whole, or the screen blanked or locked): look
  // again a little later, drawing nothing meanwhile.
  if (platform_.window_out_of_sight(main_window_)) {
    platform_.wait_for_input(100);
    return;
  }
  if (const std::uint32_t wait = frame_cap_.wait(platform_.milliseconds()); wait > 0) {
    platform_.wait_for_input(wait);
    return;
  }
  frame_cap_.frame_started(platform_.milliseconds());
  render_step();
}

Status SaverApp::render_step() {
  Device* device = graphics_->device();
  if (device == nullptr) return E_FAIL;

  const std::uint32_t now = platform_.milliseconds();
  float elapsed = static_cast<float>(static_cast<std::int32_t>(now - frame_time_base_));
  frame_time_base_ = platform_.milliseconds();
  if (!(elapsed >= 0.0f)) elapsed = 0.0f;

  // A window that changed size is drawn whole at its new size from this frame on.
  if (graphics_->follow_window_size(log_)) {
    init_device_objects(device);
    after_device_reset(device);
  }

  const Status state = graphics_->test_cooperative_level();
  if (failed(state)) {
    if (state == D3DERR_DEVICENOTRESET) {
      log_.line("Device was lost.");
      log_.line("Try to restore.");
      const Status reset = graphics_->reset_device();
      init_device_objects(graphics_->device());
      if (succeeded(reset)) after_device_reset(graphics_->device());
      frame_parity_ = 1;
      log_.line("Restore state to complete.");
      log_.line("");
      reset_frame_time_base();
    }
    return state;
  }

  step_frame(device, elapsed);
  render_frame(device);
  startup_times_.first_frame_shown();
  frame_parity_ ^= 1;
  ++fps_frames_;
  return S_OK;
}

void SaverApp::paint_preview(WindowHandle window) {
  if (preview_picture_) {
    platform_.draw_picture(window, *preview_picture_);
  } else {
    platform_.draw_picture(window, Picture{});
  }
}

std::intptr_t SaverApp::handle_message(const Message& message) {
  // Neither a test window nor the wallpaper ends on input.
  const bool input_interrupts = mode_ != RunMode::Test && mode_ != RunMode::Wallpaper;
  switch (message.kind) {
    case MessageKind::Create:
      if (mode_ == RunMode::Preview) {
        preview_picture_ = decode_bitmap(find_resource("BITMAP", kPreviewBitmapId));
      }
      break;
    case MessageKind::Destroy:
      quit_ = true;
      return 1;
    case MessageKind::Paint:
      if (mode_ == RunMode::Preview) {
        paint_preview(message.window);
        return 0;
      }
      break;
    case MessageKind::Close:
      quit_ = true;
      return 1;
    case MessageKind::ActivateApp:
      if (message.wparam == 0 && input_interrupts) return interrupt_saver();
      break;
    case MessageKind::SetCursor:
      if (mode_ == RunMode::Saver) return 1;
      break;
    case MessageKind::KeyDown:
    case MessageKind::LButtonDown:
    case MessageKind::RButtonDown:
    case MessageKind::MButtonDown:
      if (input_interrupts) return interrupt_saver();
      break;
    case MessageKind::SysCommand:
      if (mode_ == RunMode::Saver &&
          (message.wparam == SC_CLOSE || message.wparam == SC_NEXTWINDOW ||
           message.wparam == SC_PREVWINDOW || message.wparam == SC_SCREENSAVE)) {
        return interrupt_saver();
      }
      break;
    case MessageKind::Timer:
      if (message.wparam == kPreviewWaitTimer) {
        preview_wait_ = false;
        platform_.kill_timer(message.window, kPreviewWaitTimer);
      } else if (message.wparam == kFrameRateTimer) {
        fps_value_ = fps_frames_;
        fps_frames_ = 0;
      }
      break;
    case MessageKind::MouseMove:
      if (mode_ != RunMode::Preview && mode_ != RunMode::Wallpaper && settings_.exit_on_mouse_move) {
        --mouse_move_budget_;
        if (mouse_move_budget_ < 0) return interrupt_saver();
      }
      break;
    case MessageKind::PowerBroadcast:
      if (message.wparam == PBT_APMSUSPEND && password_.verify == nullptr) return interrupt_saver();
      break;
    case MessageKind::User:
      platform_.set_timer(message.window, kPreviewWaitTimer, 500);
      break;
    case MessageKind::Quit:
    case MessageKind::DrawItem:
    case MessageKind::InitDialog:
    case MessageKind::Command:
    case MessageKind::HScroll:
      break;
  }
  return default_window_proc(message);
}

int SaverApp::interrupt_saver() {
  if (mode_ != RunMode::Saver && mode_ != RunMode::Test) return 0;
  if (is_windows_9x_ && mode_ == RunMode::Saver && password_.verify != nullptr) {
    if (frame_parity_ == 0) graphics_->present();
    if (!password_.verify(main_window_)) {
      platform_.hide_cursor();
      mouse_move_budget_ = 0;
      frame_parity_ = 1;
      reset_frame_time_base();
      return 0;
    }
  }
  shut_down();
  return 1;
}

void SaverApp::shut_down() {
  stop_sound();
  if (graphics_->device() != nullptr) graphics_->restore_gamma();
  graphics_->release_textures();
  release_scene();
  graphics_->release_device();
  platform_.kill_timer(main_window_, kFrameRateTimer);
  free_password_check(platform_, password_);
  quit_ = true;
  shut_down_done_ = true;
  log_.close();
}

}  // namespace mossvale
