/*
 * Test doubles for the platform, the graphics host and the application. They let tests drive the
 * shell's window, message and device code and then inspect every call. Each double has fields the
 * test sets before running and fields recording what the shell did. FakeGraphics and
 * RecordingSaver push into one shared event list, so a test can check the order of graphics calls
 * and application hooks together. RecordingSaver builds its FakeGraphics before the base class
 * takes ownership, and hands the test a raw pointer to it.
 */
#pragma once
// A platform and a graphics layer that record what the shell asks of them, so
// that the shell's rules can be checked without a display.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/graphics_host.h"
#include "shell/saver_app.h"

namespace mossvale::testing {

// Fields above `procedure` are inputs a test sets; the fields from there down record the shell's
// calls.
struct FakePlatform : Platform {
  // --- what the tests set up ---
  std::string command = "\"C:\\Program Files\\mossvale.scr\" /s";
  // One display of 1024 by 768 at the origin, flagged as attached to the desktop and primary.
  std::vector<DisplayDevice> displays{
      {"Display adapter", "Monitor", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE,
       {0, 0, 1024, 768}}};
  bool other_instance = false;
  bool windows_9x = false;
  // Keys are the registry key and value name joined by '|', the same form read_user_dword builds
  // for its lookup.
  std::map<std::string, std::uint32_t> user_dwords;          // "key|value" -> data
  std::map<std::string, LibraryHandle> libraries;            // name -> handle
  std::map<std::string, void*> functions;                    // name -> address
  std::optional<WindowHandle> screensaver_window;
  bool foreign_window_missing = false;                       // adopt_window finds no such window
  // The index counts every create call, including the failing one; the default -1 never matches.
  int fail_window_creation_at = -1;                          // index of the create call that fails
  // Serves both milliseconds() and performance_counter(), and the frequency is 1000, so a test
  // that moves clock_ms advances both clocks by the same milliseconds.
  std::uint32_t clock_ms = 1000;
  Rect foreign_rect{0, 0, 155, 115};
  bool spans_displays = false;  // can_span_displays (X can, Wayland cannot)
  // After this many idle peeks a Close message for the main window arrives.
  int close_after_idle_peeks = -1;

  // --- what the shell did ---
  WindowProcedure procedure;
  std::vector<WindowSpec> created;
  std::vector<WindowHandle> destroyed;
  std::vector<WindowHandle> adopted;
  std::deque<Message> queue;
  std::map<std::pair<WindowHandle, std::uintptr_t>, std::uint32_t> timers;
  std::vector<std::pair<WindowHandle, std::uintptr_t>> killed_timers;
  int cursor_hidden = 0;
  struct Box {
    WindowHandle owner;
    std::string text, caption;
    MessageBoxIcon icon;
  };
  std::vector<Box> boxes;
  std::vector<std::string> searched;  // class and title searched for
  std::vector<std::string> dwords_read;
  std::vector<std::string> libraries_loaded;
  std::vector<LibraryHandle> libraries_freed;
  std::vector<WindowHandle> pictures_drawn;
  int idle_peeks = 0;
  int quit_posts = 0;
  // Handles are given out in order, one for each successful create. A failed create uses no
  // handle.
  WindowHandle next_handle = 0x400001;

  void set_window_procedure(WindowProcedure p) override { procedure = std::move(p); }
  // The spec is recorded before the failure check, so a failed attempt still appears in `created`.
  // Create reaches the procedure before the handle is returned, so the shell sees it during the
  // call.
  WindowHandle create_window(const WindowSpec& window_spec) override {
    const int index = static_cast<int>(created.size());
    created.push_back(window_spec);
    if (index == fail_window_creation_at) return kNoWindow;
    const WindowHandle handle = next_handle++;
    if (procedure) procedure({handle, MessageKind::Create, 0, 0});
    return handle;
  }
  // The foreign handle itself is returned as the adopted window unless the test says it is
  // missing.
  WindowHandle adopt_window(WindowHandle foreign) override {
    adopted.push_back(foreign);
    return foreign_window_missing ? kNoWindow : foreign;
  }
  void destroy_window(WindowHandle window) override { destroyed.push_back(window); }
  // Every window reports the same size, foreign_rect.
  Rect client_rect(WindowHandle) override { return foreign_rect; }
  SDL_Window* sdl_window(WindowHandle) override { return nullptr; }
  void draw_picture(WindowHandle window, const Picture&) override { pictures_drawn.push_back(window); }

