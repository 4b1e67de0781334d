/*
 * Holds the scene side of the saver. Free functions map stored setting numbers to package entry
 * names and set the fixed device states, projection and light. SceneDriver owns the Scene: load
 * configures and creates it on a device, advance is called each frame to smooth the frame time and
 * move the clock, scene and camera, render draws, and release destroys the scene. After release,
 * load returns E_FAIL and advance and render leave the scene alone.
 */
#include "shell/scene_driver.h"

#include <cmath>

#include "device/d3d_types.h"
#include "device/device.h"
#include "device/math/random.h"

namespace mossvale {

// Setting 3 gives "background_03.jpg"; anything outside 1 to 5 gives nullptr.
const char* background_entry_name(int background) {
  static constexpr const char* kNames[] = {"background_01.jpg", "background_02.jpg", "background_03.jpg",
                                           "background_04.jpg", "background_05.jpg"};
  return background >= 1 && background <= 5 ? kNames[background - 1] : nullptr;
}

// Any netting value other than 1 or 2 gives nullptr, and load then skips the web state.
const char* web_state_entry_name(int netting) {
  return netting == 1 ? "cobweb_quarter.dat" : netting == 2 ? "cobweb_half.dat" : nullptr;
}

// The clock's seconds wrap into the range 0 to kCameraPeriod, so the camera path repeats with that
// period.
float DriverClock::camera_time() const { return static_cast<float>(std::fmod(seconds_, kCameraPeriod)); }

// The texture is modulated by the diffuse colour and filtered linearly with wrapping, and depth
// testing is on.
void set_saver_device_states(Device& d) {
  d.set_render_state(D3DRS_CLIPPLANEENABLE, 0);
  d.set_render_state(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  d.set_render_state(D3DRS_SOFTWAREVERTEXPROCESSING, 1);
  d.set_render_state(D3DRS_COLORVERTEX, 0);
  d.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d.set_texture_stage_state(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d.set_texture_stage_state(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  d.set_render_state(D3DRS_NORMALIZENORMALS, 1);
  d.set_render_state(D3DRS_DITHERENABLE, 1);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_LIGHTING, 0);
}

float viewport_aspect(Device& device) {
  Viewport viewport;
  // When the viewport cannot be read, the fixed scene aspect is used instead.
  if (failed(device.get_viewport(viewport))) return kSceneAspect;
  return picture_aspect(viewport.width, viewport.height);
}

Status set_scene_projection_and_light(Device& device, float aspect) {
  // An aspect of zero or less means the current viewport's aspect is used. The projection is set
  // even when the light then fails, and either light call failing gives E_FAIL.
  device.set_transform(D3DTS_PROJECTION, scene_projection(aspect > 0.0f ? aspect : viewport_aspect(device)));
  if (failed(device.set_light(0, scene_light())) || failed(device.light_enable(0, true))) return E_FAIL;
  return S_OK;
}

SceneDriver::SceneDriver(AssetSource assets, LogSink* log)
    : log_(log != nullptr ? log : &no_log_), scene_(std::make_unique<Scene>(std::move(assets), log_)) {
  const CameraPose pose = scene_camera(0.0f, false);
  camera_.set_view(pose.eye, pose.look_at, pose.up);
  scene_->set_view_volume(ViewVolume(widest_view_projection()));
}

SceneDriver::~SceneDriver() = default;

Status SceneDriver::load(Device& device, const SceneSettings& settings, int* chosen_background) {
  if (!scene_) return E_FAIL;
  scene_->set_rays_enabled(settings.enable_rays);
  // A random background is drawn anew on every start and never stored.
  const int background = settings.random_background ? random_int(1, 5) : settings.background;
  // The drawn background is handed back so the caller can see which one was used.
  if (chosen_background != nullptr) *chosen_background = background;
  scene_->set_background_name(background_entry_name(background));

  const Status created = scene_->create_device_resources(device);
  if (failed(created)) {
    log_->line("ERROR: Forest data Init FAILED !!!");
    return created;
  }
  if (const char* web_state = web_state_entry_name(settings.netting)) {
    // On failure the web is dropped: meshes and resources are released, the web is cleared, and
    // resources are recreated so the forest runs without it. The recreation's status is not
    // checked.
    if (scene_->load_state_from_package(web_state) == 1) {
      scene_->place_spider();
    } else {
      log_->line("ERROR: Web data load FAILED !!!");
      scene_->release_meshes();
      scene_->release_device_resources();
      scene_->clear_web();
      scene_->create_device_resources(device);
    }
  }
  if (failed(set_scene_projection_and_light(device, screen_aspect_))) return E_FAIL;
  log_->line("Forest data Init complete.");
  return S_OK;
}

float SceneDriver::advance(double raw_seconds, bool rocking) {
  // The raw time is clamped, then smoothed against history_. The smoothed seconds drive the clock,
  // the scene and the camera, and are also returned.
  const float s = smooth_step(history_, clamp_frame_time(raw_seconds));
  clock_.advance(s);
  if (scene_) scene_->update(s);
  const CameraPose pose = scene_camera(clock_.camera_time(), rocking);
  camera_.set_view(pose.eye, pose.look_at, pose.up);
  return s;
}

void SceneDriver::render(Device& device) {
  if (!scene_) return;
  // Threads keep a readable width in small pictures (the preview, a small
  // window): tell the scene how large one pixel is at the web.
  Viewport viewport;
  // The world height of one pixel at the web is 2·d·tan(fov/2)/height. With d = 10, fov = 90° and
  // height 600, that is 20/600 ≈ 0.033.
  if (succeeded(device.get_viewport(viewport)) && viewport.height > 0) {
    const float distance = vec_distance(camera_.eye, scene_->web_centre_in_world());
    const float fov = scene_field_of_view(screen_aspect_ > 0.0f ? screen_aspect_ : viewport_aspect(device));
    scene_->set_thread_pixel_size(2.0f * distance * std::tan(fov / 2.0f) /
                                  static_cast<float>(viewport.height));
  }
  scene_->render(device);
}

// Meshes are released before device resources, then the scene itself is destroyed.
void SceneDriver::release() {
  if (!scene_) return;
  scene_->release_meshes();
  scene_->release_device_resources();
  scene_.reset();
}

}  // namespace mossvale
