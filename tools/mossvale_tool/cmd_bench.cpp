// mossvale-tool bench --size WxH --seconds S [--at T] [scene options]
// Steps the scene to T, then draws off-screen for S seconds of wall time
// each: the background alone, then the whole scene (stepping every frame),
// and prints the frames per second of both and their cost ratio.
#include <chrono>
#include <cstdio>

#include "device/offscreen.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Frame>
double frames_per_second(Device& device, double seconds, Frame frame) {
  frame();  // warm-up: textures uploaded, buffers grown
  device.present();
  long frames = 0;
  const auto start = Clock::now();
  double elapsed = 0.0;
  do {
    frame();
    device.present();
    ++frames;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return static_cast<double>(frames) / elapsed;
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
  step_scene(*driver, options.at, options.settings.rocking_camera);
  apply_camera(*driver, options);

  const double background = frames_per_second(device, options.seconds, [&] {
    device.set_transform(D3DTS_VIEW, driver->camera().view_matrix());
    device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device.begin_scene();
    driver->scene()->render_background_only(device);
    device.end_scene();
  });
  const double whole = frames_per_second(device, options.seconds, [&] {
    driver->advance(kRunStep, options.settings.rocking_camera);
    apply_camera(*driver, options);
    draw_scene_frame(device, *driver);
  });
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
