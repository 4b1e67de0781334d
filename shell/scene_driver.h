#pragma once
// The scene as the saver drives it, apart from windows and the frame loop:
// loading with the chosen background and web state, the projection and the
// light, one frame's motion from a raw frame time, and drawing the scene
// under the camera. ForestSaver runs it inside the shell; mossvale-tool runs
// it headless or off-screen.
#include <memory>

#include "device/math/camera.h"
#include "platform/log_sink.h"
#include "scene/scene.h"
#include "shell/scene_motion.h"
#include "shell/scene_settings.h"

namespace mossvale {

class Device;

// The driver's time T: the sum of the smoothed steps, kept in double so
// that a frame's step of a few milliseconds still counts in full after weeks
// of running (a float stops advancing after about six days). The camera reads
// it wrapped at 42 pi seconds, a whole period of every sway of the rocking
// camera (14 pi, pi and 0.6 pi), so it moves after a week exactly as it does
// after a minute.
class DriverClock {
 public:
  static constexpr double kCameraPeriod = 42.0 * 3.14159265358979323846;
  void advance(float step) { seconds_ += step; }
  double seconds() const { return seconds_; }
  // T within one period of the camera's motion.
  float camera_time() const;

 private:
  double seconds_ = 0.0;
};

class SceneDriver {
 public:
  // Constructs the scene (no device needed yet).
  explicit SceneDriver(AssetSource assets = embedded_asset_source(), LogSink* log = nullptr);
  ~SceneDriver();

  // Background (random when asked), device resources, the web state named
  // by "Netting" (with a fresh web when it does not fit), projection and
  // light. A failed scene creation is logged and returned; the scene still
  // steps and draws what it has.
  Status load(Device& device, const SceneSettings& settings, int* chosen_background = nullptr);

  // Clamp, smooth, advance the scene time, step the scene, place the camera.
  float advance(double raw_seconds, bool rocking);

  // The scene, inside the caller's begin/end of scene, after it has set
  // the view (camera().view_matrix()) and cleared.
  void render(Device& device);

  // Releases the scene's meshes and device resources and the scene itself.
  void release();

  Scene* scene() { return scene_.get(); }
  const Scene* scene() const { return scene_.get(); }
  double scene_time() const { return clock_.seconds(); }
  const StepHistory& step_history() const { return history_; }
  // The shape of the screen the picture is shown on (width / height), when
  // it is not the device's viewport (a back buffer of a chosen mode shown
  // stretched over the whole screen). 0: the viewport's shape.
  void set_screen_aspect(float aspect) { screen_aspect_ = aspect; }
  float screen_aspect() const { return screen_aspect_; }
  Camera& camera() { return camera_; }
  const Camera& camera() const { return camera_; }

 private:
  LogSink* log_;
  NullLogSink no_log_;
  std::unique_ptr<Scene> scene_;
  DriverClock clock_;
  StepHistory history_;
  Camera camera_;
  float screen_aspect_ = 0.0f;
};

// The device states the saver sets after creating or resetting its device.
void set_saver_device_states(Device& device);
// Sets the scene's projection for a screen of the given aspect (0: the
// viewport's) and light 0; E_FAIL when the light cannot be set.
Status set_scene_projection_and_light(Device& device, float aspect = 0.0f);
// The shape of the device's viewport (width / height).
float viewport_aspect(Device& device);
// The entry name of background 1 ... 5, or null for any other number.
const char* background_entry_name(int background);
// The web-state entry for "Netting" 1 and 2, or null (a web from scratch).
const char* web_state_entry_name(int netting);

}  // namespace mossvale
