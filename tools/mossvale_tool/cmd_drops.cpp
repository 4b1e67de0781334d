// mossvale-tool drops: runs the whole scene headless (the recording device,
// no OpenGL), seed after seed, and follows the dew drops: per drop whether it
// was caught by a drop path and then by the web within the first minute, how
// the drops keep cycling (catches, returns) and whether every position and
// surface vertex stayed finite and how often the surface had open edges. With
// --woven the scene's web gets radii and a spiral at once (a finished web)
// before the run. --where T1,T2,... prints at those times where each drop
// hangs (radius, spiral, frame, drip path, leaf, or falling) and a table of
// it; --record writes the drops' balls of chosen frames (for a test fixture).
// --snapshot draws the scene off-screen instead and prints where each drop
// hangs.
#include <algorithm>
#include <array>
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
#include "drops/surface_edges.h"
#include "scene/scene.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/mossvale_tool/scene_run.h"

namespace mossvale::tool {
namespace {

// Printed to standard error on every parse error and on a bad option value, and to the help stream
// by the registration at the end of the file.
const char* const kUsage =
    "usage: mossvale-tool drops [options]\n"
    "  --seeds N       runs with seeds S ... S + N - 1 (20)\n"
    "  --first-seed S  the first run's seed (1)\n"
    "  --minutes M     simulated minutes per run (30)\n"
    "  --woven         lay radii and a spiral on the scene's web first (a finished web)\n"
    "  --every S       print a status line every S simulated seconds (0: none)\n"
    "  --netting N     start from the saved web state N (0 from scratch, 1 a quarter, 2 half; 0)\n"
    "  --where T,...   at these simulated seconds print where each drop hangs, and a table\n"
    "                  (the run ends at the last of them)\n"
    "  --record FILE   write the drops' balls of frames worth testing the surface on: one every\n"
    "                  --record-every S seconds (60), the first of each folded tilt 30, 45 and\n"
    "                  74 degrees, frames where two drops merge, frames with open edges\n"
    "\n"
    "       mossvale-tool drops --snapshot [scene snapshot options, e.g. --demo-web 16,6]\n"
    "  the whole scene as `snapshot --scene` draws it, printing where each drop is\n";

// True only when none of the three components is infinite or NaN; used on drop positions and on
// surface vertex positions and normals.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Where a drop hangs, by the thread its attachment holds.
enum class Hang { Radius, Spiral, Frame, OtherThread, DripPath, Leaf, Falling, Count };
// Indexed by Hang in declaration order, so it has one name for each place before Count and none
// for Count itself.
constexpr const char* kHangNames[] = {"radius", "spiral", "frame", "other thread", "drip path", "leaf", "falling"};

// The kind of place of every link of the web (radii, spiral and frame by the
// thread lists that hold them).
std::vector<Hang> link_places(const Cobweb& web) {
  // Every link first gets a place from its own kind; kinds other than the four named ones stay
  // OtherThread.
  std::vector<Hang> places(web.links.size(), Hang::OtherThread);
  for (std::size_t i = 0; i < web.links.size(); ++i) {
    const std::int32_t kind = web.links[i].kind;
    places[i] = kind == DropPathLink ? Hang::DripPath
                : kind == LeafLink   ? Hang::Leaf
                : kind == FrameLink  ? Hang::Frame
                : kind == DropLink   ? Hang::Falling
                                     : Hang::OtherThread;
  }
  // Thread lists then override the kind; link indices outside the link table are skipped rather
  // than trusted.
  const auto mark = [&](const WebThreadList& threads, Hang place) {
    for (const WebThread& t : threads)
      for (const std::int32_t l : t.links)
        if (l >= 0 && static_cast<std::size_t>(l) < places.size()) places[static_cast<std::size_t>(l)] = place;
  };
  // Order matters: a later list wins, so a link held by both a frame thread and a radius counts as
  // radius, and one in both radii and spiral threads counts as spiral, whatever its kind.
  mark(web.frame_threads, Hang::Frame);
  mark(web.radii, Hang::Radius);
  mark(web.spiral_threads, Hang::Spiral);
  return places;
}

// A drop counts as falling when it has no attachment (negative index), when the attachment index
// lies beyond the table, or when that attachment's link does.
Hang hang_of(const Cobweb& web, const std::vector<Hang>& places, const Drop& drop) {
  if (drop.attachment < 0 || static_cast<std::size_t>(drop.attachment) >= web.attachments.size()) return Hang::Falling;
  const std::int32_t link = web.attachments[static_cast<std::size_t>(drop.attachment)].link;
  if (link < 0 || static_cast<std::size_t>(link) >= places.size()) return Hang::Falling;
  return places[static_cast<std::size_t>(link)];
}

// Tallies of places, per asked time.
struct HangTable {
  // Parallel to counts: counts[t] tallies the drops at times[t]; run_once adds to the same rows
  // seed after seed, so each row sums over all runs.
  std::vector<double> times;
  std::vector<std::array<int, static_cast<std::size_t>(Hang::Count)>> counts;

