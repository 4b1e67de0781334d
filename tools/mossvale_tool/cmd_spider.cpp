// mossvale-tool spider: the spider weaves from scratch on the real forest's
// frame, headless, for a number of seeds; prints per run when the radius and
// spiral phases ended and what the finished web holds, then keeps stepping
// the finished web (a soak) and checks that every position stays finite.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/math/geometry.h"
#include "tools/mossvale_tool/command.h"
#include "tools/mossvale_tool/progress.h"
#include "tools/mossvale_tool/spider_picture.h"
#include "tools/weaving/weaving_run.h"

namespace mossvale::tool {
namespace {

// The defaults in parentheses are the initial values that run_spider gives its variables.
const char* const kUsage =
    "usage: mossvale-tool spider [options]\n"
    "  --seeds N         number of runs (20)\n"
    "  --first-seed S    seed of the first run (1); run k uses S + k\n"
    "  --rate N          frames per second (60)\n"
    "  --limit S         simulated seconds allowed for the weaving (7200)\n"
    "  --soak S          simulated seconds stepped after the weaving (0)\n"
    "  --every S         a status line every S simulated seconds while weaving (0: none)\n"
    "  --sectors         print each run's sectors at the end (angle, anchor thread, anchored)\n"
    "pictures (offscreen OpenGL; one run with the first seed):\n"
    "  --png FILE        the forest, the web's links and the spider at --seconds\n"
    "  --seconds S       simulated time of the (last) picture (1500)\n"
    "  --strip N         N pictures spread evenly over --seconds, side by side (1)\n"
    "  --size WxH        size of one picture (800x600)\n"
    "  --follow          a close view that follows the spider\n";

// Takes the vector by value, so sorting leaves the caller's list untouched. Empty input gives 0.
// An odd count takes the middle value ({3,1,2} gives 2); an even count averages the two middle
// values ({4,1,3,2} gives (2+3)/2 = 2.5).
float median(std::vector<float> v) {
  if (v.empty()) return 0.0f;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0f;
}

// Picture mode and the headless runs exclude each other: with --png, one run with the first seed
// is drawn and its result returned, and no table is printed.
int run_spider(std::span<char*> args) {
  int seeds = 20;
  long first = 1;
  int rate = 60;
  float limit = 7200.0f, soak = 0.0f, every = 0.0f;
  SpiderPictureOptions picture;
  bool sectors = false;
  // The flags that take no value are handled first. Every other option consumes the next argument,
  // and a missing value prints the usage text and returns 2.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    if (a == "--follow") {
      picture.follow = true;
      continue;
    }
    if (a == "--sectors") {
      sectors = true;
      continue;
    }
    const char* v = i + 1 < args.size() ? args[i + 1] : nullptr;
    if (v == nullptr) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    ++i;
    // atoi, atol and strtof give 0 for text that is not a number. The range check below rejects
    // that for --seeds, --rate and --limit, while 0 is a valid --soak or --every.
    if (a == "--seeds") seeds = std::atoi(v);
    else if (a == "--first-seed") first = std::atol(v);
    else if (a == "--rate") rate = std::atoi(v);
    else if (a == "--limit") limit = std::strtof(v, nullptr);
    else if (a == "--soak") soak = std::strtof(v, nullptr);
    else if (a == "--every") every = std::strtof(v, nullptr);
    else if (a == "--png") picture.out = v;
    else if (a == "--seconds") picture.seconds = std::strtof(v, nullptr);
    else if (a == "--strip") picture.frames = std::atoi(v);
    else if (a == "--size") {
      // A malformed size sets the width to 0, so the picture check below refuses it.
      if (std::sscanf(v, "%dx%d", &picture.width, &picture.height) != 2) picture.width = 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // The negated comparisons also reject a NaN limit or soak.
  if (seeds < 1 || rate < 1 || !(limit > 0.0f) || !(soak >= 0.0f)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!picture.out.empty()) {
    // The whole strip must fit: width times frames at most 16384. For example, 800-wide pictures
    // allow a strip of 20 (16000) but not 21 (16800).
    if (picture.width < 16 || picture.height < 16 || picture.width * std::max(picture.frames, 1) > 16384 ||
        picture.height > 8192 || picture.frames < 1 || picture.frames > 64 || !(picture.seconds >= 0.0f)) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    picture.seed = static_cast<std::uint32_t>(first);
    picture.rate = rate;
    return render_spider_pictures(picture);
  }
  // A fixed step: at rate 60, dt is about 0.0167 simulated seconds.
  const float dt = 1.0f / static_cast<float>(rate);
  std::vector<float> radius_times, spiral_times;
  int failures = 0;
  // A run's length is known only once it ends: the progress line counts
  // finished runs and guesses the current one's share from the average so far
  // (before the first, from the limit).
  ProgressLine progress("spider");
  // Sum of the simulated seconds of the finished runs, from which the expected length of a run is
  // averaged.
  double run_seconds_total = 0.0;
  auto show_progress = [&](int k, double seconds) {
    // Before any run has finished, the expected length is the limit plus the soak, the most a run
    // can step in the weaving and soak loops.
    const double expected = k > 0 ? run_seconds_total / k : static_cast<double>(limit + soak);
    // The current run's share is capped at 0.99, so an overrunning run never shows as finished.
    // std::max(expected, 1.0) keeps the divisor at least 1. Example: with 20 seeds, 3 runs done
    // and 600 s of an expected 1200 s, the line shows (3 + 0.5) / 20 = 0.175.
    progress.update((k + std::min(0.99, seconds / std::max(expected, 1.0))) / seeds);
  };
  std::printf("seed  radius_end  spiral_end  radii  anchors  spiral  widest_hub  widest_rim  after_soak  hub_off  reach  top   finite\n");
  for (int k = 0; k < seeds; ++k) {
    // A fresh WeavingRun for each seed. If it reports an error, the whole command stops with exit
    // code 1.
    weaving::WeavingRun run;
    if (!run.ok()) {
      std::fprintf(stderr, "spider: %s\n", run.error().c_str());
      return 1;
    }
    const auto seed = static_cast<std::uint32_t>(first + k);
    run.start(seed);
    // The first status line comes at t = every, and later ones every further every seconds.
    float next = every;
    bool woven = false;
    double run_seconds = 0.0;
    // The one step used by all three stepping loops, so the run's seconds and the progress line
    // always advance together.
    auto step = [&] {
      run.step(dt);
      run_seconds += dt;
      show_progress(k, run_seconds);
    };
    // Weaving counts as finished only when both phase-end times are at least 0. A run that reaches
    // the limit first leaves woven false and skips the wait and the soak.
    while (run.time() < limit) {
      step();
      if (every > 0.0f && run.time() >= next) {
        next += every;
        // The progress line is cleared before a status line is printed, so the two do not share a
        // line.
        progress.clear();
        const weaving::Figures f = run.figures();
        std::printf("  t %7.1f  %-12s radii %2zu anchors %2zu spiral %3zu\n", static_cast<double>(run.time()),
                    task_name(run.spider->top_task()), f.radii, f.anchors, f.spiral_segments);
      }
      if (run.spider->radius_phase_end >= 0.0f && run.spider->spiral_phase_end >= 0.0f) {
        woven = true;
        break;
      }
    }
    // The finished web, once the last walk to the hub and the wait are over.
    for (int i = 0; woven && i < 60 * rate && run.spider->top_task() != Idle; ++i) step();
    // idle holds only when the wait loop stopped because the top task became Idle, not because it
    // ran out its 60 * rate steps (60 simulated seconds).
    const bool idle = woven && run.spider->top_task() == Idle;
    // f describes the finished web before the soak and later describes it after the soak. The
    // table reports both.
    const weaving::Figures f = run.figures();
    for (float t = 0.0f; woven && t < soak; t += dt) step();
    const weaving::Figures later = run.figures();
    run_seconds_total += run_seconds;
    progress.clear();
    // After the soak the spider may be in the middle of a turn or a walk it
    // took while idling; no plan may be left on its stack.
    const auto& stack = run.spider->task_stack;
    // Idle must be the bottom of the stack, and neither PlanRadius nor PlanSpiral may appear
    // anywhere in it.
    const bool still_idling = !stack.empty() && stack.front() == Idle &&
                              std::find(stack.begin(), stack.end(), PlanRadius) == stack.end() &&
                              std::find(stack.begin(), stack.end(), PlanSpiral) == stack.end();
    // A run is sound only if every check holds: it was woven and reached Idle, no plan is left,
    // positions stayed finite, the web has at least 12 radii, and its widest gap at the hub is no
    // more than 40 degrees.
    const bool good = woven && idle && still_idling && later.finite && f.radii >= 12 &&
                      f.widest_at_hub_degrees <= 40.0f;
    failures += good ? 0 : 1;
    // Only woven runs feed the phase statistics, so runs that hit the limit do not count toward
    // the median or worst times.
    if (woven) {
      radius_times.push_back(run.spider->radius_phase_end);
      spiral_times.push_back(run.spider->spiral_phase_end);
    }
    // One row per seed. Phase times print as stored even when a phase did not end. after_soak is
    // the larger of the two widest angles after the soak, and "  <-- check" marks a run that
    // failed the checks above.
    std::printf("%4u  %10.1f  %10.1f  %5zu  %7zu  %6zu  %10.1f  %10.1f  %10.1f  %7.1f  %5.2f  %-5s %s%s\n", seed,
                static_cast<double>(run.spider->radius_phase_end), static_cast<double>(run.spider->spiral_phase_end),
                f.radii, f.anchors, f.spiral_segments, static_cast<double>(f.widest_at_hub_degrees),
                static_cast<double>(f.widest_at_rim_degrees),
                static_cast<double>(std::max(later.widest_at_hub_degrees, later.widest_at_rim_degrees)),
                static_cast<double>(f.hub_offset), static_cast<double>(f.spiral_reach),
                task_name(run.spider->top_task()), later.finite ? "yes" : "NO", good ? "" : "  <-- check");
    if (sectors) {
      const Cobweb& web = run.web;
      const std::size_t n = web.radii.size();
      // The angle of each sector lies between the start directions of radius i and of the next
      // radius, with the last wrapping to the first through (i + 1) % n.
      for (std::size_t i = 0; i < n; ++i) {
        const float a = angle_between_directions(web.thread_start_direction(web.radii[i]),
                                                 web.thread_start_direction(web.radii[(i + 1) % n]));
        const Vec3 n = web.normal;
        // e1 and e2 span the web plane, built from its normal and the z axis. The in-plane angles
        // are atan2 in that basis, and the out-of-plane figure is the start direction's dot
        // product with the normal.
        const Vec3 e1 = vec_normalized(vec_cross(n, Vec3(0.0f, 0.0f, 1.0f)));
        const Vec3 e2 = vec_cross(n, e1);
        const WebThread& r = web.radii[i];
        const Vec3 start = web.thread_start_direction(r);
        const Vec3 whole = web.nodes[static_cast<std::size_t>(r.nodes.back())].position -
                           web.nodes[static_cast<std::size_t>(r.nodes.front())].position;
        // 57.29578 converts radians to degrees. -9 and 9 are printed for sectors beyond the end of
        // the sector lists.
        std::printf("      sector %2zu  %5.1f deg  anchor %3d  anchored %d  radius length %5.1f  in-plane start %6.1f end %6.1f  out of plane %5.2f\n", i,
                    static_cast<double>(a * 57.29578f),
                    i < web.sector_anchor_thread.size() ? web.sector_anchor_thread[i] : -9,
                    i < web.sector_anchored.size() ? web.sector_anchored[i] : 9,
                    static_cast<double>(web.thread_length(web.radii[i])),
                    static_cast<double>(std::atan2(vec_dot(start, e2), vec_dot(start, e1)) * 57.29578f),
                    static_cast<double>(std::atan2(vec_dot(whole, e2), vec_dot(whole, e1)) * 57.29578f),
                    static_cast<double>(vec_dot(start, n)));
      }
    }
    // Flushing makes each row appear as its run ends, even when the output goes to a pipe or file.
    std::fflush(stdout);
  }
  progress.finish();
  // The summary is printed only when at least one run was woven, since max_element needs a
  // non-empty list.
  if (!radius_times.empty())
    std::printf("radius phase: median %.1f s, worst %.1f s; spiral phase: median %.1f s, worst %.1f s\n",
                static_cast<double>(median(radius_times)),
                static_cast<double>(*std::max_element(radius_times.begin(), radius_times.end())),
                static_cast<double>(median(spiral_times)),
                static_cast<double>(*std::max_element(spiral_times.begin(), spiral_times.end())));
  std::printf("%d of %d runs %s\n", seeds - failures, seeds, "finished with a sound web");
  // Exit code 0 only when every seed gave a sound web.
  return failures == 0 ? 0 : 1;
}

// The help printer of the registration prints kUsage.
const CommandRegistration reg{"spider", "weave from scratch on the forest frame, headless, per seed", &run_spider,
                              [](std::FILE* out) { std::fputs(kUsage, out); }};

}  // namespace
}  // namespace mossvale::tool
