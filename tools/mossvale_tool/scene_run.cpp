/*
 * Turns the scene commands' arguments into SceneRunOptions and runs the saver's scene driver with
 * them. parse_scene_options fills the options. start_scene seeds the generator and builds and
 * loads the scene. step_scene advances it in whole kRunStep frames. apply_camera sets the view the
 * options ask for, and draw_scene_frame renders one frame with that view. A caller runs them in
 * that order, calling apply_camera after each stretch of stepping and before each draw, as the
 * snapshot command does.
 */
#include "tools/mossvale_tool/scene_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "cobweb/web_demo.h"
#include "device/math/geometry.h"
#include "device/math/random.h"
#include "resources/resources.h"
#include "tools/mossvale_tool/progress.h"

namespace mossvale::tool {

namespace {

// The whole text must be a finite number: "12x", an empty string, "inf" and "nan" all fail, while
// "1e3" gives 1000.
bool parse_number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(value);
}

// The trailing %c only fills when something follows the third number, which makes sscanf return 4,
// so "1,2,3x" is rejected and "1,2,3" gives exactly 3.
bool parse_vec3(const char* text, Vec3& v) {
  char tail = 0;
  return std::sscanf(text, "%f,%f,%f%c", &v.x, &v.y, &v.z, &tail) == 3 && std::isfinite(v.x) &&
         std::isfinite(v.y) && std::isfinite(v.z);
}

// Only the exact, lower-case words match; on any other text `value` is left as it was.
bool parse_on_off(std::string_view text, bool& value) {
  if (text == "on") {
    value = true;
    return true;
  }
  if (text == "off") {
    value = false;
    return true;
  }
  return false;
}

// Splits the list at commas and ORs each name's bit into `parts`, so repeats are harmless.
// "leaves,spider" sets both bits. An empty piece, as in "ants,,bug", a trailing comma or an empty
// list, is an unknown name and fails, leaving the bits gathered so far in `parts`.
bool parse_hidden_parts(std::string_view list, std::uint32_t& parts) {
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"leaves", kPartLiveForest}, {"spider", kPartSpider}, {"ants", kPartAnts},
      {"bug", kPartBug},           {"ladybird", kPartLadybird}};
  parts = 0;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    bool known = false;
    for (const auto& [n, bit] : kNames)
      if (n == name) {
        parts |= bit;
        known = true;
      }
    if (!known) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

// The view is printed with %.*s and its size, since a string_view need not end in a terminator.
void StderrLog::line(std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", command_, static_cast<int>(text.size()), text.data());
}

void print_scene_options(std::FILE* out) {
  std::fputs(
      "scene options:\n"
      "  --seconds S         simulated seconds to run\n"
      "  --seed N            the random seed (1); a run repeats exactly\n"
      "  --size WxH          picture size\n"
      "  --out FILE          where the picture goes\n"
      "  --background 1..5   background picture (1)\n"
      "  --netting 0|1|2     the web at start: from scratch, a quarter, a half (0)\n"
      "  --rays on|off       light rays (on)\n"
      "  --rocking on|off    rocking camera (off)\n"
      "  --demo-web R,T      lay R radii and T spiral turns at once\n"
      "  --follow KIND       a close camera on the ant, bug, ladybird or spider\n"
      "  --hide PARTS        leave parts out of the picture: leaves, spider, ants, bug,\n"
      "                      ladybird, comma-separated (to find the pixels a part covers)\n"
      "  --eye X,Y,Z --look-at X,Y,Z   a camera of your own (both together)\n",
      out);
}

