#pragma once
// Growing the saved web states: the headless scene from scratch with a fixed
// seed, stepped at a fixed frame time while the spider weaves, and the whole
// web-state file taken when the spider has laid given fractions of the
// threads it lays in the run (radii, anchor threads and spiral segments).
#include <cstdint>
#include <string>
#include <vector>

#include "scene/asset_texture.h"
#include "scene/scene.h"

namespace mossvale::grow {

inline constexpr std::uint32_t kGrowSeed = 20261216;
inline constexpr float kGrowStep = 0.02f;
inline constexpr float kGrowLimitSeconds = 3600.0f;

// Threads the spider has laid since the scene was set up: radii, spiral
// segments and frame threads beyond those the scene started with.
std::size_t threads_laid(const Scene& scene, std::size_t start_frame_threads);

struct GrownState {
  double fraction = 0.0;
  std::size_t threads = 0;    // threads laid when the file was taken
  float seconds = 0.0f;       // scene time then
  std::vector<std::uint8_t> file;
};

struct GrowResult {
  bool ok = false;
  std::string error;
  std::size_t total_threads = 0;  // laid in the whole run
  float woven_seconds = 0.0f;     // when the spider ended both phases
  std::vector<GrownState> states; // one per fraction, in the order asked
};

// Runs the scene once until the web is finished, keeping the file at each new
// thread count, and picks the files for the fractions. The same assets and
// seed give the same bytes.
GrowResult grow_states(const AssetSource& assets, const std::vector<double>& fractions,
                       std::uint32_t seed = kGrowSeed);

// Entries from the files of a folder, matched by name without regard to case.
AssetSource folder_asset_source(const std::string& folder);

}  // namespace mossvale::grow