  // Prints one row per asked time and a last "all" row with the column sums over every time.
  void print() const {
    std::printf("\n%-8s", "time");
    for (const char* n : kHangNames) std::printf(" %12s", n);
    std::printf(" %22s\n", "radius+spiral/hanging");
    std::array<int, static_cast<std::size_t>(Hang::Count)> total{};
    const auto row = [](const char* label, const std::array<int, static_cast<std::size_t>(Hang::Count)>& c) {
      std::printf("%-8s", label);
      int hanging = 0;
      for (std::size_t k = 0; k < c.size(); ++k) {
        std::printf(" %12d", c[k]);
        // Hanging counts every place but falling, so drip paths, leaves, frames and other threads
        // count too. Example: radius 2, spiral 1, leaf 1, falling 1 gives 3/4 (75 %).
        if (k != static_cast<std::size_t>(Hang::Falling)) hanging += c[k];
      }
      const int web = c[static_cast<std::size_t>(Hang::Radius)] + c[static_cast<std::size_t>(Hang::Spiral)];
      std::printf(" %13d/%d (%3.0f %%)\n", web, hanging, hanging > 0 ? 100.0 * web / hanging : 0.0);
    };
    for (std::size_t t = 0; t < times.size(); ++t) {
      char label[32];
      std::snprintf(label, sizeof label, "%.0f s", times[t]);
      row(label, counts[t]);
      for (std::size_t k = 0; k < total.size(); ++k) total[k] += counts[t][k];
    }
    row("all", total);
  }
};

// The balls of one frame, as a fixture line per ball.
void write_balls(std::FILE* f, unsigned seed, double time, const char* why, const MetaballSurface& surface) {
  // A "frame" line (seed, simulated time, reason), then one "ball" line per ball: centre x y z,
  // radius, stretch x y z; %.9g keeps enough digits to give back each float exactly.
  std::fprintf(f, "frame %u %.4f %s\n", seed, time, why);
  for (const MetaballBall& b : surface.balls())
    std::fprintf(f, "ball %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", static_cast<double>(b.centre.x),
                 static_cast<double>(b.centre.y), static_cast<double>(b.centre.z), static_cast<double>(b.radius),
                 static_cast<double>(b.stretch.x), static_cast<double>(b.stretch.y), static_cast<double>(b.stretch.z));
}

// Degrees between a ball's stretch vector and y, folded into 0..90 (where a
// stretch along E and one along E mirrored across y differ most at 45).
float tilt_degrees(const Vec3& stretch) {
  // Radians to degrees, then folded: 120 degrees becomes 60, so a stretch pointing down and one
  // pointing up at the same slant read alike.
  const float a = angle_between_directions(stretch, Vec3(0.0f, 1.0f, 0.0f)) * 180.0f / 3.14159265f;
  return a > 90.0f ? 180.0f - a : a;
}

struct DropHistory {
  // Both stay at -1 when the event never happens; times are simulated seconds from the start of
  // the run.
  float on_path_at = -1.0f;  // first time on a drop path
  float on_web_at = -1.0f;   // first time on a web thread after a drop path
};

// The surface build per frame against the reserved sizes.
struct SurfaceLoad {
  long frames = 0;
  long frames_over_vertices = 0;  // more vertices than DropSystem::kReservedVertices
  long frames_over_cache = 0;     // more grid corners than MetaballSurface::kReservedCorners
  long frames_open = 0;           // the surface had open edges
  long frames_added_cubes = 0;    // the flood fill reached past the boxes
  std::size_t most_open = 0;
  std::size_t most_vertices = 0;
  std::size_t most_cache = 0;
  std::size_t most_boxes = 0;
  std::size_t most_balls = 0;

