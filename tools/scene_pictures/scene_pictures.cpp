/*
 * Makes the still pictures by running the saver's scene off-screen. A fixed seed and 1/60 s steps
 * grow the web until both spider phases have ended, then for a settle time. One frame is drawn at
 * a 4:3 size big enough for every request and read back as RGBA. Each request is then a centred
 * crop of that frame at its own proportions, resized to its size. On every failure path the driver
 * is released before returning an error.
 */
#include "tools/scene_pictures/scene_pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "device/d3d_types.h"
#include "device/math/random.h"
#include "device/offscreen.h"
#include "shell/scene_driver.h"

namespace mossvale::scene_pictures {
namespace {

// One frame of the saver's picture (no overlay): view, clear, scene.
void draw_frame(Device& device, SceneDriver& driver) {
  device.set_transform(D3DTS_VIEW, driver.camera().view_matrix());
  // Clears colour to opaque black and depth to 1 before the scene.
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  if (failed(device.begin_scene())) return;
  driver.render(device);
  device.end_scene();
}

bool woven(const Scene& scene) {
  const Spider& s = scene.spider();
  // Both phase ends must be nonnegative; the spider has finished the radii and the spiral only
  // then.
  return s.radius_phase_end >= 0.0f && s.spiral_phase_end >= 0.0f;
}

gen::Image to_gen_image(const Image& picture) {
  gen::Image out(static_cast<int>(picture.width), static_cast<int>(picture.height));
  // Reads four bytes per pixel and keeps only red, green and blue.
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const std::uint8_t* p = &picture.rgba[i * 4];
    out.pixels[i] = gen::rgb8(p[0], p[1], p[2]);
  }
  return out;
}

}  // namespace

gen::Image centre_crop(const gen::Image& frame, int width, int height) {
  // A frame or request with no area gives a blank picture of the request's size, with negative
  // sizes taken as 0.
  if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0)
    return gen::Image(std::max(width, 0), std::max(height, 0));
  // The largest window of the wanted proportions inside the frame.
  int crop_w = frame.width;
  // Full width first; if that window is too tall, full height instead. For a 768 x 576 frame, 155
  // x 115 gives 768 x 570 at y0 3, while 190 x 144 gives a height of 582, too tall, so 760 x 576
  // at x0 4.
  int crop_h = static_cast<int>(std::lround(static_cast<double>(frame.width) * height / width));
  if (crop_h > frame.height) {
    crop_h = frame.height;
    crop_w = static_cast<int>(std::lround(static_cast<double>(frame.height) * width / height));
  }
  crop_w = std::clamp(crop_w, 1, frame.width);
  crop_h = std::clamp(crop_h, 1, frame.height);
  const int x0 = (frame.width - crop_w) / 2, y0 = (frame.height - crop_h) / 2;
  gen::Image window(crop_w, crop_h);
  for (int y = 0; y < crop_h; ++y)
    for (int x = 0; x < crop_w; ++x) window.at(x, y) = frame.at(x0 + x, y0 + y);
  return gen::resize(window, width, height);
}

PictureResult make_scene_pictures(const AssetSource& assets, int background,
                                  const std::vector<PictureRequest>& requests) {
  PictureResult result;
  int largest = 0;
  for (const PictureRequest& r : requests) {
    if (r.width <= 0 || r.height <= 0) {
      result.error = "a picture of no size: " + r.name;
      return result;
    }
    // A height counts as its 4:3 width so that the frame covers tall requests too: 155 x 115 and
    // 190 x 144 give 155, 153 and 190, 192, so largest is 192.
    largest = std::max({largest, r.width, r.height * 4 / 3});
  }
  if (largest == 0) {
    result.error = "no pictures asked for";
    return result;
  }
  // The saver's own 4:3 picture, which every request is a slight crop of.
  const int width = largest * kOversample;
  // With kOversample 4 and largest 192, the frame is 768 x 576.
  const int height = width * 3 / 4;
  std::string error;
  auto target = OffscreenTarget::create(width, height, &error);
  if (!target) {
    result.error = "no off-screen OpenGL context: " + error;
    return result;
  }
  Device& device = target->device();
  // The seed is set before the driver is built and loaded, so every random draw from then on
  // repeats run after run.
  seed_random(kSeed);
  SceneDriver driver(assets);
  set_saver_device_states(device);
  SceneSettings settings;
  settings.background = background;
  settings.random_background = false;
  settings.rocking_camera = false;
  settings.enable_rays = true;
  settings.netting = 2;
  if (failed(driver.load(device, settings))) {
    result.error = "the scene could not be loaded from the media";
    driver.release();
    return result;
  }
  // The web grows on until the spider has laid the whole spiral.
  constexpr double kStep = 1.0 / 60.0;
  while (!woven(*driver.scene()) && driver.scene_time() < kWeaveLimitSeconds) driver.advance(kStep, false);
  if (!woven(*driver.scene())) {
    result.error = "the spider did not finish its web";
    driver.release();
    return result;
  }
  result.woven_at = driver.scene_time();
  // The settle time is counted from the scene time at which weaving ended, not from the start.
  const float until = result.woven_at + kSettleSeconds;
  while (driver.scene_time() < until) driver.advance(kStep, false);
  result.drawn_at = driver.scene_time();

  draw_frame(device, driver);
  Image frame;
  const bool read = target->read_pixels(frame);
  // The driver is released after the read-back whether or not it worked.
  driver.release();
  if (!read) {
    result.error = "the picture could not be read back";
    return result;
  }
  const gen::Image full = to_gen_image(frame);
  for (const PictureRequest& r : requests) result.pictures.push_back(centre_crop(full, r.width, r.height));
  result.ok = true;
  return result;
}

}  // namespace mossvale::scene_pictures
