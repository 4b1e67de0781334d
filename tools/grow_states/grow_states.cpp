/*
 * Grows a web in a headless scene and captures saved web states at chosen fractions of the threads
 * laid. A Run owns a null device and a freshly built Scene, seeded first so that repeated runs
 * match. grow_states steps it at a fixed frame time until the spider ends both weaving phases or
 * the time limit passes, saving the scene state whenever the laid-thread count rises. It then maps
 * each requested fraction onto the first saved state reaching that share. folder_asset_source
 * supplies asset bytes by case-insensitive file name lookup.
 */
#include "tools/grow_states/grow_states.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "device/math/random.h"
#include "device/null_device.h"

namespace mossvale::grow {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

struct Run {
  NullDevice device{800, 600};
  std::unique_ptr<Scene> scene;
  std::size_t start_frame_threads = 0;
  bool ok = false;

  Run(const AssetSource& assets, std::uint32_t seed) {
    // Seeding before the scene is built makes random draws made during construction reproducible
    // too.
    seed_random(seed);
    scene = std::make_unique<Scene>(assets);
    // The run needs the device resources created and at least one frame thread; the starting count
    // is kept so threads_laid leaves those threads out.
    ok = !failed(scene->create_device_resources(device)) && !scene->cobweb().frame_threads.empty();
    start_frame_threads = scene->cobweb().frame_threads.size();
  }
  std::size_t laid() const { return threads_laid(*scene, start_frame_threads); }
  bool woven() const {
    const Spider& s = scene->spider();
    // A negative phase end means that phase has not finished; the web counts as woven only when
    // both are set.
    return s.radius_phase_end >= 0.0f && s.spiral_phase_end >= 0.0f;
  }
};

}  // namespace

std::size_t threads_laid(const Scene& scene, std::size_t start_frame_threads) {
  const Cobweb& web = scene.cobweb();
  // If frame threads drop below the starting count the difference is 0 rather than an unsigned
  // wraparound.
  const std::size_t anchors =
      web.frame_threads.size() > start_frame_threads ? web.frame_threads.size() - start_frame_threads : 0;
  return web.radii.size() + web.spiral_threads.size() + anchors;
}

GrowResult grow_states(const AssetSource& assets, const std::vector<double>& fractions, std::uint32_t seed) {
  GrowResult result;
  Run run(assets, seed);
  if (!run.ok) {
    result.error = "the scene could not be built (forest or web frame missing)";
    return result;
  }
  // One run: the file is kept at the first frame of each new thread count
  // (a few dozen kilobytes each); the total is known when the web is done.
  std::vector<GrownState> by_count;
  while (!run.woven() && run.scene->scene_time() < kGrowLimitSeconds) {
    run.scene->update(kGrowStep);
    const std::size_t laid = run.laid();
    // Only a strict rise adds an entry, so by_count is sorted by distinct counts and each entry is
    // the first step at its count, which find_if below relies on.
    if (laid > 0 && (by_count.empty() || laid > by_count.back().threads)) {
      GrownState& state = by_count.emplace_back();
      state.threads = laid;
      state.seconds = run.scene->scene_time();
      run.scene->save_state(state.file);
    }
  }
  if (!run.woven()) {
    result.error = "the spider did not finish its web";
    return result;
  }
  if (by_count.empty()) {
    result.error = "the spider laid no threads";
    return result;
  }
  result.total_threads = run.laid();
  result.woven_seconds = run.scene->scene_time();
  // Each file is the first one at which the count reaches its share (rounded
  // up, at least one thread).
  for (double fraction : fractions) {
    // With 37 threads in total, fraction 0.25 gives ceil(9.25) = 10 and fraction 0 gives 1; a
    // fraction that no saved state reaches falls back to the last one.
    const auto wanted = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(result.total_threads))));
    const auto it = std::find_if(by_count.begin(), by_count.end(),
                                 [wanted](const GrownState& s) { return s.threads >= wanted; });
    result.states.push_back(it != by_count.end() ? *it : by_count.back());
    // The copied state gets the fraction that chose it, so a state picked twice appears twice with
    // different fractions.
    result.states.back().fraction = fraction;
  }
  result.ok = true;
  return result;
}

AssetSource folder_asset_source(const std::string& folder) {
  return [folder](const std::string& name, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // Through the error code a missing folder just yields no entries instead of throwing; every
    // lookup scans the whole folder, and an empty matching file counts as not found.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file() || lower(entry.path().filename().string()) != lower(name)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      return !bytes.empty();
    }
    return false;
  };
}

}  // namespace mossvale::grow