  // One frame: flags add as 0 or 1 to count frames, the most_ fields keep maxima.
  void add(const DropSystem& drops, std::size_t open_edges) {
    const MetaballSurface& s = drops.surface();
    ++frames;
    frames_open += open_edges > 0;
    frames_added_cubes += s.added_cubes() > 0;
    most_open = std::max(most_open, open_edges);
    frames_over_vertices += drops.vertices().size() > DropSystem::kReservedVertices;
    frames_over_cache += s.largest_cache() > MetaballSurface::kReservedCorners;
    most_vertices = std::max(most_vertices, drops.vertices().size());
    most_cache = std::max(most_cache, s.largest_cache());
    most_boxes = std::max(most_boxes, s.boxes().size());
    most_balls = std::max(most_balls, s.balls().size());
  }
  // Merges another run's tallies: frame counts summed, maxima kept.
  void add(const SurfaceLoad& o) {
    frames += o.frames;
    frames_over_vertices += o.frames_over_vertices;
    frames_over_cache += o.frames_over_cache;
    frames_open += o.frames_open;
    frames_added_cubes += o.frames_added_cubes;
    most_open = std::max(most_open, o.most_open);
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
  int netting = 0;
  std::vector<double> where;  // simulated seconds at which to say where the drops hang
  std::string record;         // fixture file for the surface's balls
  double record_every = 60.0;
};

// Chooses the frames --record writes and writes them.
struct Recorder {
  // Left null when --record is not given; frame() then does nothing. A fresh Recorder is made for
  // each run, so every limit below holds per seed.
  std::FILE* file = nullptr;
  double every = 60.0;
  // Time of the next "every" frame; starting at 0 makes the first frame of each run one of them.
  double next = 0.0;
  bool tilt_done[3] = {false, false, false};
  // Far in the past so the first merge and the first open surface of a run always qualify.
  double last_merge = -1e9;
  int merges = 0;
  double last_open = -1e9;

