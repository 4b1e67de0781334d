// mossvale-tool bench [--size WxH] [--seconds S] [--at T] [--profile]
//                     [--window [--paced]] [--xscreensaver NAME[,NAME...]] [scene options]
// Steps the scene to T, then draws for S seconds of wall time each, in
// alternating rounds: the background alone, and the whole scene as the saver
// shows it with its default settings (stepping every frame, the clock over
// it). Every frame is presented and finished before the next begins, as
// showing it on a screen would. Prints the frames per second of both, their
// cost ratio, the processor time per frame, and the median and 95th
// percentile of one scene update.
// Off-screen by default. With --window the frames go through a full-screen
// window on $DISPLAY made the way the saver makes its own (window, device
// and presentation parameters), at the display's size; they are presented
// at once unless --paced, which presents at the display's refresh as the
// saver does. --xscreensaver then runs each named OpenGL module of
// XScreenSaver full screen (-root -delay 0) for the same time and prints its
// frame rate and processor time per frame, for comparison in one run.
// With --profile it then times each group of draws of whole frames, waiting
// for the device between groups (off-screen only).
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/buffer_pool.h"
#include "device/gl_device.h"
#include "device/offscreen.h"
#include "device/overlay.h"
#include "device/texture_store.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "scene/work_probe.h"
#include "shell/saver_graphics.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/gl_program_rate.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The value below which `share` of the samples lie (sorts them).
double percentile(std::vector<double>& samples, double share) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const auto k = static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(k, samples.size() - 1)];
}

// Waits until the current OpenGL context has carried out every draw.
void finish_drawing() {
  if (SDL_GL_GetCurrentContext() != nullptr) glFinish();
}

// Frame times of one kind of frame: the mean of each round.
struct Rounds {
  long frames = 0;
  double spent = 0.0;
  double processor = 0.0;  // processor time of all threads
  std::vector<double> round_ms;

  double mean_ms() const { return spent > 0.0 ? 1000.0 * spent / static_cast<double>(frames) : 0.0; }
  double processor_ms() const { return frames > 0 ? 1000.0 * processor / static_cast<double>(frames) : 0.0; }
  double fastest_ms() const { return round_ms.empty() ? 0.0 : *std::min_element(round_ms.begin(), round_ms.end()); }
  double slowest_ms() const { return round_ms.empty() ? 0.0 : *std::max_element(round_ms.begin(), round_ms.end()); }
};

// Two kinds of frame measured in alternating rounds of about half a second
// each, so that a change in the machine's load falls on both alike.
// `between` runs after every frame (a window's messages).
template <typename First, typename Second>
void alternating_rounds(Device& device, double seconds, ProgressLine& progress, const std::function<void()>& between,
                        First first, Second second, Rounds& a, Rounds& b) {
  auto round = [&](Rounds& r, auto& frame) {
    const double processor_start = process_processor_seconds();
    const auto start = Clock::now();
    long frames = 0;
    double elapsed = 0.0;
    do {
      frame();
      device.present();
      finish_drawing();
      between();
      ++frames;
      elapsed = seconds_since(start);
    } while (elapsed < 0.5);
    r.frames += frames;
    r.spent += elapsed;
    r.processor += process_processor_seconds() - processor_start;
    r.round_ms.push_back(1000.0 * elapsed / static_cast<double>(frames));
    progress.update((std::min(a.spent, seconds) + std::min(b.spent, seconds)) / (2.0 * seconds));
  };
  // Warm-up: textures uploaded, buffers grown, pictures kept.
  first();
  second();
  second();
  device.present();
  finish_drawing();
  between();
  while (a.spent < seconds || b.spent < seconds) {
    round(a, first);
    round(b, second);
  }
  progress.finish();
}

// Waits for the device at each mark and keeps the time of every group.
class GroupTimer final : public WorkProbe {
 public:
  void start() {
    finish_drawing();
    last_ = Clock::now();
  }
  void mark(const char* group) override {
    finish_drawing();
    const auto now = Clock::now();
    const double ms = 1000.0 * std::chrono::duration<double>(now - last_).count();
    last_ = now;
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.name == group; });
    if (it == groups_.end()) it = groups_.insert(groups_.end(), Group{group, {}});
    it->ms.push_back(ms);
  }
  void print() {
    double total = 0.0;
    std::vector<double> medians;
    for (Group& g : groups_) total += medians.emplace_back(percentile(g.ms, 0.5));
    std::printf("%-14s %9s %9s %7s\n", "draw group", "median ms", "p95 ms", "share");
    for (std::size_t i = 0; i < groups_.size(); ++i)
      std::printf("%-14s %9.2f %9.2f %6.1f%%\n", groups_[i].name.c_str(), medians[i], percentile(groups_[i].ms, 0.95),
                  total > 0.0 ? 100.0 * medians[i] / total : 0.0);
    std::printf("%-14s %9.2f\n", "sum", total);
  }

 private:
  struct Group {
    std::string name;
    std::vector<double> ms;
  };
  Clock::time_point last_;
  std::vector<Group> groups_;
};