  // Queued messages come first, and idle peeks are counted only on an empty queue. Once the count
  // reaches close_after_idle_peeks, every later empty peek returns Close: with 3, the first two
  // empty peeks return false, then the third and each one after return Close for
  // main_window_for_close.
  bool peek_message(Message& out) override {
    if (queue.empty()) {
      ++idle_peeks;
      if (close_after_idle_peeks >= 0 && idle_peeks >= close_after_idle_peeks) {
        out = {main_window_for_close, MessageKind::Close, 0, 0};
        return true;
      }
      return false;
    }
    out = queue.front();
    queue.pop_front();
    return true;
  }
  // An empty queue acts as Quit and returns false, which ends a get_message loop; a queued Quit is
  // removed and also returns false.
  bool get_message(Message& out) override {
    if (queue.empty()) {
      out = {kNoWindow, MessageKind::Quit, 0, 0};
      return false;
    }
    out = queue.front();
    queue.pop_front();
    return out.kind != MessageKind::Quit;
  }
  void post_message(const Message& message) override { queue.push_back(message); }
  // Only counted. No Quit message is queued, so a loop on get_message ends when the queue is
  // empty.
  void post_quit_message(int) override { ++quit_posts; }
  // Without a procedure, dispatch returns 0.
  std::intptr_t dispatch_message(const Message& message) override {
    return procedure ? procedure(message) : 0;
  }
  std::intptr_t default_window_proc(const Message&) override { return kDefaultResult; }
  // The map keeps the latest interval for each window and id pair. With fire_timers_at_once, each
  // call also queues one Timer message, so setting the same timer twice queues two.
  void set_timer(WindowHandle window, std::uintptr_t id, std::uint32_t ms) override {
    timers[{window, id}] = ms;
    // The fake fires timers as soon as the queue is drained by get_message.
    if (fire_timers_at_once) queue.push_back({window, MessageKind::Timer, id, 0});
  }
  // Timer messages already in the queue stay there after the kill.
  void kill_timer(WindowHandle window, std::uintptr_t id) override {
    timers.erase({window, id});
    killed_timers.push_back({window, id});
  }
  void hide_cursor() override { ++cursor_hidden; }
  void message_box(WindowHandle owner, std::string_view text, std::string_view caption,
                   MessageBoxIcon icon) override {
    boxes.push_back({owner, std::string(text), std::string(caption), icon});
  }
  // Each search adds two entries, class then title. `other_instance` alone decides the result.
  bool find_top_level_window(std::string_view class_name, std::string_view title) override {
    searched.emplace_back(class_name);
    searched.emplace_back(title);
    return other_instance;
  }
  bool can_span_displays() override { return spans_displays; }
  std::vector<DisplayDevice> display_devices() override { return displays; }
  std::string command_line() override { return command; }
  std::optional<WindowHandle> xscreensaver_window() override { return screensaver_window; }
  bool is_windows_9x() override { return windows_9x; }
  // Every lookup is recorded, whether it finds a value or not.
  std::optional<std::uint32_t> read_user_dword(std::string_view key, std::string_view value) override {
    const std::string name = std::string(key) + "|" + std::string(value);
    dwords_read.push_back(name);
    auto it = user_dwords.find(name);
    if (it == user_dwords.end()) return std::nullopt;
    return it->second;
  }
  // An unknown name gives handle 0. library_function ignores the handle and looks up functions by
  // name only.
  LibraryHandle load_library(std::string_view name) override {
    libraries_loaded.emplace_back(name);
    auto it = libraries.find(std::string(name));
    return it == libraries.end() ? 0 : it->second;
  }
  void* library_function(LibraryHandle, std::string_view name) override {
    auto it = functions.find(std::string(name));
    return it == functions.end() ? nullptr : it->second;
  }
  void free_library(LibraryHandle library) override { libraries_freed.push_back(library); }
  std::uint32_t milliseconds() override { return clock_ms; }
  // With 1000 ticks per second, the counter, clock_ms, reads directly in milliseconds.
  bool performance_frequency(std::int64_t& ticks) override {
    ticks = 1000;
    return true;
  }
  std::int64_t performance_counter() override { return clock_ms; }
  std::string graphics_failure_cause() override { return graphics_cause; }
  // Does nothing unless a test installed the hook.
  void end_through_shut_down() override {
    if (on_end_through_shut_down) on_end_through_shut_down();
  }