  void frame(unsigned seed, double time, const DropSystem& drops, std::size_t open_edges) {
    if (file == nullptr) return;
    const MetaballSurface& s = drops.surface();
    static constexpr float kTilts[3] = {30.0f, 45.0f, 74.0f};
    for (int k = 0; k < 3; ++k) {
      if (tilt_done[k]) continue;
      for (const MetaballBall& b : s.balls()) {
        const float length = vec_length(b.stretch);
        // Only a ball stretched less than 0.7 and within half a degree of the target tilt counts;
        // one frame can be written under several reasons, so a frame may appear more than once in
        // the file.
        if (length < 0.7f && std::fabs(tilt_degrees(b.stretch) - kTilts[k]) < 0.5f) {
          char why[48];
          std::snprintf(why, sizeof why, "folded-%.0f", static_cast<double>(kTilts[k]));
          write_balls(file, seed, time, why, s);
          tilt_done[k] = true;
          break;
        }
      }
    }
    // Two drops merge when their upper balls (every other ball) come within
    // the sum of their radii; one such frame every 30 s, four a run at most.
    if (time - last_merge >= 30.0 && merges < 4) {
      // Steps of two visit only the upper ball of each drop. The repeated time check inside stops
      // a second write in the same frame, since last_merge has just become this frame's time.
      for (std::size_t i = 0; i < s.balls().size(); i += 2)
        for (std::size_t j = i + 2; j < s.balls().size(); j += 2)
          if (time - last_merge >= 30.0 &&
              vec_distance(s.balls()[i].centre, s.balls()[j].centre) < s.balls()[i].radius + s.balls()[j].radius) {
            write_balls(file, seed, time, "merging", s);
            last_merge = time;
            ++merges;
          }
    }
    // Frames with open edges are written at most once every 5 simulated seconds.
    if (open_edges > 0 && time - last_open >= 5.0) {
      write_balls(file, seed, time, "open", s);
      last_open = time;
    }
    // The mark moves on by one interval per written frame.
    if (time >= next) {
      write_balls(file, seed, time, "every", s);
      next += every;
    }
  }
};

// Radii and spiral turns of --woven: a finished web, laid at once.
constexpr int kWovenRadii = 16;
constexpr int kWovenTurns = 6;

// `done` is the share of the whole command finished before this run, `share`
// this run's part of it (for the progress line).
RunResult run_once(unsigned seed, const Options& opt, ProgressLine& progress, double done, double share,
                   HangTable& table, std::FILE* record) {
  // The scene size stays at SceneRunOptions' defaults; the null device is made to match it.
  SceneRunOptions scene_options;
  scene_options.seed = seed;
  scene_options.settings.netting = opt.netting;
  if (opt.woven) {
    scene_options.demo_radii = kWovenRadii;
    scene_options.demo_turns = kWovenTurns;
  }
  NullDevice device(static_cast<std::uint32_t>(scene_options.width), static_cast<std::uint32_t>(scene_options.height));
  NullLogSink log;
  auto driver = start_scene(device, scene_options, log);
  RunResult r;
  Scene* scene = driver->scene();
  // Without a scene the result is empty: no history, zero counters, and all_finite still true.
  if (scene == nullptr) return r;
  const DropSystem& drops = scene->drops();

  r.history.resize(drops.drops().size());
  // Starts as falling, so a drop that is on a thread from the first step is treated as having just
  // arrived there.
  std::vector<DropPlace> last(drops.drops().size(), DropPlace::Falling);
  std::vector<bool> came_from_path(drops.drops().size(), false);
  // With --where the run lasts until the last asked time and --minutes is ignored.
  const double run_seconds = opt.where.empty() ? opt.minutes * 60.0 : opt.where.back();
  const auto steps = static_cast<long>(std::llround(run_seconds / kRunStep));
  float next_report = opt.every;
  std::size_t next_where = 0;
  Recorder recorder;
  recorder.file = record;
  recorder.every = opt.record_every;
  for (long s = 0; s < steps; ++s) {
    driver->advance(kRunStep, false);
    // The simulated time at the end of this step, s + 1 steps in.
    const float time = static_cast<float>(static_cast<double>(s + 1) * kRunStep);
    for (std::size_t i = 0; i < drops.drops().size() && i < r.history.size(); ++i) {
      const Drop& drop = drops.drops()[i];
      const DropPlace place = drops.place(drop);
      DropHistory& h = r.history[i];
      // A drop on a drop path arms came_from_path; its next move onto a thread from any other
      // place counts one path-to-web cycle and disarms it, so staying on or returning to a thread
      // without a path in between adds nothing.
      if (place == DropPlace::OnDropPath) {
        came_from_path[i] = true;
        if (h.on_path_at < 0.0f) h.on_path_at = time;
      } else if (place == DropPlace::OnThread && last[i] != DropPlace::OnThread && came_from_path[i]) {
        came_from_path[i] = false;
        ++r.path_to_web_cycles;
        if (h.on_web_at < 0.0f) h.on_web_at = time;
      }
      last[i] = place;
      // One non-finite position anywhere in the run marks the whole run as not finite.
      if (!finite(drop.pos_a) || !finite(drop.pos_b)) r.all_finite = false;
    }
    // The hole check sorts every edge of the frame: left out of --where runs,
    // which only look at where the drops are.
    const std::size_t open_edges = opt.where.empty() || record != nullptr ? count_open_edges(drops.vertices()) : 0;
    // Without --record, a --where run passes zero open edges, so its open-edge tallies stay at
    // zero.
    r.surface.add(drops, open_edges);
    recorder.frame(seed, static_cast<double>(s + 1) * kRunStep, drops, open_edges);
    // An asked time fires on the first step ending no earlier than half a step before it; at most
    // one asked time is handled per step, and a later one waits for a later step.
    if (next_where < opt.where.size() && static_cast<double>(s + 1) * kRunStep >= opt.where[next_where] - kRunStep / 2) {
      // Clears the progress line first so the printout does not run into it.
      progress.clear();
      const std::vector<Hang> places = link_places(scene->cobweb());
      // Positions are printed through the web's placing matrix when it has one, else through a
      // default Matrix4.
      const Matrix4 placing =
          scene->cobweb().placing_matrix != nullptr ? *scene->cobweb().placing_matrix : Matrix4{};
      std::printf("seed %u t %6.0f:", seed, opt.where[next_where]);
      for (const Drop& drop : drops.drops()) {
        const Hang h = hang_of(scene->cobweb(), places, drop);
        // Adds to the shared table row, so the table sums over every seed.
        ++table.counts[next_where][static_cast<std::size_t>(h)];
        const Vec3 w = transform_point(drop.pos_a, placing);
        std::printf("  %s (%.0f, %.0f, %.0f)", kHangNames[static_cast<std::size_t>(h)], static_cast<double>(w.x),
                    static_cast<double>(w.y), static_cast<double>(w.z));
      }
      std::printf("\n");
      ++next_where;
    }
    for (const SurfaceVertex& v : drops.vertices())
      if (!finite(v.position) || !finite(v.normal)) r.all_finite = false;
    // Overall share done: the runs before plus this run's fraction. Example: 20 seeds, fourth run
    // half done: 3/20 + (1/20)(0.5) = 0.175.
    progress.update(done + share * static_cast<double>(s + 1) / static_cast<double>(steps));
    // The mark advances by one interval per status line, so a line prints on the first step at or
    // after each multiple of --every.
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
  // The counters are copied out before the driver is released.
  r.counters = drops.counters();
  driver->release();
  return r;
}

// The scene drawn off-screen at a simulated time, and where the drops are.
int run_drops_snapshot(std::span<char*> args) {
  // Everything but --snapshot must parse as scene options, and an output file is required.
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
    const std::vector<Hang> places = link_places(scene->cobweb());
    for (const Drop& d : scene->drops().drops()) {
      const Vec3 w = transform_point(d.pos_a, placing);
      const Hang h = hang_of(scene->cobweb(), places, d);
      std::printf("drop at world (%.2f, %.2f, %.2f) %s%s\n", static_cast<double>(w.x), static_cast<double>(w.y),
                  static_cast<double>(w.z), h == Hang::Falling ? "" : "on ", kHangNames[static_cast<std::size_t>(h)]);
    }
  }
  Image picture;
  // Pixels are written only if reading them worked; the driver is released either way before the
  // error is reported.
  const bool ok = target->read_pixels(picture) && write_png(options.out, picture);
  driver->release();
  if (!ok) {
    std::fprintf(stderr, "drops: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

int run_drops(std::span<char*> args) {
  // --snapshot anywhere among the arguments switches modes before any other option is looked at.
  for (char* a : args)
    if (std::string_view(a) == "--snapshot") return run_drops_snapshot(args);
  Options opt;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // An option that needs a value but comes last falls through to the usage error.
    const bool has_value = i + 1 < args.size();
    if (a == "--seeds" && has_value) {
      // atoi and atof give 0 for text that is not a number; the range check below turns that into
      // a usage error for --seeds, --minutes and --record-every, while --first-seed 0 and --every
      // 0 stay valid.
      opt.seeds = std::atoi(args[++i]);
    } else if (a == "--first-seed" && has_value) {
      opt.first_seed = std::atoi(args[++i]);
    } else if (a == "--minutes" && has_value) {
      opt.minutes = static_cast<float>(std::atof(args[++i]));
    } else if (a == "--every" && has_value) {
      opt.every = static_cast<float>(std::atof(args[++i]));
    } else if (a == "--woven") {
      opt.woven = true;
    } else if (a == "--netting" && has_value) {
      opt.netting = std::atoi(args[++i]);
    } else if (a == "--record" && has_value) {
      opt.record = args[++i];
    } else if (a == "--record-every" && has_value) {
      opt.record_every = std::atof(args[++i]);
    } else if (a == "--where" && has_value) {
      std::string list = args[++i];
      // The bound includes the end so a trailing comma yields an empty piece, read as 0 and
      // rejected. Each time must be positive and above the one before, so "60,30" and "60,60"
      // fail; a second --where appends and must keep rising.
      for (std::size_t at = 0; at <= list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const double t = std::atof(list.substr(at, comma - at).c_str());
        if (!(t > 0.0) || (!opt.where.empty() && t <= opt.where.back())) {
          std::fputs(kUsage, stderr);
          return 2;
        }
        opt.where.push_back(t);
        at = comma + 1;
      }
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (opt.seeds < 1 || opt.first_seed < 0 || !(opt.minutes > 0.0f) || opt.netting < 0 || opt.netting > 2 ||
      !(opt.record_every > 0.0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  // Per-index tallies only for drops 0 to 3; the per-seed count in_minute counts every drop.
  std::vector<int> caught_in_first_minute(4, 0);
  int runs_with_three = 0;
  long total_returns = 0, total_thread = 0, total_leaf = 0, total_cycles = 0;
  bool all_finite = true;
  int runs_cycling = 0;
  SurfaceLoad surface;
  HangTable table;
  table.times = opt.where;
  table.counts.assign(opt.where.size(), {});
  std::FILE* record = nullptr;
  if (!opt.record.empty() && (record = std::fopen(opt.record.c_str(), "w")) == nullptr) {
    std::fprintf(stderr, "drops: cannot write %s\n", opt.record.c_str());
    return 1;
  }
  ProgressLine progress("drops");
  // Each seed's run adds to the totals below; the progress line counts runs already done as
  // finished shares.
  for (int seed = opt.first_seed; seed < opt.first_seed + opt.seeds; ++seed) {
    const RunResult r = run_once(static_cast<unsigned>(seed), opt, progress,
                                 static_cast<double>(seed - opt.first_seed) / opt.seeds, 1.0 / opt.seeds, table, record);
    progress.clear();
    int in_minute = 0;
    std::printf("seed %2d:", seed);
    for (std::size_t i = 0; i < r.history.size(); ++i) {
      const DropHistory& h = r.history[i];
      // Caught in time when the first step onto the web after a path lies in (0, 60] seconds; -1
      // for never fails the first test.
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
    // A run counts as still cycling only with at least four returns and four path-to-web passes.
    runs_cycling += r.counters.returns >= 4 && r.path_to_web_cycles >= 4;
    all_finite = all_finite && r.all_finite;
    surface.add(r.surface);
  }
  progress.finish();
  if (record != nullptr) std::fclose(record);
  if (!opt.where.empty()) table.print();
  // With --where the reported length comes from the last asked time, matching how run_once sized
  // the runs.
  const double minutes = opt.where.empty() ? opt.minutes : opt.where.back() / 60.0;
  std::printf("\n%d runs of %.0f minutes%s\n", opt.seeds, minutes,
              opt.woven ? " (web woven at once)" : opt.netting == 0 ? " (from scratch)" : " (from a saved web)");
  std::printf("caught by a drop path, then by the web, within the first minute:");
  for (std::size_t i = 0; i < caught_in_first_minute.size(); ++i)
    std::printf("  drop %zu %d/%d", i, caught_in_first_minute[i], opt.seeds);
  std::printf("\nruns with at least three of four: %d/%d\n", runs_with_three, opt.seeds);
  std::printf("per run on average: thread catches %.1f, leaf catches %.1f, returns %.1f, path-to-web %.1f\n",
              static_cast<double>(total_thread) / opt.seeds, static_cast<double>(total_leaf) / opt.seeds,
              static_cast<double>(total_returns) / opt.seeds, static_cast<double>(total_cycles) / opt.seeds);
  std::printf("runs still cycling (>= 4 returns and >= 4 path-to-web passes): %d/%d\n", runs_cycling, opt.seeds);
  // Percent of all frames over all runs; 0 when no frame was run.
  const auto share = [&](long n) {
    return surface.frames > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(surface.frames) : 0.0;
  };
  std::printf("surface per frame: most %zu vertices (%.1f %% of frames above the %zu reserved), field cache %zu"
              " (%.2f %% of frames above %zu), boxes %zu of %zu, balls %zu of %zu\n",
              surface.most_vertices, share(surface.frames_over_vertices), DropSystem::kReservedVertices,
              surface.most_cache, share(surface.frames_over_cache), MetaballSurface::kReservedCorners,
              surface.most_boxes, MetaballSurface::kReservedBoxes, surface.most_balls, MetaballSurface::kReservedBalls);
  std::printf("surface with open edges: %.2f %% of frames (most %zu edges); flood fill reached past the boxes in %.2f %%\n",
              share(surface.frames_open), surface.most_open, share(surface.frames_added_cubes));
  std::printf("every position finite: %s\n", all_finite ? "yes" : "NO");
  return all_finite ? 0 : 1;
}

// Registers the command; its help prints the same usage text as the parse errors.
const CommandRegistration kRegistration{"drops", "run the dew drops headless on the forest's web", &run_drops,
                              [](std::FILE* out) { std::fputs(kUsage, out); }};

}  // namespace
}  // namespace mossvale::tool