// What the bench draws into: an off-screen target, or a full-screen window
// with the saver's own device. Either way the device is bound to the texture
// store and the buffer pool, and the clock's glyphs are loaded.
class BenchSurface {
 public:
  virtual ~BenchSurface() = default;
  virtual Device& device() = 0;
  // Draws the overlay (the clock) as the saver does.
  virtual void draw_overlay() = 0;
  // Between frames: the window's messages.
  virtual void between_frames() {}
  virtual const char* where() const = 0;
};

class OffscreenSurface final : public BenchSurface {
 public:
  static std::unique_ptr<OffscreenSurface> create(int width, int height, LogSink& log) {
    std::string error;
    auto target = OffscreenTarget::create(width, height, &error);
    if (!target) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      return nullptr;
    }
    return std::unique_ptr<OffscreenSurface>(new OffscreenSurface(std::move(target), log));
  }
  ~OffscreenSurface() override {
    overlay_.release_layers();
    texture_store().release_all();
    texture_store().unbind();
    buffer_pool().release_buffers();
  }
  Device& device() override { return target_->device(); }
  void draw_overlay() override { overlay_.draw(target_->device(), settings_, 0); }
  const char* where() const override { return "off-screen"; }

 private:
  OffscreenSurface(std::unique_ptr<OffscreenTarget> target, LogSink& log) : target_(std::move(target)) {
    Device& device = target_->device();
    texture_store().bind(&target_->direct3d(), &device, target_->parameters().back_buffer_format,
                         [](std::string_view text, std::string_view) {
                           std::fprintf(stderr, "bench: %.*s\n", static_cast<int>(text.size()), text.data());
                         },
                         &log);
    buffer_pool().reset();
    buffer_pool().bind_device(&device);
    int parity = 0;
    overlay_.show_loading_screen(device, log, parity);
    overlay_.load_glyphs(log);
    overlay_.clock = [] { return std::string("12:34:56"); };
  }
  std::unique_ptr<OffscreenTarget> target_;
  Overlay overlay_;
  const OverlaySettings settings_;
};

// A borderless full-screen window on the first display, its device made by
// the saver's graphics layer from the desktop's settings.
class WindowSurface final : public BenchSurface {
 public:
  static std::unique_ptr<WindowSurface> create(bool paced, LogSink& log) {
    std::unique_ptr<WindowSurface> surface(new WindowSurface());
    char name[] = "mossvale-tool";
    char* argv[] = {name, nullptr};
    surface->platform_ = make_system_platform(1, argv);
    Platform& platform = *surface->platform_;
    platform.set_window_procedure([&platform](const Message& m) { return platform.default_window_proc(m); });
    Rect rect;
    for (const DisplayDevice& d : platform.display_devices())
      if ((d.state_flags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0 && rect.empty()) rect = d.desktop_rect;
    if (rect.empty()) {
      std::fprintf(stderr, "bench: no display to open a window on (is DISPLAY set?)\n");
      return nullptr;
    }
    surface->graphics_ = make_saver_graphics(platform);
    if (failed(surface->graphics_->create_and_enumerate(log))) {
      std::fprintf(stderr, "bench: no OpenGL adapter\n");
      return nullptr;
    }
    WindowSpec window;
    window.style = WindowStyle::Popup;
    window.rect = rect;
    window.topmost = true;
    window.class_name = "mossvale-tool bench";
    window.title = "mossvale-tool bench";
    surface->window_ = platform.create_window(window);
    if (surface->window_ == kNoWindow) {
      std::fprintf(stderr, "bench: no window\n");
      return nullptr;
    }
    DeviceRequest request;
    request.present_at_once = !paced;
    if (surface->graphics_->create_device(surface->window_, request, log) != kCreateDeviceOk ||
        surface->graphics_->device() == nullptr) {
      std::fprintf(stderr, "bench: no device on the window\n");
      return nullptr;
    }
    int parity = 0;
    surface->graphics_->show_loading_screen(log, parity);
    surface->graphics_->load_glyphs(log);
    return surface;
  }
  ~WindowSurface() override {
    if (graphics_) {
      graphics_->release_textures();
      graphics_->release_device();
    }
    if (platform_ && window_ != kNoWindow) platform_->destroy_window(window_);
  }
  Device& device() override { return *graphics_->device(); }
  void draw_overlay() override { graphics_->draw_overlay(GlyphLayout{}, OverlaySettings{}, 0); }
  void between_frames() override {
    Message message;
    while (platform_->peek_message(message))
      if (message.kind != MessageKind::Quit) platform_->dispatch_message(message);
  }
  const char* where() const override { return "through a full-screen window"; }
  Rect size() { return platform_->client_rect(window_); }

 private:
  WindowSurface() = default;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<GraphicsHost> graphics_;
  WindowHandle window_ = kNoWindow;
};

// The full path of an XScreenSaver module given by name (or as a path).
std::string xscreensaver_module_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  for (const char* folder : {"/usr/libexec/xscreensaver/", "/usr/lib/xscreensaver/"}) {
    const std::string path = folder + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "/usr/libexec/xscreensaver/" + name;
}

std::vector<std::string> split_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return names;
}