  std::string graphics_cause;
  std::function<void()> on_end_through_shut_down;
  // A distinctive value, so a test can tell that a message was passed through to the default
  // procedure.
  static constexpr std::intptr_t kDefaultResult = 0x5EED;
  WindowHandle main_window_for_close = kNoWindow;
  // On by default, so timers fire on the next queue drain without a test having to post Timer
  // messages.
  bool fire_timers_at_once = true;
};

// A graphics layer that writes what it is asked into the shared event list.
struct FakeGraphics : GraphicsHost {
  // Events are held by reference, so the list must outlive this object.
  explicit FakeGraphics(std::vector<std::string>& events) : events(events) {}
  std::vector<std::string>& events;
  Status enumerate_result = S_OK;
  int create_result = kCreateDeviceOk;
  bool make_device = true;
  Status cooperative_level = S_OK;
  // The default choice matches the third entry of `modes`, with a multisample of 2.
  DisplayChoice choice{1024, 768, 22, 2};
  DeviceRequest last_request;
  int chosen_width = 0, chosen_height = 0, chosen_bits = 0, chosen_fsaa = 0;
  // An aligned byte buffer gives device() a fixed, non-null address to return without constructing
  // a Device.
  alignas(16) unsigned char device_storage[16] = {};
  bool have_device = false;

  Device* the_device() { return reinterpret_cast<Device*>(device_storage); }

