#include "shell/forest_saver.h"

#include <ctime>

#include "device/d3d_types.h"
#include "device/device.h"
#include "device/math/random.h"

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

// Device states after creation and after every reset; nothing else is
// restored after a reset.
Status ForestSaver::init_device_objects(Device* device) {
  if (device == nullptr) return E_FAIL;
  device->set_render_state(D3DRS_CLIPPLANEENABLE, 0);
  device->set_render_state(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  device->set_render_state(D3DRS_SOFTWAREVERTEXPROCESSING, 1);
  device->set_render_state(D3DRS_COLORVERTEX, 0);
  device->set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->set_texture_stage_state(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->set_texture_stage_state(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->set_render_state(D3DRS_NORMALIZENORMALS, 1);
  device->set_render_state(D3DRS_DITHERENABLE, 1);
  device->set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  device->set_render_state(D3DRS_LIGHTING, 0);
  return S_OK;
}

Status ForestSaver::step_frame(Device*, float) {
  last_frame_seconds_ = frame_timer_.query(TimerQuery::ElapsedTime);
  return S_OK;
}

Status ForestSaver::render_frame(Device* device) {
  if (device == nullptr) return E_FAIL;
  device->set_transform(D3DTS_VIEW, camera_.view_matrix());
  device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  if (failed(device->begin_scene())) return S_OK;
  const Settings& s = settings();
  graphics().draw_overlay(overlay_layout(), OverlaySettings{s.show_time, s.clock_24h, s.show_fps}, fps_value());
  device->end_scene();
  device->present();
  return S_OK;
}

Status ForestSaver::release_scene() {
  frame_timer_.query(TimerQuery::Reset);
  return S_OK;
}

}  // namespace mossvale
