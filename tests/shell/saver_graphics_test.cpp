// The saver's graphics layer through the shell's seam, on a hidden window:
// enumeration, device creation with the gamma ramp, the loading screen, a
// device loss that is reset on the next poll with drawing resuming, and the
// releases at shut-down.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "device/texture_store.h"
#include "device/buffer_pool.h"
#include "shell/saver_graphics.h"

namespace mossvale {
namespace {

// Only what the graphics layer asks of the platform: the SDL window behind a
// handle, its client size, and the warning box with the cursor.
struct WindowPlatform : Platform {
  // The one SDL window that every handle stands for; each test sets it after creating a hidden
  // window.
  SDL_Window* window = nullptr;
  // Counts of message boxes shown and of hide_cursor calls.
  int boxes = 0;
  int hidden = 0;
  void set_window_procedure(WindowProcedure) override {}
  // The graphics layer never gets a real window handle from here; it reaches the window only
  // through sdl_window, which ignores the handle.
  WindowHandle create_window(const WindowSpec&) override { return kNoWindow; }
  WindowHandle adopt_window(WindowHandle w) override { return w; }
  void destroy_window(WindowHandle) override {}
  // The size is read from the SDL window on each call, so a size set with SDL_SetWindowSize is
  // seen at once by follow_window_size.
  Rect client_rect(WindowHandle) override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {0, 0, w, h};
  }
  SDL_Window* sdl_window(WindowHandle) override { return window; }
  void draw_picture(WindowHandle, const Picture&) override {}
  // No message is ever queued, posted or dispatched; the graphics layer is driven only by direct
  // calls.
  bool peek_message(Message&) override { return false; }
  bool get_message(Message&) override { return false; }
  void post_message(const Message&) override {}
  void post_quit_message(int) override {}
  std::intptr_t dispatch_message(const Message&) override { return 0; }
  std::intptr_t default_window_proc(const Message&) override { return 0; }
  void set_timer(WindowHandle, std::uintptr_t, std::uint32_t) override {}
  void kill_timer(WindowHandle, std::uintptr_t) override {}
  void hide_cursor() override { ++hidden; }
  void message_box(WindowHandle, std::string_view, std::string_view, MessageBoxIcon) override { ++boxes; }
  bool find_top_level_window(std::string_view, std::string_view) override { return false; }
  std::vector<DisplayDevice> display_devices() override { return {}; }
  // The command line asks for the test window.
  std::string command_line() override { return "mossvale /t"; }
  std::optional<WindowHandle> xscreensaver_window() override { return std::nullopt; }
  bool is_windows_9x() override { return false; }
  // No stored user setting is ever found, and library loading always fails.
  std::optional<std::uint32_t> read_user_dword(std::string_view, std::string_view) override { return std::nullopt; }
  LibraryHandle load_library(std::string_view) override { return 0; }
  void* library_function(LibraryHandle, std::string_view) override { return nullptr; }
  void free_library(LibraryHandle) override {}
  // The clock stays at 0 and no high-resolution counter is offered.
  std::uint32_t milliseconds() override { return 0; }
  bool performance_frequency(std::int64_t&) override { return false; }
  std::int64_t performance_counter() override { return 0; }
};

// Keeps every logged line so a test can check the first and the last.
struct Lines : LogSink {
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

// One pass through the layer's life: enumerate, create with gamma, loading screen, glyphs, loss
// and reset, a drawn frame, then gamma restored and everything released.
TEST(SaverGraphicsTest, LifeCycleWithLossAndReset) {
  // SDL video is set up once per process, so the second test finds it already running.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // Without an SDL_VIDEODRIVER from the environment the offscreen driver is used, so no display
    // is needed.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  WindowPlatform platform;
  platform.window = SDL_CreateWindow("saver", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(platform.window, nullptr);
  // buffer_pool is shared across the process; it is reset before and after so buffers from one
  // test do not reach the next.
  buffer_pool().reset();
  {
    SaverGraphics graphics(platform);
    Lines log;
    ASSERT_EQ(graphics.create_and_enumerate(log), 0);
    EXPECT_EQ(log.lines.front(), "\xD1reate D3D complete");
    // No listed mode is 320 by 240, so the choice falls back on the smallest listed mode, at least
    // 640 wide.
    const DisplayChoice choice = graphics.choose_display_mode(320, 240, 32, 0);
    EXPECT_GE(choice.width, 640);  // the smallest listed mode when nothing matches

    DeviceRequest request;
    request.use_desktop_settings = true;
    request.gamma = 50;
    // With use_desktop_settings the back buffer takes the window's client size, 320 wide.
    ASSERT_EQ(graphics.create_device(0x1234, request, log), kCreateDeviceOk);
    ASSERT_NE(graphics.device(), nullptr);
    EXPECT_EQ(log.lines.back(), "Create D3D_Device Complete");
    EXPECT_EQ(graphics.parameters().back_buffer_width, 320u);
    GammaRamp ramp;
    graphics.device()->get_gamma_ramp(ramp);
    EXPECT_EQ(ramp.red[255], 39780);

    int parity = 0;
    graphics.show_loading_screen(log, parity);
    EXPECT_EQ(parity, 0);
    // The loading screen builds the overlay's quad in the shared buffer pool with the
    // screen-vertex format.
    EXPECT_EQ(buffer_pool().fvf(graphics.overlay().quad_handle()), kScreenVertexFvf);
    graphics.load_glyphs(log);
    EXPECT_EQ(log.lines.back(), "Load Digit textures complete");

    // Lost: wait, then reset, then the frame draws again.
    Device& device = *graphics.device();
    // After the loss, the first poll reports the device lost, the next reports it ready for reset,
    // and only after reset_device does the poll succeed.
    device.simulate_device_loss(1);
    EXPECT_EQ(graphics.test_cooperative_level(), D3DERR_DEVICELOST);
    EXPECT_EQ(graphics.test_cooperative_level(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(graphics.reset_device(), S_OK);
    EXPECT_EQ(graphics.test_cooperative_level(), S_OK);
    // Clears to 0xFF336699; reading back the centre pixel (160, 120) and masking off alpha shows
    // the frame is drawn after the reset and the overlay leaves the centre clear.
    ASSERT_EQ(device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), S_OK);
    ASSERT_EQ(device.begin_scene(), S_OK);
    graphics.draw_overlay(GlyphLayout{0.06375f, 0.047f, 0.79f, 0.69f, 0.92f, 0.01f, 0.01f, 255, 255, 255},
                          OverlaySettings{true, true, true}, 60);
    ASSERT_EQ(device.end_scene(), S_OK);
    EXPECT_EQ(device.present(), S_OK);
    Image frame;
    ASSERT_EQ(device.read_back_buffer(frame, false), S_OK);
    EXPECT_EQ(frame.argb(160, 120) & 0xFFFFFF, 0x336699u);  // clear of the overlay

    graphics.restore_gamma();
    graphics.device()->get_gamma_ramp(ramp);
    EXPECT_EQ(ramp, straight_gamma_ramp());
    // Textures go before the device; with no device, test_cooperative_level answers E_FAIL.
    graphics.release_textures();
    graphics.release_device();
    EXPECT_EQ(graphics.device(), nullptr);
    EXPECT_EQ(graphics.test_cooperative_level(), E_FAIL);
  }
  buffer_pool().reset();
  SDL_DestroyWindow(platform.window);
}

// A window that changes size: a back buffer made to the window's size follows
// it at once (the whole picture at the new size, the viewport with it), and
// the window's new shape is told; nothing happens while the size stays.
TEST(SaverGraphicsTest, TheBackBufferFollowsAWindowThatChangesSize) {
  // Second test: the back buffer follows the window's size.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  WindowPlatform platform;
  platform.window = SDL_CreateWindow("saver", 0, 0, 600, 400, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(platform.window, nullptr);
  buffer_pool().reset();
  {
    SaverGraphics graphics(platform);
    Lines log;
    ASSERT_EQ(graphics.create_and_enumerate(log), 0);
    DeviceRequest request;
    request.use_desktop_settings = true;
    ASSERT_EQ(graphics.create_device(0x1234, request, log), kCreateDeviceOk);
    // Nothing changed yet, so follow_window_size reports false; the aspect is 600 / 400 = 1.5.
    EXPECT_FALSE(graphics.follow_window_size(log));
    EXPECT_FLOAT_EQ(graphics.window_aspect(), 1.5f);

    struct Size {
      int width, height;
    };
    // One tall size (500 / 700, about 0.714) and one wide (1000 / 400 = 2.5).
    for (const Size size : {Size{500, 700}, Size{1000, 400}}) {
      SDL_SetWindowSize(platform.window, size.width, size.height);
      // follow_window_size reports true once for a new size and false on the next call while the
      // size stays.
      ASSERT_TRUE(graphics.follow_window_size(log)) << size.width;
      EXPECT_FALSE(graphics.follow_window_size(log));
      EXPECT_FLOAT_EQ(graphics.window_aspect(), float(size.width) / float(size.height));
      EXPECT_EQ(graphics.parameters().back_buffer_width, std::uint32_t(size.width));
      EXPECT_EQ(graphics.parameters().back_buffer_height, std::uint32_t(size.height));
      Device& device = *graphics.device();
      Viewport viewport;
      ASSERT_EQ(device.get_viewport(viewport), S_OK);
      EXPECT_EQ(viewport.width, std::uint32_t(size.width));
      EXPECT_EQ(viewport.height, std::uint32_t(size.height));
      // The overlay's viewport in the shared pool is resized too.
      EXPECT_EQ(buffer_pool().viewport().width, std::uint32_t(size.width));  // the overlay's too
      ASSERT_EQ(device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0), S_OK);
      Image frame;
      ASSERT_EQ(device.read_back_buffer(frame, false), S_OK);
      ASSERT_EQ(frame.width, std::uint32_t(size.width));
      ASSERT_EQ(frame.height, std::uint32_t(size.height));
      // Cleared to the far corner: the whole window is drawn.
      EXPECT_EQ(frame.argb(std::uint32_t(size.width) - 1, 0) & 0xFFFFFF, 0x336699u);
    }
    graphics.release_textures();
    graphics.release_device();
  }
  // Resets the shared pool and destroys the window so the next test starts with neither.
  buffer_pool().reset();
  SDL_DestroyWindow(platform.window);
}

}  // namespace
}  // namespace mossvale