void measure_xscreensaver_modules(const std::vector<std::string>& names, double seconds) {
  for (const std::string& name : names) {
    const ProgramRate rate = measure_gl_program(xscreensaver_module_path(name), {"-root", "-delay", "0"}, 1.0, seconds);
    if (rate.measured)
      std::printf("xscreensaver %-16s %8.1f frames/s, processor time per frame, all threads: %.2f ms\n", name.c_str(),
                  rate.frames_per_second, rate.processor_ms);
    else
      std::printf("xscreensaver %-16s not measured: %s\n", name.c_str(), rate.error.c_str());
  }
}

int run_bench(std::span<char*> all_args) {
  // --profile, --window and --paced take no value, --xscreensaver one;
  // everything else is a scene option.
  std::vector<char*> args;
  bool profile = false, window = false, paced = false;
  std::vector<std::string> modules;
  for (std::size_t i = 0; i < all_args.size(); ++i) {
    const std::string_view a = all_args[i];
    if (a == "--profile") {
      profile = true;
    } else if (a == "--window") {
      window = true;
    } else if (a == "--paced") {
      paced = true;
    } else if (a == "--xscreensaver") {
      if (i + 1 >= all_args.size()) {
        std::fprintf(stderr, "bench: --xscreensaver needs a list of module names\n");
        return 2;
      }
      for (std::string& name : split_names(all_args[++i])) modules.push_back(std::move(name));
    } else {
      args.push_back(all_args[i]);
    }
  }
  if (paced && !window) {
    std::fprintf(stderr, "bench: --paced needs --window\n");
    return 2;
  }
  if (profile && window) {
    std::fprintf(stderr, "bench: --profile is off-screen only\n");
    return 2;
  }
  SceneRunOptions options;
  options.width = 1920;
  options.height = 1080;
  options.seconds = 5.0;
  if (!parse_scene_options(args, options, "bench")) return 2;
  StderrLog log("bench");
  std::unique_ptr<BenchSurface> surface;
  if (window) {
    auto w = WindowSurface::create(paced, log);
    if (!w) return 1;
    const Rect r = w->size();
    options.width = r.width();
    options.height = r.height();
    surface = std::move(w);
  } else {
    surface = OffscreenSurface::create(options.width, options.height, log);
    if (!surface) return 1;
  }
  Device& device = surface->device();
  BenchSurface& out = *surface;

  auto driver = start_scene(device, options, log);
  {
    ProgressLine stepping("bench: stepping to --at");
    step_scene(*driver, options.at, options.settings.rocking_camera, &stepping);
  }
  apply_camera(*driver, options);

  std::vector<double> update_ms;
  auto whole_frame = [&] {
    const auto start = Clock::now();
    driver->advance(kRunStep, options.settings.rocking_camera);
    update_ms.push_back(1000.0 * seconds_since(start));
    apply_camera(*driver, options);
    draw_scene_frame(device, *driver);
    device.begin_scene();
    out.draw_overlay();
    device.end_scene();
  };
  Rounds background, whole;
  ProgressLine measuring("bench: measuring");
  alternating_rounds(
      device, options.seconds, measuring, [&] { out.between_frames(); },
      [&] {
        device.set_transform(D3DTS_VIEW, driver->camera().view_matrix());
        device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device.begin_scene();
        driver->scene()->render_background_only(device);
        device.end_scene();
      },
      whole_frame, background, whole);
  std::printf("size %dx%d %s, rocking camera %s, rays %s, scene time %.0f s, %zu web links\n", options.width,
              options.height, out.where(), options.settings.rocking_camera ? "on" : "off",
              options.settings.enable_rays ? "on" : "off", static_cast<double>(driver->scene_time()),
              driver->scene()->cobweb().links.size());
  if (window) {
    const double pace = self_paced_rate(device);
    if (pace > 0.0)
      std::printf("presented at the display's refresh, paced by the device at %.2f frames/s\n", pace);
    else
      std::printf("presented %s\n", paced ? "at the display's refresh by the driver's swap" : "at once");
  }
  const ForestLayers& layers = driver->scene()->forest_layers();
  std::printf("still forest: %s\n", layers.has_device_copy() ? "laid back from the device's copy"
                                     : layers.has_picture()   ? "from its kept picture"
                                                              : "drawn in full");
  std::printf("background only: %8.1f frames/s (%6.2f ms; rounds %.2f ... %.2f ms)\n", 1000.0 / background.mean_ms(),
              background.mean_ms(), background.fastest_ms(), background.slowest_ms());
  std::printf("whole scene:     %8.1f frames/s (%6.2f ms; rounds %.2f ... %.2f ms)\n", 1000.0 / whole.mean_ms(),
              whole.mean_ms(), whole.fastest_ms(), whole.slowest_ms());
  std::printf("cost ratio (whole / background): %.2f\n", whole.mean_ms() / background.mean_ms());
  // Against the wall-clock ratio: how much of the frame leaves processors idle.
  std::printf("processor time per frame, all threads: background %.2f ms, whole %.2f ms (%.2f)\n",
              background.processor_ms(), whole.processor_ms(), whole.processor_ms() / background.processor_ms());
  const double update_p95 = percentile(update_ms, 0.95);
  std::printf("scene update: median %.3f ms, 95th percentile %.3f ms (%zu updates)\n", percentile(update_ms, 0.5),
              update_p95, update_ms.size());

  if (profile) {
    // Whole frames again, the device finished after each group of draws.
    GroupTimer timer;
    driver->scene()->set_probe(&timer);
    const auto start = Clock::now();
    do {
      timer.start();
      driver->advance(kRunStep, options.settings.rocking_camera);
      apply_camera(*driver, options);
      timer.mark("update (CPU)");
      device.set_transform(D3DTS_VIEW, driver->camera().view_matrix());
      device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
      timer.mark("clear");
      device.begin_scene();
      driver->render(device);
      out.draw_overlay();
      timer.mark("overlay");
      device.end_scene();
      device.present();
      timer.mark("present");
    } while (seconds_since(start) < options.seconds);
    driver->scene()->set_probe(nullptr);
    timer.print();
  }
  driver->release();
  surface.reset();
  // The modules draw on the root window: the bench's own window is gone by now.
  if (!modules.empty()) measure_xscreensaver_modules(modules, options.seconds * 2.0);
  return 0;
}

void help(std::FILE* out) {
  std::fputs("usage: mossvale-tool bench [--size WxH] [--seconds S] [--at T] [--profile]\n"
             "                          [--window [--paced]] [--xscreensaver NAME[,NAME...]] [scene options]\n"
             "  draws off-screen for S seconds (5) of wall time in each of alternating rounds, the\n"
             "  background alone and the whole scene, at WxH (1920x1080), after stepping the scene\n"
             "  to T simulated seconds; prints the frames per second of both and their cost ratio\n"
             "  --profile   then times each group of draws of a frame (off-screen only)\n"
             "  --window    draws through a full-screen window on $DISPLAY instead, as the saver does,\n"
             "              and prints the processor time per frame beside the frame rates\n"
             "  --paced     with --window: presents at the display's refresh rate, as /s does\n"
             "  --xscreensaver NAME[,NAME...]\n"
             "              then runs each XScreenSaver module (-root -delay 0) as long and prints\n"
             "              its frame rate and processor time per frame\n",
             out);
  print_scene_options(out);
}

const CommandRegistration reg{"bench", "frames per second: background alone and the whole scene", &run_bench,
                              &help};

}  // namespace
}  // namespace mossvale::tool
