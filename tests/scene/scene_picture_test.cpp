// The scene drawn with OpenGL off-screen: a frame drawn from the kept
// picture of the still forest looks like the frame drawn in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "device/image_compare.h"
#include "device/offscreen.h"
#include "device/png_writer.h"
#include "resources/resources.h"
#include "shell/scene_driver.h"

namespace mossvale {
namespace {

Image draw(Device& device, SceneDriver& driver, std::uint32_t clear_colour = 0xFF000000u) {
  device.set_transform(D3DTS_VIEW, driver.camera().view_matrix());
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear_colour, 1.0f, 0);
  device.begin_scene();
  driver.render(device);
  device.end_scene();
  Image picture;
  device.read_back_buffer(picture, false);
  return picture;
}

class ScenePicture : public ::testing::Test {
 protected:
  // The scene on the fixed background with no web at start (rays on, as by
  // default) on a 400 x 300 off-screen target, loaded with the saver's
  // device states.
  void load(bool rays = true) {
    ensure_resources_linked();
    target_ = OffscreenTarget::create(400, 300);
    ASSERT_NE(target_, nullptr);
    SceneSettings settings;
    settings.random_background = false;
    settings.netting = 0;
    settings.enable_rays = rays;
    set_saver_device_states(target_->device());
    ASSERT_EQ(driver.load(target_->device(), settings), S_OK);
  }
  // The rays' brightness peaks near a scene time of 7.07 s.
  void step_to_bright_rays() {
    for (int i = 0; i < 425; ++i) driver.advance(1.0 / 60.0, false);
    ASSERT_GT(driver.scene()->light_rays().brightness, 0.9f);
  }
  void TearDown() override {
    if (target_) driver.release();
  }

