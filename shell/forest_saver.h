#pragma once
// The concrete saver: fills the shell's hooks with the forest scene. The scene
// itself is not here yet: each frame is cleared to black, the clock and the
// frame-rate readout are drawn over it, and it is presented.
#include "device/math/camera.h"
#include "shell/frame_timer.h"
#include "shell/saver_app.h"
#include "shell/scene_settings.h"

namespace mossvale {

class ForestSaver : public SaverApp {
 public:
  using SaverApp::SaverApp;

  Status init_defaults() override;
  Status read_scene_settings() override;
  Status write_scene_settings() override;
  Status reset_scene_settings() override;
  Status init_device_objects(Device* device) override;
  Status step_frame(Device* device, float elapsed_ms) override;
  Status render_frame(Device* device) override;
  Status release_scene() override;

  SceneSettings& scene_settings() { return scene_settings_; }
  // The frame timer, on the platform's clock functions.
  FrameTimer& frame_timer() { return frame_timer_; }
  // The seconds the last step_frame measured.
  double last_frame_seconds() const { return last_frame_seconds_; }

 private:
  SceneSettings scene_settings_;
  Camera camera_;
  PlatformTimerClock timer_clock_{platform()};
  FrameTimer frame_timer_{timer_clock_};
  double last_frame_seconds_ = 0.0;
};

}  // namespace mossvale
