// mossvale-tool snapshot --scene --out F.png [--size WxH] [--seconds S] [--seed N]
//   [--background 1-5] [--rays on|off] [--rocking on|off] [--netting 0|1|2]
//   [--eye x,y,z --look-at x,y,z] [--follow ant|bug|ladybird|spider]
//   [--demo-web RADII,TURNS] [--strip N]
// With --strip N the picture holds N frames side by side, taken at S/N, 2S/N,
// ... S seconds of simulated time (a time-lapse of one run).
#include "tools/mossvale_tool/scene_snapshot.h"

#include <algorithm>
#include <cstdio>

#include "device/offscreen.h"
#include "device/png_writer.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {

int run_scene_snapshot(std::span<char*> args) {
  SceneRunOptions options;
  if (!parse_scene_options(args, options, "snapshot")) return 2;
  if (options.out.empty()) {
    std::fprintf(stderr,
                 "usage: mossvale-tool snapshot --scene --out F.png [--size WxH] [--seconds S] [--seed N]\n"
                 "         [--background 1-5] [--rays on|off] [--rocking on|off] [--netting 0|1|2]\n"
                 "         [--eye x,y,z --look-at x,y,z] [--follow ant|bug|ladybird|spider]\n"
                 "         [--demo-web RADII,TURNS] [--strip N] [--settle FRAMES]\n");
    return 2;
  }
  if (static_cast<long>(options.width) * options.strip > 16384) {
    std::fprintf(stderr, "snapshot: a strip wider than 16384 pixels\n");
    return 2;
  }
  std::string error;
  auto target = OffscreenTarget::create(options.width, options.height, &error);
  if (!target) {
    std::fprintf(stderr, "snapshot: %s\n", error.c_str());
    return 1;
  }
  Device& device = target->device();
  StderrLog log("snapshot");
  auto driver = start_scene(device, options, log);
  const int frames = options.strip;
  Image strip(static_cast<std::uint32_t>(options.width * frames), static_cast<std::uint32_t>(options.height));
  double done = 0.0;
  bool ok = true;
  for (int k = 0; k < frames && ok; ++k) {
    const double when = options.seconds * static_cast<double>(k + 1) / static_cast<double>(frames);
    // The frames before the picture end on it, one step apart.
    const double lead = std::min(when - done, static_cast<double>(options.settle - 1) * kRunStep);
    step_scene(*driver, when - done - lead, options.settings.rocking_camera);
    for (int f = 1; f < options.settle; ++f) {
      apply_camera(*driver, options);
      draw_scene_frame(device, *driver);
      step_scene(*driver, lead / (options.settle - 1), options.settings.rocking_camera);
    }
    done = when;
    apply_camera(*driver, options);
    draw_scene_frame(device, *driver);
    Image picture;
    ok = target->read_pixels(picture);
    for (std::uint32_t y = 0; ok && y < picture.height && y < strip.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x)
        strip.set_argb(static_cast<std::uint32_t>(k * options.width) + x, y, picture.argb(x, y));
  }
  ok = ok && write_png(options.out, strip);
  driver->release();
  if (!ok) {
    std::fprintf(stderr, "snapshot: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mossvale::tool
