/*
 * Loads and stores the scene's block of five values under the same registry key as the shell's
 * settings, through the shared 4-byte query and the 2/1 boolean encoding. Reading always starts
 * from defaults, so a missing key or value yields the default, not a value left from before.
 */
#include "shell/scene_settings.h"

#include "shell/settings.h"

namespace mossvale {

// Assigning a value-initialised block restores every member default: background 3, random
// background and rays on, rocking off, netting 1.
void reset_scene_settings(SceneSettings& scene) { scene = SceneSettings{}; }

bool read_scene_settings(SceneSettings& scene, const RegistryStore& store) {
  reset_scene_settings(scene);
  const auto key = store.open_key(kSettingsKey, RegistryAccess::Read);
  if (!key) return false;
  std::uint32_t buffer = 0;
  // A failed query leaves the buffer 0, which apply_stored_boolean ignores, so the default stays.
  query_setting(*key, "RockingCamera", buffer);
  apply_stored_boolean(scene.rocking_camera, buffer);
  // Background and Netting take whatever the query returns, 0 included.
  if (query_setting(*key, "Background", buffer)) scene.background = static_cast<std::int32_t>(buffer);
  query_setting(*key, "RondomBackground", buffer);
  apply_stored_boolean(scene.random_background, buffer);
  query_setting(*key, "EnableRays", buffer);
  apply_stored_boolean(scene.enable_rays, buffer);
  if (query_setting(*key, "Netting", buffer)) scene.netting = static_cast<std::int32_t>(buffer);
  return true;
}

bool read_scene_settings(SceneSettings& scene) {
  return read_scene_settings(scene, RegistryStore::user());
}

bool write_scene_settings(const SceneSettings& scene, const RegistryStore& store) {
  auto key = store.open_key(kSettingsKey, RegistryAccess::Write);
  if (!key) return false;
  key->set_dword("RockingCamera", stored_boolean(scene.rocking_camera));
  key->set_dword("Background", static_cast<std::uint32_t>(scene.background));
  key->set_dword("RondomBackground", stored_boolean(scene.random_background));
  key->set_dword("EnableRays", stored_boolean(scene.enable_rays));
  key->set_dword("Netting", static_cast<std::uint32_t>(scene.netting));
  // The return value reflects only the flush; the results of the individual set_dword calls are
  // not examined.
  return key->flush() == RegistryResult::Ok;
}

bool write_scene_settings(const SceneSettings& scene) {
  return write_scene_settings(scene, RegistryStore::user());
}

}  // namespace mossvale
