// mossvale-tool bench --size WxH --seconds S [--at T] [--profile] [scene options]
// Steps the scene to T, then draws off-screen for S seconds of wall time
// each, in alternating rounds: the background alone, and the whole scene as
// the saver shows it with its default settings (stepping every frame, the
// clock over it). Every frame is finished before the next begins, as showing
// it on a screen would. Prints the frames per second of both, their cost
// ratio, and the median and 95th percentile of one scene update.
// With --profile it then times each group of draws of whole frames, waiting
// for the device between groups.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "device/buffer_pool.h"
#include "device/offscreen.h"
#include "device/overlay.h"
#include "device/texture_store.h"
#include "platform/clock.h"
#include "scene/work_probe.h"
#include "tools/mossvale_tool/command.h"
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
template <typename First, typename Second>
void alternating_rounds(OffscreenTarget& target, double seconds, ProgressLine& progress, First first, Second second,
                        Rounds& a, Rounds& b) {
  auto round = [&](Rounds& r, auto& frame) {
    const double processor_start = process_processor_seconds();
    const auto start = Clock::now();
    long frames = 0;
    double elapsed = 0.0;
    do {
      frame();
      target.device().present();
      target.finish();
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
  target.device().present();
  target.finish();
  while (a.spent < seconds || b.spent < seconds) {
    round(a, first);
    round(b, second);
  }
  progress.finish();
}

// Waits for the device at each mark and keeps the time of every group.
class GroupTimer final : public WorkProbe {
 public:
  explicit GroupTimer(OffscreenTarget& target) : target_(target) {}
  void start() {
    target_.finish();
    last_ = Clock::now();
  }
  void mark(const char* group) override {
    target_.finish();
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
  OffscreenTarget& target_;
  Clock::time_point last_;
  std::vector<Group> groups_;
};

int run_bench(std::span<char*> all_args) {
  // --profile takes no value; everything else is a scene option.
  std::vector<char*> args;
  bool profile = false;
  for (char* a : all_args) {
    if (std::string_view(a) == "--profile")
      profile = true;
    else
      args.push_back(a);
  }
  SceneRunOptions options;
  options.width = 1920;
  options.height = 1080;
  options.seconds = 5.0;
  if (!parse_scene_options(args, options, "bench")) return 2;
  std::string error;
  auto target = OffscreenTarget::create(options.width, options.height, &error);
  if (!target) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return 1;
  }
  Device& device = target->device();
  StderrLog log("bench");
  // The clock over the scene, as the saver draws it by default.
  texture_store().bind(&target->direct3d(), &device, target->parameters().back_buffer_format,
                       [](std::string_view text, std::string_view) {
                         std::fprintf(stderr, "bench: %.*s\n", static_cast<int>(text.size()), text.data());
                       },
                       &log);
  buffer_pool().reset();
  buffer_pool().bind_device(&device);
  Overlay overlay;
  int parity = 0;
  overlay.show_loading_screen(device, log, parity);
  overlay.load_glyphs(log);
  overlay.clock = [] { return std::string("12:34:56"); };
  const OverlaySettings overlay_settings;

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
    overlay.draw(device, overlay_settings, 0);
    device.end_scene();
  };
  Rounds background, whole;
  ProgressLine measuring("bench: measuring");
  alternating_rounds(
      *target, options.seconds, measuring,
      [&] {
        device.set_transform(D3DTS_VIEW, driver->camera().view_matrix());
        device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device.begin_scene();
        driver->scene()->render_background_only(device);
        device.end_scene();
      },
      whole_frame, background, whole);
  std::printf("size %dx%d, rocking camera %s, rays %s, scene time %.0f s, %zu web links\n", options.width,
              options.height, options.settings.rocking_camera ? "on" : "off",
              options.settings.enable_rays ? "on" : "off", static_cast<double>(driver->scene_time()),
              driver->scene()->cobweb().links.size());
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
    GroupTimer timer(*target);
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
      overlay.draw(device, overlay_settings, 0);
      timer.mark("overlay");
      device.end_scene();
      device.present();
      timer.mark("present");
    } while (seconds_since(start) < options.seconds);
    driver->scene()->set_probe(nullptr);
    timer.print();
  }
  driver->release();
  texture_store().release_all();
  texture_store().unbind();
  buffer_pool().release_buffers();
  return 0;
}

void help(std::FILE* out) {
  std::fputs("usage: mossvale-tool bench [--size WxH] [--seconds S] [--at T] [--profile] [scene options]\n"
             "  draws off-screen for S seconds (5) of wall time in each of alternating rounds, the\n"
             "  background alone and the whole scene, at WxH (1920x1080), after stepping the scene\n"
             "  to T simulated seconds; prints the frames per second of both and their cost ratio\n"
             "  --profile   then times each group of draws of a frame\n",
             out);
  print_scene_options(out);
}

const CommandRegistration reg{"bench", "frames per second: background alone and the whole scene", &run_bench,
                              &help};

}  // namespace
}  // namespace mossvale::tool
