// mossvale-tool snapshot --scene --out F.png [--size WxH] [--seconds S] [--seed N]
//   [--background 1-5] [--rays on|off] [--rocking on|off] [--netting 0|1|2]
//   [--eye x,y,z --look-at x,y,z]
#include "tools/mossvale_tool/scene_snapshot.h"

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
                 "         [--eye x,y,z --look-at x,y,z]\n");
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
  step_scene(*driver, options.seconds, options.settings.rocking_camera);
  apply_camera(*driver, options);
  draw_scene_frame(device, *driver);
  Image picture;
  const bool ok = target->read_pixels(picture) && write_png(options.out, picture);
  driver->release();
  if (!ok) {
    std::fprintf(stderr, "snapshot: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mossvale::tool
