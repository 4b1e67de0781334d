// mossvale-tool snapshot --out FILE.png [--size WxH] [--time SECONDS] [--clock HH:MM:SS]
//                        [--12h] [--fps N] [--gamma G]
// Renders offscreen what the saver would present at that moment: for now the
// cleared frame with the clock (and the frame rate with --fps) over it.
// With --model the command draws one model instead (model_snapshot.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "device/texture_store.h"
#include "device/buffer_pool.h"
#include "device/device_creation.h"
#include "device/offscreen.h"
#include "device/overlay.h"
#include "device/png_writer.h"
#include "resources/resources.h"
#include "shell/scene_driver.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/model_snapshot.h"
#include "tools/mossvale_tool/scene_run.h"
#include "tools/mossvale_tool/scene_snapshot.h"

namespace mossvale::tool {
namespace {

// help: the usage text shows three forms of the command (the overlay alone, --scene and --model),
// then print_scene_options adds the scene options after the text.
void help(std::FILE* out) {
  std::fputs("usage: mossvale-tool snapshot --out FILE.png [--size WxH] [--time SECONDS] [--clock HH:MM:SS]\n"
             "                              [--12h] [--fps N] [--gamma G]\n"
             "  the overlay alone: the clock (and the frame rate with --fps) over a cleared frame\n"
             "\n"
             "       mossvale-tool snapshot --scene --out FILE.png [--seconds S] [--strip N] [--settle F]\n"
             "                              [scene options]\n"
             "  the forest scene after S simulated seconds, drawn off-screen (800x600)\n"
             "  --strip N    N pictures spread evenly over the seconds, side by side\n"
             "  --settle F   F frames drawn a step apart for each picture, the last kept\n"
             "\n"
             "       mossvale-tool snapshot --model FILE.x --out FILE.png [--size WxH]\n"
             "                              [--animation NAME --time SECONDS] [--background FILE]\n"
             "  one .X model drawn off-screen (512x512)\n"
             "\n",
             out);
  print_scene_options(out);
}

// Prints the help to stderr and returns 2, the exit code for bad use, so a caller can simply write
// return usage().
int usage() {
  help(stderr);
  return 2;
}

// The string must be exactly eight characters with colons at offsets 2 and 5, and the other six
// characters must be digits.
bool valid_clock(std::string_view c) {
  if (c.size() != 8 || c[2] != ':' || c[5] != ':') return false;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (c[static_cast<std::size_t>(i)] < '0' || c[static_cast<std::size_t>(i)] > '9') return false;
  }
  // The hour is checked as a two-digit number below 24. Minutes and seconds are checked only by
  // their first digit being below '6'. So "23:59:59" passes, while "24:00:00" and "12:60:00" fail.
  return (c[0] - '0') * 10 + (c[1] - '0') < 24 && c[3] < '6' && c[6] < '6';
}

// The first pass looks for --model or --scene anywhere in the arguments and hands all of them to
// that runner before any parsing. So the overlay options below never see those forms.
int run_snapshot(std::span<char*> args) {
  for (char* a : args) {
    if (std::strcmp(a, "--model") == 0) return run_model_snapshot(args);
    if (std::strcmp(a, "--scene") == 0) return run_scene_snapshot(args);
  }
  std::string out;
  int width = 800, height = 600;
  std::string clock;
  OverlaySettings settings;
  int fps = 0;
  int gamma = 100;
  // Each option that takes a value needs has_value. When the value is missing, the condition fails
  // and control falls to the final else, so a trailing "--out" gives the usage text.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--out" && has_value) {
      out = args[++i];
    } else if (a == "--size" && has_value) {
      // "%dx%d" must fill both numbers: "640x480" sets 640 and 480, while "640" alone matches once
      // and is rejected. Each side must lie in 1 ... 8192.
      if (std::sscanf(args[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 ||
          height > 8192) {
        std::fprintf(stderr, "snapshot: --size wants WxH (1 ... 8192 each)\n");
        return 2;
      }
    } else if (a == "--time" && has_value) {
      char* end = nullptr;
      const double t = std::strtod(args[++i], &end);
      // end must reach the terminating NUL, so "3s" is rejected. !(t >= 0.0) rejects NaN as well
      // as negative times.
      if (end == nullptr || *end != '\0' || !(t >= 0.0)) {
        std::fprintf(stderr, "snapshot: --time wants a number of seconds\n");
        return 2;
      }
      // The scene is not drawn yet; the time will place it.
    } else if (a == "--clock" && has_value) {
      clock = args[++i];
      if (!valid_clock(clock)) {
        std::fprintf(stderr, "snapshot: --clock wants HH:MM:SS\n");
        return 2;
      }
    } else if (a == "--12h") {
      settings.clock_24h = false;
    } else if (a == "--fps" && has_value) {
      // atoi gives 0 for text that is not a number. The number given here is the frame rate the
      // overlay is asked to draw, not a measured one.
      fps = std::atoi(args[++i]);
      settings.show_fps = true;
    } else if (a == "--gamma" && has_value) {
      gamma = std::atoi(args[++i]);
      // The 10 ... 200 range keeps the value inside the uint8_t that apply_gamma receives below.
      if (gamma < 10 || gamma > 200) {
        std::fprintf(stderr, "snapshot: --gamma wants 10 ... 200\n");
        return 2;
      }
    } else {
      return usage();
    }
  }
  // --out is the only option that must be given.
  if (out.empty()) return usage();

  ensure_resources_linked();
  std::string error;
  // The offscreen target has the requested size and provides the device, the Direct3D object and
  // the back-buffer format used below. If it cannot be created, error holds the reason.
  auto target = OffscreenTarget::create(width, height, &error);
  if (!target) {
    std::fprintf(stderr, "snapshot: %s\n", error.c_str());
    return 1;
  }
  Device& device = target->device();
  NullLogSink log;
  // Texture messages go to stderr through the callback, while the NullLogSink takes the log.
  texture_store().bind(&target->direct3d(), &device, target->parameters().back_buffer_format,
                       [](std::string_view text, std::string_view) { std::fprintf(stderr, "snapshot: %.*s\n", static_cast<int>(text.size()), text.data()); },
                       &log);
  // The pool is reset before it is bound, so it starts with no buffers when this device is
  // attached.
  buffer_pool().reset();
  buffer_pool().bind_device(&device);
  // Gamma and the saver's device states are set before any drawing, so the picture is drawn with
  // the same states the saver uses.
  apply_gamma(device, static_cast<std::uint8_t>(gamma));
  set_saver_device_states(device);

  Overlay overlay;
  int parity = 0;
  // The loading screen is drawn and the glyphs are loaded before the clock can be replaced or the
  // overlay drawn. parity is passed by reference.
  overlay.show_loading_screen(device, log, parity);
  overlay.load_glyphs(log);
  // The lambda captures its own copy of the fixed --clock text, so the picture does not depend on
  // the time of the run. Without --clock, the overlay's clock member is left as it is.
  if (!clock.empty()) overlay.clock = [clock] { return clock; };

  // Clears colour and depth to opaque black (alpha 0xFF) and depth 1.0, then draws the overlay
  // alone between begin_scene and end_scene.
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device.begin_scene();
  overlay.draw(device, settings, fps);
  device.end_scene();

  Image picture;
  // && short-circuits, so no PNG is attempted when reading the pixels fails. The cleanup below
  // runs in both cases before the error is reported.
  const bool ok = target->read_pixels(picture) && write_png(out, picture);
  // Textures and buffers are released, and the store unbound, while the target and its device
  // still exist.
  texture_store().release_all();
  texture_store().unbind();
  buffer_pool().release_buffers();
  if (!ok) {
    std::fprintf(stderr, "snapshot: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// A static registration object puts the command under "snapshot" with its help printer.
const CommandRegistration reg{"snapshot", "render what the saver shows to a PNG (offscreen)", &run_snapshot, &help};

}  // namespace
}  // namespace mossvale::tool
