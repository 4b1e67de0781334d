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
    seed_random(seed);
    scene = std::make_unique<Scene>(assets);
    ok = !failed(scene->create_device_resources(device)) && !scene->cobweb().frame_threads.empty();
    start_frame_threads = scene->cobweb().frame_threads.size();
  }
  std::size_t laid() const { return threads_laid(*scene, start_frame_threads); }
  bool woven() const {
    const Spider& s = scene->spider();
    return s.radius_phase_end >= 0.0f && s.spiral_phase_end >= 0.0f;
  }
};

}  // namespace

std::size_t threads_laid(const Scene& scene, std::size_t start_frame_threads) {
  const Cobweb& web = scene.cobweb();
  const std::size_t anchors =
      web.frame_threads.size() > start_frame_threads ? web.frame_threads.size() - start_frame_threads : 0;
  return web.radii.size() + web.spiral_threads.size() + anchors;
}

GrowResult grow_states(const AssetSource& assets, const std::vector<double>& fractions, std::uint32_t seed) {
  GrowResult result;
  {
    Run counting(assets, seed);
    if (!counting.ok) {
      result.error = "the scene could not be built (forest or web frame missing)";
      return result;
    }
    while (!counting.woven() && counting.scene->scene_time() < kGrowLimitSeconds) counting.scene->update(kGrowStep);
    if (!counting.woven()) {
      result.error = "the spider did not finish its web";
      return result;
    }
    result.total_threads = counting.laid();
    result.woven_seconds = counting.scene->scene_time();
  }
  if (result.total_threads == 0) {
    result.error = "the spider laid no threads";
    return result;
  }

  // The same start again; each file is taken on the first frame at which the
  // count reaches its share (rounded up, at least one thread).
  Run taking(assets, seed);
  for (double fraction : fractions) {
    const auto wanted = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(result.total_threads))));
    while (taking.laid() < wanted && !taking.woven()) taking.scene->update(kGrowStep);
    GrownState& state = result.states.emplace_back();
    state.fraction = fraction;
    state.threads = taking.laid();
    state.seconds = taking.scene->scene_time();
    taking.scene->save_state(state.file);
  }
  result.ok = true;
  return result;
}

AssetSource folder_asset_source(const std::string& folder) {
  return [folder](const std::string& name, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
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