// Every option but --scene takes the following argument as its value, so an option in last place
// fails as missing its value. A later repeat of an option overwrites the earlier one. Checks stop
// at the first bad option, after some fields of `o` may already have been written.
bool parse_scene_options(std::span<char*> args, SceneRunOptions& o, const char* command) {
  bool eye = false, look_at = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const char* value = i + 1 < args.size() ? args[i + 1] : nullptr;
    auto fail = [&](const char* what) {
      std::fprintf(stderr, "%s: %.*s wants %s\n", command, static_cast<int>(a.size()), a.data(), what);
      return false;
    };
    double number = 0.0;
    // --scene only picks the scene form of a command and takes no value.
    if (a == "--scene") continue;
    if (value == nullptr) {
      std::fprintf(stderr, "%s: unknown option or missing value: %.*s\n", command, static_cast<int>(a.size()),
                   a.data());
      return false;
    }
    // The value is used up here, so the loop's own ++i moves on to the next option.
    ++i;
    if (a == "--out") {
      o.out = value;
    } else if (a == "--size") {
      // Width and height each lie in 1 ... 8192, for example "800x600".
      if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
          o.width > 8192 || o.height > 8192)
        return fail("WxH (1 ... 8192 each)");
    } else if (a == "--seconds" || a == "--every" || a == "--at") {
      // The three time options share one range; the nested conditional picks which field receives
      // the number.
      if (!parse_number(value, number) || number < 0.0 || number > 1e6) return fail("seconds (0 ... 1000000)");
      (a == "--seconds" ? o.seconds : a == "--every" ? o.every : o.at) = number;
    } else if (a == "--seed") {
      // The range is that of a 32-bit unsigned value; a fraction is cut off, so 3.7 gives seed 3.
      if (!parse_number(value, number) || number < 0.0 || number > 4294967295.0) return fail("a number");
      o.seed = static_cast<unsigned>(number);
    } else if (a == "--strip") {
      // Counts must be whole numbers, so "2.5" fails rather than being cut down.
      if (!parse_number(value, number) || number < 1 || number > 64 || number != std::floor(number))
        return fail("a count of pictures (1 ... 64)");
      o.strip = static_cast<int>(number);
    } else if (a == "--settle") {
      if (!parse_number(value, number) || number < 1 || number > 600 || number != std::floor(number))
        return fail("a count of frames (1 ... 600)");
      o.settle = static_cast<int>(number);
    } else if (a == "--background") {
      // Fractions are cut off here: 2.5 picks background 2. The same holds for --netting, where
      // 1.9 gives 1.
      if (!parse_number(value, number) || number < 1 || number > 5) return fail("1 ... 5");
      o.settings.background = static_cast<int>(number);
    } else if (a == "--netting") {
      if (!parse_number(value, number) || number < 0 || number > 2) return fail("0, 1 or 2");
      o.settings.netting = static_cast<int>(number);
    } else if (a == "--rays") {
      if (!parse_on_off(value, o.settings.enable_rays)) return fail("on or off");
    } else if (a == "--rocking") {
      if (!parse_on_off(value, o.settings.rocking_camera)) return fail("on or off");
    } else if (a == "--demo-web") {
      char tail = 0;
      // The %c check rejects trailing text, as in parse_vec3.
      if (std::sscanf(value, "%d,%d%c", &o.demo_radii, &o.demo_turns, &tail) != 2 || o.demo_radii < 0 ||
          o.demo_radii > 64 || o.demo_turns < 0 || o.demo_turns > 40)
        return fail("RADII,TURNS (0 ... 64, 0 ... 40)");
    } else if (a == "--follow") {
      const std::string_view kind = value;
      if (kind != "ant" && kind != "bug" && kind != "ladybird" && kind != "spider")
        return fail("ant, bug, ladybird or spider");
      o.follow = value;
    } else if (a == "--hide") {
      if (!parse_hidden_parts(value, o.hidden_parts)) return fail("leaves, spider, ants, bug or ladybird, comma-separated");
    } else if (a == "--eye") {
      if (!parse_vec3(value, o.eye)) return fail("x,y,z");
      eye = true;
    } else if (a == "--look-at") {
      if (!parse_vec3(value, o.look_at)) return fail("x,y,z");
      look_at = true;
    } else {
      std::fprintf(stderr, "%s: unknown option %.*s\n", command, static_cast<int>(a.size()), a.data());
      return false;
    }
  }
  // One camera point without the other is an error; with both, camera_given lets apply_camera use
  // them.
  if (eye != look_at) {
    std::fprintf(stderr, "%s: --eye and --look-at go together\n", command);
    return false;
  }
  o.camera_given = eye;
  return true;
}

