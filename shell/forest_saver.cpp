#include "shell/forest_saver.h"

#include <ctime>

#include "device/math/random.h"
#include "shell/frame_timer.h"

namespace mossvale {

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
  seed_random(static_cast<std::uint32_t>(std::time(nullptr)));
  frame_timer_query(TimerQuery::Start);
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

Status ForestSaver::step_frame(Device*, float) {
  frame_timer_query(TimerQuery::ElapsedTime);
  return S_OK;
}

Status ForestSaver::render_frame(Device*) { return S_OK; }

Status ForestSaver::release_scene() {
  frame_timer_query(TimerQuery::Reset);
  return S_OK;
}

}  // namespace mossvale
