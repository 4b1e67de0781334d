#include "shell/forest_saver.h"

#include <algorithm>
#include <ctime>

#include "device/buffer_pool.h"
#include "device/d3d_types.h"
#include "device/device.h"
#include "device/math/random.h"
#include "platform/resources.h"

namespace mossvale {

ForestSaver::~ForestSaver() = default;

Status ForestSaver::init_defaults() {
  overlay_.red = 255;
  overlay_.green = 255;
  overlay_.blue = 255;
  overlay_.glyph_height = 0.06375f;
  overlay_.glyph_width = 0.047f;
  overlay_.advance = 0.79f;
  overlay_.clock_x = 0.69f;
  overlay_.clock_y = 0.92f;
  overlay_.fps_x = 0.01f;
  overlay_.fps_y = 0.01f;
  log_to_file_ = false;
  windowed_debug_run_ = false;
  driver_ = std::make_unique<SceneDriver>(embedded_asset_source(), &log());
  seed_random(static_cast<std::uint32_t>(std::time(nullptr)));
  driver_->scene()->seed_random();
  frame_timer_.query(TimerQuery::Start);
  return S_OK;
}

Status ForestSaver::read_scene_settings() {
  mossvale::read_scene_settings(scene_settings_);
  return S_OK;
}

Status ForestSaver::write_scene_settings() {
  mossvale::write_scene_settings(scene_settings_);
  return S_OK;
}

Status ForestSaver::reset_scene_settings() {
  mossvale::reset_scene_settings(scene_settings_);
  return S_OK;
}

// Device states after creation and after every reset.
Status ForestSaver::init_device_objects(Device* device) {
  if (device == nullptr) return E_FAIL;
  set_saver_device_states(*device);
  return S_OK;
}

Status ForestSaver::load_scene_data(Device* device) {
  if (device == nullptr || !driver_) return E_FAIL;
  // The scene's loading stages count among the start-up's.
  if (startup_times().enabled()) driver_->scene()->set_probe(&startup_times());
  driver_->set_screen_aspect(graphics().window_aspect());
  const Status loaded = driver_->load(*device, scene_settings_);
  driver_->scene()->set_probe(nullptr);
  return loaded;
}

// A reset returned every state to its default: the projection and the light
// that loading set once are set again, the projection for the window's
// shape now (a window that changed size resets the device too).
Status ForestSaver::after_device_reset(Device* device) {
  if (device == nullptr) return E_FAIL;
  if (!driver_) return set_scene_projection_and_light(*device);
  driver_->set_screen_aspect(graphics().window_aspect());
  return set_scene_projection_and_light(*device, driver_->screen_aspect());
}

float ForestSaver::advance(double raw_seconds) {
  return driver_ ? driver_->advance(raw_seconds, scene_settings_.rocking_camera) : 0.0f;
}

Status ForestSaver::step_frame(Device*, float) {
  last_frame_seconds_ = frame_timer_.query(TimerQuery::ElapsedTime);
  advance(last_frame_seconds_);
  return S_OK;
}

Status ForestSaver::render_frame(Device* device) {
  if (device == nullptr) return E_FAIL;
  if (driver_) device->set_transform(D3DTS_VIEW, driver_->camera().view_matrix());
  device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  if (failed(device->begin_scene())) return S_OK;
  const Settings& s = settings();
  const OverlaySettings overlay{s.show_time, s.clock_24h, s.show_fps};
  const std::vector<HeadView> heads = graphics().head_views();
  if (heads.empty()) {
    if (driver_) driver_->render(*device);
    graphics().draw_overlay(overlay_layout(), overlay, fps_value());
  } else {
    render_heads(*device, heads, overlay);
  }
  device->end_scene();
  device->present();
  return S_OK;
}

// Several heads through one window: the scene stepped once, drawn once per
// head into the head's viewport with the head's own shape, the clock and the
// readout on every head; then the whole back buffer is the viewport again.
void ForestSaver::render_heads(Device& device, std::span<const HeadView> heads, const OverlaySettings& overlay) {
  Viewport whole;
  device.get_viewport(whole);
  for (const HeadView& head : heads) {
    if (failed(device.set_viewport(head.viewport))) continue;
    buffer_pool().bind_device(&device);  // the overlay's quads are placed on the head
    if (driver_) {
      driver_->set_screen_aspect(head.aspect);
      device.set_transform(D3DTS_PROJECTION, scene_projection(head.aspect));
      driver_->render(device);
    }
    graphics().draw_overlay(overlay_layout(), overlay, fps_value());
  }
  device.set_viewport(whole);
  buffer_pool().bind_device(&device);
}

// The music starts once the scene is loaded, only when "Music" is on; without
// an audio device the saver runs silent.
Status ForestSaver::start_sound() {
  if (!settings().music) return S_OK;
  const int volume = std::min(settings().music_volume & 0xFF, 100);
  if (sound_.init(log())) {
    sound_.set_volume(volume);
    const std::span<const std::uint8_t> music = find_resource("SOUND", kMusicResourceId);
    if (!music.empty()) sound_.play_loop(music, log());
  }
  log().line("SoundSys Init Comlete.");
  return S_OK;
}

// First step of the shut-down: the music stops and the audio device closes.
Status ForestSaver::stop_sound() {
  if (!settings().music) return S_OK;
  sound_.shut_down_sound();
  return S_OK;
}

Status ForestSaver::release_scene() {
  if (!driver_) return S_OK;
  driver_->release();
  driver_.reset();
  frame_timer_.query(TimerQuery::Reset);
  return S_OK;
}

}  // namespace mossvale
