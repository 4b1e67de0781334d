// mossvale-tool drops: runs the whole scene headless (the recording device,
// no OpenGL), seed after seed, and follows the dew drops: per drop whether it
// was caught by a drop path and then by the web within the first minute, how
// the drops keep cycling (catches, returns) and whether every position and
// surface vertex stayed finite. With --woven the scene's web gets radii and a
// spiral at once (a finished web) before the run. --snapshot draws the scene
// off-screen instead and prints where each drop hangs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cobweb/cobweb.h"
#include "device/math/geometry.h"
#include "device/null_device.h"
#include "device/offscreen.h"
#include "device/png_writer.h"
#include "drops/drop_system.h"
#include "scene/scene.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {
namespace {

const char* const kUsage =
    "usage: mossvale-tool drops [options]\n"
    "  --seeds N       runs with seeds S ... S + N - 1 (20)\n"
    "  --first-seed S  the first run's seed (1)\n"
    "  --minutes M     simulated minutes per run (30)\n"
    "  --woven         lay radii and a spiral on the scene's web first (a finished web)\n"
    "  --every S       print a status line every S simulated seconds (0: none)\n"
    "\n"
    "       mossvale-tool drops --snapshot [scene snapshot options, e.g. --demo-web 16,6]\n"
    "  the whole scene as `snapshot --scene` draws it, printing where each drop is\n";

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct DropHistory {
  float on_path_at = -1.0f;  // first time on a drop path
  float on_web_at = -1.0f;   // first time on a web thread after a drop path
};

// The surface build per frame against the reserved sizes.
struct SurfaceLoad {
  long frames = 0;
  long frames_over_vertices = 0;  // more vertices than DropSystem::kReservedVertices
  long frames_over_cache = 0;     // a box with more grid corners than MetaballSurface::kReservedCorners
  std::size_t most_vertices = 0;
  std::size_t most_cache = 0;
  std::size_t most_boxes = 0;
  std::size_t most_balls = 0;

