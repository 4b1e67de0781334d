#pragma once
// The scene's five stored settings, held by the concrete application and
// read, written and reset through its scene-settings hooks.
#include <cstdint>

#include "platform/registry_store.h"

namespace mossvale {

struct SceneSettings {
  std::int32_t background = 3;     // "Background", 1 ... 5 (background_0N.jpg)
  bool random_background = true;   // "RondomBackground" (spelled so in the registry)
  bool rocking_camera = false;     // "RockingCamera"
  bool enable_rays = true;         // "EnableRays"
  std::int32_t netting = 1;        // "Netting": 0 from scratch, 1 a quarter, 2 half-finished

  bool operator==(const SceneSettings&) const = default;
};

// All five values back to their defaults.
void reset_scene_settings(SceneSettings& scene);

// Resets the block, then reads RockingCamera, Background, RondomBackground,
// EnableRays, Netting. Booleans use the 2/1 encoding; Background and Netting
// take whatever 4 bytes the query returns, 0 included, whenever the query
// succeeds. Returns false (defaults kept) when the key cannot be opened.
bool read_scene_settings(SceneSettings& scene, const RegistryStore& store);
bool read_scene_settings(SceneSettings& scene);

// Writes RockingCamera (2/1), Background, RondomBackground (2/1), EnableRays
// (2/1), Netting, then flushes. Returns false when nothing could be written.
bool write_scene_settings(const SceneSettings& scene, const RegistryStore& store);
bool write_scene_settings(const SceneSettings& scene);

}  // namespace mossvale