  std::unique_ptr<OffscreenTarget> target_;
  SceneDriver driver;  // released before the target goes
};

// Without the rays (which come at reduced resolution over a kept frame) the
// frame from the kept picture is the full frame.
TEST_F(ScenePicture, AFrameFromTheKeptStillLayerMatchesTheFullFrame) {
  ASSERT_NO_FATAL_FAILURE(load(false));
  Device& device = target_->device();
  for (int i = 0; i < 30; ++i) driver.advance(1.0 / 60.0, false);

  const Image full = draw(device, driver);  // camera not yet still: drawn in full
  EXPECT_FALSE(driver.scene()->forest_layers().has_picture());
  draw(device, driver);                     // still: drawn in full and kept
  EXPECT_TRUE(driver.scene()->forest_layers().has_picture());
  // OpenGL copies the frame's colour and depth whole.
  EXPECT_TRUE(driver.scene()->forest_layers().has_device_copy());
  const Image kept = draw(device, driver);  // from the kept picture

  ASSERT_EQ(full.rgba.size(), kept.rgba.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < full.rgba.size(); ++i)
    if (std::abs(int(full.rgba[i]) - int(kept.rgba[i])) > 2) ++differing;
  if (const char* dir = std::getenv("SCREENSHOT_DIR")) {
    write_png(std::string(dir) + "/scene_full.png", full);
    write_png(std::string(dir) + "/scene_kept.png", kept);
  }
  EXPECT_LT(differing, full.rgba.size() / 1000) << differing << " channel values differ";
  const PictureDifference d = picture_difference(full, kept);
  ASSERT_TRUE(d.same_size);
  EXPECT_LT(d.worst_mean(), 0.05);

  // After a device reset the kept copy no longer fits: the frame is drawn in
  // full (and kept anew), never from a stale copy.
  const KeptFramePtr copy = device.keep_frame();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(device.lay_back_frame(*copy, nullptr), S_OK);
  ASSERT_EQ(device.reset(target_->parameters()), S_OK);
  EXPECT_EQ(device.lay_back_frame(*copy, nullptr), E_FAIL);
  set_saver_device_states(device);
  ASSERT_EQ(set_scene_projection_and_light(device), S_OK);
  const Image after_reset = draw(device, driver);
  EXPECT_LT(picture_difference(full, after_reset).worst_mean(), 0.05);
  EXPECT_TRUE(driver.scene()->forest_layers().has_device_copy());
  EXPECT_LT(picture_difference(full, draw(device, driver)).worst_mean(), 0.05);

  // A moving camera draws in full again.
  driver.camera().set_view(Vec3(0, -130, -10), Vec3(0, 0, -10), Vec3(0, 0, 1));
  draw(device, driver);
}

// Over a kept frame the rays come from their reduced layer: the picture stays
// within two levels per channel on average of the rays drawn in full (the
// budget for a soft layer), with the rays at their brightest.
TEST_F(ScenePicture, TheRaysReducedLayerKeepsThePicture) {
  ASSERT_NO_FATAL_FAILURE(load());
  Device& device = target_->device();
  ASSERT_NO_FATAL_FAILURE(step_to_bright_rays());
  draw(device, driver);
  const Image full = draw(device, driver);  // drawn in full, then kept
  ASSERT_TRUE(driver.scene()->forest_layers().has_device_copy());
  EXPECT_TRUE(driver.scene()->ray_layer().ready());
  const Image layered = draw(device, driver);
  const Image without_rays = [&] {
    driver.scene()->set_rays_enabled(false);
    return draw(device, driver);
  }();
  if (const char* dir = std::getenv("SCREENSHOT_DIR")) write_png(std::string(dir) + "/rays_layered.png", layered);
  const PictureDifference d = picture_difference(full, layered);
  ASSERT_TRUE(d.same_size);
  EXPECT_LT(d.worst_mean(), 2.0);
  // The rays are there at all: far more than that from the frame without them.
  EXPECT_GT(picture_difference(without_rays, layered).worst_mean(), 4.0);
}

// No leaf is drawn black, whichever side it shows: the moving parts of the
// forest (the sprigs and the single leaves, which turn in the wind) drawn
// alone, as the frame draws them, over magenta: not one of their pixels is
// (near) pure black.
TEST_F(ScenePicture, NoLeafIsDrawnBlack) {
  ASSERT_NO_FATAL_FAILURE(load(false));
  Device& device = target_->device();
  for (int i = 0; i < 120; ++i) driver.advance(1.0 / 60.0, false);
  draw(device, driver);  // places the moving parts and sets the frame's states
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF00FFu, 1.0f, 0);
  device.begin_scene();
  device.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  device.set_render_state(D3DRS_LIGHTING, 1);
  device.set_render_state(D3DRS_SPECULARENABLE, 0);
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  device.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device.set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device.set_render_state(D3DRS_ALPHATESTENABLE, 1);
  device.set_render_state(D3DRS_ALPHAREF, kForestAlphaReference);
  device.set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  driver.scene()->forest_layers().draw_live(device);
  device.end_scene();
  Image leaves;
  device.read_back_buffer(leaves, false);
  if (const char* dir = std::getenv("SCREENSHOT_DIR")) write_png(std::string(dir) + "/leaves_alone.png", leaves);
  int drawn = 0, black = 0;
  for (std::size_t i = 0; i + 3 < leaves.rgba.size(); i += 4) {
    const std::uint8_t* p = &leaves.rgba[i];
    if (p[0] == 255 && p[1] == 0 && p[2] == 255) continue;  // magenta: no leaf here
    ++drawn;
    black += std::max({p[0], p[1], p[2]}) <= 3 ? 1 : 0;
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(black, 0) << "of " << drawn << " leaf pixels";
}

TEST_F(ScenePicture, LeavingOutTheRaysDarkCellsKeepsThePicture) {
  ASSERT_NO_FATAL_FAILURE(load());
  Device& device = target_->device();
  ASSERT_NO_FATAL_FAILURE(step_to_bright_rays());
  LightRays& rays = driver.scene()->light_rays();

  const std::size_t trimmed = rays.lit_cells().size();
  const Image with_cells = draw(device, driver);
  rays.set_picture(Image{});  // the whole rectangles, dark parts included
  ASSERT_EQ(rays.lit_cells().size(), 6u);
  const Image whole = draw(device, driver);
  if (const char* dir = std::getenv("SCREENSHOT_DIR")) {
    write_png(std::string(dir) + "/rays_cells.png", with_cells);
    write_png(std::string(dir) + "/rays_whole.png", whole);
  }
  const PictureDifference d = picture_difference(with_cells, whole);
  ASSERT_TRUE(d.same_size);
  EXPECT_LT(d.worst_mean(), 0.1) << trimmed << " vertices";
  EXPECT_LE(d.largest, 2);
}

}  // namespace
}  // namespace mossvale
