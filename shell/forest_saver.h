#pragma once
// The concrete saver: fills the shell's hooks with the forest scene. Each
// frame the raw frame time (from the frame timer on the platform's clock) is
// clamped and smoothed, the scene is stepped, the camera placed (fixed or
// rocking), and the scene and the clock overlay are drawn. It also plays the
// music and fills the scene's page of the settings dialog.
#include <memory>
#include <span>

#include "shell/background_thumbnails.h"
#include "shell/frame_timer.h"
#include "shell/saver_app.h"
#include "shell/scene_driver.h"
#include "shell/scene_settings.h"
#include "sound/sound_system.h"

namespace mossvale {

// The music piece: resource "SOUND" 468, Ogg Vorbis.
constexpr int kMusicResourceId = 468;

class ForestSaver : public SaverApp {
 public:
  using SaverApp::SaverApp;
  ~ForestSaver() override;

  Status init_defaults() override;
  Status read_scene_settings() override;
  Status write_scene_settings() override;
  Status reset_scene_settings() override;
  Status init_dialog_page(DialogView* dialog) override;
  std::intptr_t dialog_message(DialogView* dialog, const Message& message) override;
  Status start_sound() override;
  Status stop_sound() override;
  Status init_device_objects(Device* device) override;
  Status load_scene_data(Device* device) override;
  Status step_frame(Device* device, float elapsed_ms) override;
  Status render_frame(Device* device) override;
  Status release_scene() override;
  Status after_device_reset(Device* device) override;

  // One frame's motion from a raw frame time in seconds (step_frame feeds it
  // the frame timer). Returns the step the scene was given.
  float advance(double raw_seconds);

  SceneSettings& scene_settings() { return scene_settings_; }
  const SoundSystem& sound() const { return sound_; }
  // Null before init_defaults and after release_scene.
  SceneDriver* driver() { return driver_.get(); }
  Scene* scene() { return driver_ ? driver_->scene() : nullptr; }
  // The frame timer, on the platform's clock functions.
  FrameTimer& frame_timer() { return frame_timer_; }
  // The seconds the last step_frame measured.
  double last_frame_seconds() const { return last_frame_seconds_; }

 private:
  void render_heads(Device& device, std::span<const HeadView> heads, const OverlaySettings& overlay);

  SceneSettings scene_settings_;
  std::unique_ptr<SceneDriver> driver_;
  PlatformTimerClock timer_clock_{platform()};
  FrameTimer frame_timer_{timer_clock_};
  double last_frame_seconds_ = 0.0;
  BackgroundThumbnails thumbnails_;  // the dialog's background buttons
  SoundSystem sound_;
};

}  // namespace mossvale