// The generator is seeded before the driver is built so that everything the scene draws from it
// repeats for a given seed. Hidden parts and the demo web are applied after load, once the scene
// exists.
std::unique_ptr<SceneDriver> start_scene(Device& device, const SceneRunOptions& options, LogSink& log) {
  ensure_resources_linked();
  seed_random(options.seed);
  auto driver = std::make_unique<SceneDriver>(embedded_asset_source(), &log);
  set_saver_device_states(device);
  driver->load(device, options.settings);
  if (Scene* scene = driver->scene()) scene->set_hidden_parts(options.hidden_parts);
  // Spiral turns are laid only together with radii: "--demo-web 0,5" lays nothing.
  if (options.demo_radii > 0) {
    Cobweb& web = driver->scene()->cobweb();
    webdemo::add_radii(web, options.demo_radii);
    webdemo::lay_spiral(web, options.demo_turns);
  }
  return driver;
}

// The time is rounded to whole frames: 1 s gives 60 frames, 0.01 s gives llround(0.6) = 1 frame,
// and 0.005 s gives none. With no frames the loop never divides by zero, and the progress line is
// still cleared.
void step_scene(SceneDriver& driver, double seconds, bool rocking, ProgressLine* progress) {
  const auto frames = static_cast<long>(std::llround(seconds / kRunStep));
  for (long i = 0; i < frames; ++i) {
    driver.advance(kRunStep, rocking);
    if (progress != nullptr) progress->update(static_cast<double>(i + 1) / static_cast<double>(frames));
  }
  if (progress != nullptr) progress->clear();
}

namespace {

// Where the followed individual is (world space) and how big it is; false
// when there is none of that kind in the scene at the moment.
bool followed(const Scene& scene, const std::string& kind, Vec3& where, float& radius) {
  // The spider is always present. Any other kind maps to index 0 for ant, 1 for bug and 2
  // otherwise, which relies on the parser letting through only the four names.
  if (kind == "spider") {
    where = transform_point(Vec3(), scene.spider().world);
    radius = scene.spider().display_radius;
    return true;
  }
  const std::size_t index = kind == "ant" ? 0 : kind == "bug" ? 1 : 2;
  const Creature& creature = *scene.insects()[index];
  if (creature.instances.empty()) return false;
  where = transform_point(Vec3(), creature.instances.front().world);
  radius = creature.display_radius;
  return true;
}

}  // namespace

// A given camera is set first. A followed individual then overrides it when one is found; when
// none is found, the camera stays as it was.
void apply_camera(SceneDriver& driver, const SceneRunOptions& options) {
  if (options.camera_given) driver.camera().set_view(options.eye, options.look_at, Vec3(0.0f, 0.0f, 1.0f));
  Vec3 where;
  float radius = 0.0f;
  if (!options.follow.empty() && followed(*driver.scene(), options.follow, where, radius)) {
    // From in front, a little above and to the side; no nearer than the
    // projection's near plane allows. The view tilts down only a little, so
    // that behind an individual low in the picture it still meets the
    // background picture rather than the empty space below it; and it turns
    // towards the middle of the picture, never out past the picture's side.
    // The saver's view matrix and projection face away from the look-at point
    // (as the scene's own camera does), so the look-at point lies behind the
    // eye, mirrored from the individual.
    const float side = where.x < scene_camera(0.0f, false).eye.x ? -0.3f : 0.3f;
    // The eye stands back at least 22 units, or 8 body radii when that is more: a radius of 4
    // gives 32 units along the normalized direction.
    const Vec3 offset = vec_normalized(Vec3(side, -1.0f, 0.15f)) * std::max(22.0f, radius * 8.0f);
    const Vec3 eye = where + offset;
    driver.camera().set_view(eye, eye + offset, Vec3(0.0f, 0.0f, 1.0f));
  }
}

// The view is set from the camera on every frame, so a camera changed by apply_camera shows in
// this frame. The clear is opaque black with depth 1. When begin_scene fails, nothing is drawn and
// end_scene is not called.
void draw_scene_frame(Device& device, SceneDriver& driver) {
  device.set_transform(D3DTS_VIEW, driver.camera().view_matrix());
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  if (failed(device.begin_scene())) return;
  driver.render(device);
  device.end_scene();
}

}  // namespace mossvale::tool