  void add(const DropSystem& drops) {
    const MetaballSurface& s = drops.surface();
    ++frames;
    frames_over_vertices += drops.vertices().size() > DropSystem::kReservedVertices;
    frames_over_cache += s.largest_cache() > MetaballSurface::kReservedCorners;
    most_vertices = std::max(most_vertices, drops.vertices().size());
    most_cache = std::max(most_cache, s.largest_cache());
    most_boxes = std::max(most_boxes, s.boxes().size());
    most_balls = std::max(most_balls, s.balls().size());
  }
  void add(const SurfaceLoad& o) {
    frames += o.frames;
    frames_over_vertices += o.frames_over_vertices;
    frames_over_cache += o.frames_over_cache;
    most_vertices = std::max(most_vertices, o.most_vertices);
    most_cache = std::max(most_cache, o.most_cache);
    most_boxes = std::max(most_boxes, o.most_boxes);
    most_balls = std::max(most_balls, o.most_balls);
  }
};

struct RunResult {
  std::vector<DropHistory> history;
  DropCounters counters;
  long path_to_web_cycles = 0;  // times a drop went from a drop path onto the web
  bool all_finite = true;
  SurfaceLoad surface;
};

struct Options {
  int seeds = 20;
  int first_seed = 1;
  float minutes = 30.0f;
  bool woven = false;
  float every = 0.0f;
};

// Radii and spiral turns of --woven: a finished web, laid at once.
constexpr int kWovenRadii = 16;
constexpr int kWovenTurns = 6;

// `done` is the share of the whole command finished before this run, `share`
// this run's part of it (for the progress line).
RunResult run_once(unsigned seed, const Options& opt, ProgressLine& progress, double done, double share) {
  SceneRunOptions scene_options;
  scene_options.seed = seed;
  if (opt.woven) {
    scene_options.demo_radii = kWovenRadii;
    scene_options.demo_turns = kWovenTurns;
  }
  NullDevice device(static_cast<std::uint32_t>(scene_options.width), static_cast<std::uint32_t>(scene_options.height));
  NullLogSink log;
  auto driver = start_scene(device, scene_options, log);
  RunResult r;
  Scene* scene = driver->scene();
  if (scene == nullptr) return r;
  const DropSystem& drops = scene->drops();

  r.history.resize(drops.drops().size());
  std::vector<DropPlace> last(drops.drops().size(), DropPlace::Falling);
  std::vector<bool> came_from_path(drops.drops().size(), false);
  const auto steps = static_cast<long>(std::llround(opt.minutes * 60.0 / kRunStep));
  float next_report = opt.every;
  for (long s = 0; s < steps; ++s) {
    driver->advance(kRunStep, false);
    const float time = static_cast<float>(static_cast<double>(s + 1) * kRunStep);
    for (std::size_t i = 0; i < drops.drops().size() && i < r.history.size(); ++i) {
      const Drop& drop = drops.drops()[i];
      const DropPlace place = drops.place(drop);
      DropHistory& h = r.history[i];
      if (place == DropPlace::OnDropPath) {
        came_from_path[i] = true;
        if (h.on_path_at < 0.0f) h.on_path_at = time;
      } else if (place == DropPlace::OnThread && last[i] != DropPlace::OnThread && came_from_path[i]) {
        came_from_path[i] = false;
        ++r.path_to_web_cycles;
        if (h.on_web_at < 0.0f) h.on_web_at = time;
      }
      last[i] = place;
      if (!finite(drop.pos_a) || !finite(drop.pos_b)) r.all_finite = false;
    }
    r.surface.add(drops);
    for (const SurfaceVertex& v : drops.vertices())
      if (!finite(v.position) || !finite(v.normal)) r.all_finite = false;
    progress.update(done + share * static_cast<double>(s + 1) / static_cast<double>(steps));
    if (opt.every > 0.0f && time >= next_report) {
      next_report += opt.every;
      progress.clear();
      int hanging = 0, on_path = 0, falling = 0;
      for (const Drop& drop : drops.drops()) {
        const DropPlace p = drops.place(drop);
        hanging += p == DropPlace::OnThread;
        on_path += p == DropPlace::OnDropPath;
        falling += p == DropPlace::Falling;
      }
      std::printf("  seed %u t %7.1f  hanging %d  on paths %d  falling %d  thread catches %ld  leaf catches %ld  returns %ld\n",
                  seed, static_cast<double>(time), hanging, on_path, falling, drops.counters().thread_catches,
                  drops.counters().leaf_catches, drops.counters().returns);
    }
  }
  r.counters = drops.counters();
  driver->release();
  return r;
}

// The scene drawn off-screen at a simulated time, and where the drops are.
int run_drops_snapshot(std::span<char*> args) {
  std::vector<char*> scene_args;
  for (char* a : args)
    if (std::string_view(a) != "--snapshot") scene_args.push_back(a);
  SceneRunOptions options;
  if (!parse_scene_options(scene_args, options, "drops") || options.out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  auto target = OffscreenTarget::create(options.width, options.height, &error);
  if (!target) {
    std::fprintf(stderr, "drops: %s\n", error.c_str());
    return 1;
  }
  Device& device = target->device();
  StderrLog log("drops");
  auto driver = start_scene(device, options, log);
  step_scene(*driver, options.seconds, options.settings.rocking_camera);
  apply_camera(*driver, options);
  draw_scene_frame(device, *driver);
  if (const Scene* scene = driver->scene()) {
    const Matrix4 placing = scene->cobweb().placing_matrix != nullptr ? *scene->cobweb().placing_matrix : Matrix4{};
    for (const Drop& d : scene->drops().drops()) {
      const Vec3 w = transform_point(d.pos_a, placing);
      const std::int32_t link = scene->cobweb().attachments[static_cast<std::size_t>(d.attachment)].link;
      static const char* const kKinds[] = {"a drop", "a leaf", "a drop path", "a thread", "the frame"};
      const std::int32_t kind = link >= 0 ? scene->cobweb().links[static_cast<std::size_t>(link)].kind : -1;
      std::printf("drop at world (%.2f, %.2f, %.2f) %s%s\n", static_cast<double>(w.x), static_cast<double>(w.y),
                  static_cast<double>(w.z), kind >= 0 ? "on " : "falling", kind >= 0 && kind <= 4 ? kKinds[kind] : "");
    }
  }
  Image picture;
  const bool ok = target->read_pixels(picture) && write_png(options.out, picture);
  driver->release();
  if (!ok) {
    std::fprintf(stderr, "drops: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

int run_drops(std::span<char*> args) {
  for (char* a : args)
    if (std::string_view(a) == "--snapshot") return run_drops_snapshot(args);
  Options opt;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--seeds" && has_value) {
      opt.seeds = std::atoi(args[++i]);
    } else if (a == "--first-seed" && has_value) {
      opt.first_seed = std::atoi(args[++i]);
    } else if (a == "--minutes" && has_value) {
      opt.minutes = static_cast<float>(std::atof(args[++i]));
    } else if (a == "--every" && has_value) {
      opt.every = static_cast<float>(std::atof(args[++i]));
    } else if (a == "--woven") {
      opt.woven = true;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (opt.seeds < 1 || opt.first_seed < 0 || !(opt.minutes > 0.0f)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::vector<int> caught_in_first_minute(4, 0);
  int runs_with_three = 0;
  long total_returns = 0, total_thread = 0, total_leaf = 0, total_cycles = 0;
  bool all_finite = true;
  int runs_cycling = 0;
  SurfaceLoad surface;
  ProgressLine progress("drops");
  for (int seed = opt.first_seed; seed < opt.first_seed + opt.seeds; ++seed) {
    const RunResult r = run_once(static_cast<unsigned>(seed), opt, progress,
                                 static_cast<double>(seed - opt.first_seed) / opt.seeds, 1.0 / opt.seeds);
    progress.clear();
    int in_minute = 0;
    std::printf("seed %2d:", seed);
    for (std::size_t i = 0; i < r.history.size(); ++i) {
      const DropHistory& h = r.history[i];
      const bool ok = h.on_web_at > 0.0f && h.on_web_at <= 60.0f;
      in_minute += ok;
      if (ok && i < caught_in_first_minute.size()) ++caught_in_first_minute[i];
      std::printf("  drop %zu path %6.1f web %6.1f", i, static_cast<double>(h.on_path_at), static_cast<double>(h.on_web_at));
    }
    std::printf("  | thread catches %ld leaf catches %ld returns %ld path-to-web %ld finite %s\n",
                r.counters.thread_catches, r.counters.leaf_catches, r.counters.returns, r.path_to_web_cycles,
                r.all_finite ? "yes" : "NO");
    runs_with_three += in_minute >= 3;
    total_returns += r.counters.returns;
    total_thread += r.counters.thread_catches;
    total_leaf += r.counters.leaf_catches;
    total_cycles += r.path_to_web_cycles;
    runs_cycling += r.counters.returns >= 4 && r.path_to_web_cycles >= 4;
    all_finite = all_finite && r.all_finite;
    surface.add(r.surface);
  }
  progress.finish();
  std::printf("\n%d runs of %.0f minutes%s\n", opt.seeds, static_cast<double>(opt.minutes),
              opt.woven ? " (web woven at once)" : " (from scratch)");
  std::printf("caught by a drop path, then by the web, within the first minute:");
  for (std::size_t i = 0; i < caught_in_first_minute.size(); ++i)
    std::printf("  drop %zu %d/%d", i, caught_in_first_minute[i], opt.seeds);
  std::printf("\nruns with at least three of four: %d/%d\n", runs_with_three, opt.seeds);
  std::printf("per run on average: thread catches %.1f, leaf catches %.1f, returns %.1f, path-to-web %.1f\n",
              static_cast<double>(total_thread) / opt.seeds, static_cast<double>(total_leaf) / opt.seeds,
              static_cast<double>(total_returns) / opt.seeds, static_cast<double>(total_cycles) / opt.seeds);
  std::printf("runs still cycling (>= 4 returns and >= 4 path-to-web passes): %d/%d\n", runs_cycling, opt.seeds);
  const auto share = [&](long n) {
    return surface.frames > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(surface.frames) : 0.0;
  };
  std::printf("surface per frame: most %zu vertices (%.1f %% of frames above the %zu reserved), field cache %zu"
              " (%.2f %% of frames above %zu), boxes %zu of %zu, balls %zu of %zu\n",
              surface.most_vertices, share(surface.frames_over_vertices), DropSystem::kReservedVertices,
              surface.most_cache, share(surface.frames_over_cache), MetaballSurface::kReservedCorners,
              surface.most_boxes, MetaballSurface::kReservedBoxes, surface.most_balls, MetaballSurface::kReservedBalls);
  std::printf("every position finite: %s\n", all_finite ? "yes" : "NO");
  return all_finite ? 0 : 1;
}

const CommandRegistration kRegistration{"drops", "run the dew drops headless on the forest's web", &run_drops,
                              [](std::FILE* out) { std::fputs(kUsage, out); }};

}  // namespace
}  // namespace mossvale::tool
