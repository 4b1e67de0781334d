// mossvale-tool bench --size WxH --seconds S [--at T] [scene options]
// Steps the scene to T, then draws off-screen for S seconds of wall time
// each, in alternating rounds: the background alone, and the whole scene
// (stepping every frame); prints the frames per second of both and their
// cost ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "device/offscreen.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {
namespace {

using Clock = std::chrono::steady_clock;

// Frames per second of two kinds of frame, measured in alternating rounds of
// about half a second each, so that a change in the machine's load falls on
// both alike.
struct Rates {
  double first = 0.0;
  double second = 0.0;
};

template <typename First, typename Second>
Rates alternating_rates(Device& device, double seconds, ProgressLine& progress, First first, Second second) {
  double spent[2] = {0.0, 0.0};
  long frames[2] = {0, 0};
  auto round = [&](int k, auto& frame) {
    const auto start = Clock::now();
    double elapsed = 0.0;
    do {
      frame();
      device.present();
      ++frames[k];
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 0.5);
    spent[k] += elapsed;
    progress.update((std::min(spent[0], seconds) + std::min(spent[1], seconds)) / (2.0 * seconds));
  };
  first();  // warm-up: textures uploaded, buffers grown, pictures kept
  second();
  second();
  device.present();
  while (spent[0] < seconds || spent[1] < seconds) {
    round(0, first);
    round(1, second);
  }
  progress.finish();
  return {static_cast<double>(frames[0]) / spent[0], static_cast<double>(frames[1]) / spent[1]};
}

int run_bench(std::span<char*> args) {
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
  auto driver = start_scene(device, options, log);
  {
    ProgressLine stepping("bench: stepping to --at");
    step_scene(*driver, options.at, options.settings.rocking_camera, &stepping);
  }
  apply_camera(*driver, options);

  ProgressLine measuring("bench: measuring");
  const Rates rates = alternating_rates(
      device, options.seconds, measuring,
      [&] {
        device.set_transform(D3DTS_VIEW, driver->camera().view_matrix());
        device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        device.begin_scene();
        driver->scene()->render_background_only(device);
        device.end_scene();
      },
      [&] {
        driver->advance(kRunStep, options.settings.rocking_camera);
        apply_camera(*driver, options);
        draw_scene_frame(device, *driver);
      });
  const double background = rates.first;
  const double whole = rates.second;
  std::printf("size %dx%d, rocking camera %s, rays %s\n", options.width, options.height,
              options.settings.rocking_camera ? "on" : "off", options.settings.enable_rays ? "on" : "off");
  std::printf("background only: %8.1f frames/s (%6.2f ms)\n", background, 1000.0 / background);
  std::printf("whole scene:     %8.1f frames/s (%6.2f ms)\n", whole, 1000.0 / whole);
  std::printf("cost ratio (whole / background): %.2f\n", background / whole);
  driver->release();
  return 0;
}

const CommandRegistration reg{"bench", "frames per second: background alone and the whole scene", &run_bench};

}  // namespace
}  // namespace mossvale::tool