  // Records the call, writes one log line and returns enumerate_result, so a test can make
  // enumeration fail.
  Status create_and_enumerate(LogSink& log) override {
    events.push_back("create_and_enumerate");
    log.line("\xD1reate D3D complete");
    return enumerate_result;
  }
  // Records what the shell asked for and returns the preset choice, whatever was requested.
  DisplayChoice choose_display_mode(int width, int height, int bits, int fsaa) override {
    events.push_back("choose_display_mode");
    chosen_width = width, chosen_height = height, chosen_bits = bits, chosen_fsaa = fsaa;
    return choice;
  }
  // The dialog's lists: these modes and multisample types, the choice selected.
  std::vector<DisplayChoice> modes{{640, 480, 23, 0}, {800, 600, 22, 0}, {1024, 768, 22, 0}};
  std::vector<int> multisamples{0, 2, 4};
  // The item data for each entry is its index in the fake's own list, and the first multisample
  // entry is labelled None. With the default choice, "2 samples" at position 1 and "1024 x 768 32
  // bits" at position 2 are selected.
  void fill_dialog_lists(DialogListView& dialog) override {
    events.push_back("fill_dialog_lists");
    dialog.reset_content(kAntialiasingBox);
    for (std::size_t n = 0; n < multisamples.size(); ++n) {
      const std::string text = n == 0 ? "None" : std::to_string(multisamples[n]) + " samples";
      const int position = dialog.add_item(kAntialiasingBox, text, static_cast<std::intptr_t>(n));
      if (multisamples[n] == choice.multisample) dialog.select_item(kAntialiasingBox, position);
    }
    dialog.reset_content(kVideoModeBox);
    for (std::size_t j = 0; j < modes.size(); ++j) {
      const DisplayChoice& m = modes[j];
      const std::string text = std::to_string(m.width) + " x " + std::to_string(m.height) +
                               (m.format == 22 ? " 32 bits" : " 16 bits");
      const int position = dialog.add_item(kVideoModeBox, text, static_cast<std::intptr_t>(j));
      if (m.width == choice.width && m.height == choice.height && m.format == choice.format) {
        dialog.select_item(kVideoModeBox, position);
      }
    }
  }
  // An index out of range is still recorded but leaves the choice unchanged. The multisample is
  // never changed here.
  DisplayChoice select_mode(int index) override {
    events.push_back("select_mode " + std::to_string(index));
    if (index >= 0 && static_cast<std::size_t>(index) < modes.size()) {
      const DisplayChoice& m = modes[static_cast<std::size_t>(index)];
      choice.width = m.width, choice.height = m.height, choice.format = m.format;
    }
    return choice;
  }
  DisplayChoice select_multisample(std::intptr_t item_data) override {
    events.push_back("select_multisample " + std::to_string(item_data));
    if (item_data >= 0 && static_cast<std::size_t>(item_data) < multisamples.size()) {
      choice.multisample = multisamples[static_cast<std::size_t>(item_data)];
    }
    return choice;
  }
  // The request is kept for inspection. A device exists only when creation reports kCreateDeviceOk
  // and make_device is set, so clearing make_device gives a success without a device.
  int create_device(WindowHandle, const DeviceRequest& request, LogSink&) override {
    events.push_back("create_device");
    last_request = request;
    have_device = create_result == kCreateDeviceOk && make_device;
    return create_result;
  }
  Device* device() override { return have_device ? the_device() : nullptr; }
  // The parity is flipped twice, so it ends as it started.
  void show_loading_screen(LogSink&, int& frame_parity) override {
    events.push_back("show_loading_screen");
    frame_parity ^= 1;
    frame_parity ^= 1;
  }
  void load_glyphs(LogSink&) override { events.push_back("load_glyphs"); }
  Status test_cooperative_level() override { return cooperative_level; }
  // Set by a test to make the next reset_device call fail.
  Status reset_result = S_OK;
  Status reset_device() override {
    events.push_back("reset_device");
    return reset_result;
  }
  void present() override { events.push_back("present"); }
  std::vector<Rect> heads;  // as set_heads gave them
  void set_heads(std::vector<Rect> given) override { heads = std::move(given); }
  void draw_overlay(const GlyphLayout&, const OverlaySettings&, int) override { events.push_back("draw_overlay"); }
  void restore_gamma() override { events.push_back("restore_gamma"); }
  void release_textures() override { events.push_back("release_textures"); }
  // Clearing have_device makes device() return null after release.
  void release_device() override {
    events.push_back("release_device");
    have_device = false;
  }
};

// The application with every hook recorded.
struct RecordingSaver : SaverApp {
  // make_graphics runs while the base-class arguments are built. It stores the raw pointer in
  // graphics_out before SaverApp takes ownership of the unique_ptr.
  RecordingSaver(FakePlatform& platform, std::vector<std::string>& events, FakeGraphics*& graphics_out)
      : SaverApp(platform, make_graphics(events, graphics_out)), events(events) {}
  static std::unique_ptr<GraphicsHost> make_graphics(std::vector<std::string>& events, FakeGraphics*& out) {
    auto graphics = std::make_unique<FakeGraphics>(events);
    out = graphics.get();
    return graphics;
  }
  std::vector<std::string>& events;
  int steps = 0;

  // Each hook records its name in the shared events and returns S_OK.
  Status init_defaults() override { return note("init_defaults"); }
  Status read_scene_settings() override { return note("read_scene_settings"); }
  Status start_sound() override { return note("start_sound"); }
  Status stop_sound() override { return note("stop_sound"); }
  Status confirm_device() override { return note("confirm_device"); }
  Status init_device_objects(Device*) override { return note("init_device_objects"); }
  // Records the hook, then runs the base version, which in turn reaches the graphics layer's
  // loading screen.
  Status show_loading_screen(Device* device) override {
    note("hook show_loading_screen");
    return SaverApp::show_loading_screen(device);
  }
  Status load_scene_data(Device*) override { return note("load_scene_data"); }
  Status after_load() override { return note("after_load"); }
  // Counts frames so tests can check how many steps ran.
  Status step_frame(Device*, float) override {
    ++steps;
    return note("step_frame");
  }
  Status render_frame(Device*) override { return note("render_frame"); }
  Status release_scene() override { return note("release_scene"); }
  Status after_device_reset(Device*) override { return note("after_device_reset"); }

  Status note(const char* what) {
    events.push_back(what);
    return S_OK;
  }
};

}  // namespace mossvale::testing
