// The scene drawn with OpenGL off-screen: a frame drawn from the kept
// picture of the still forest looks like the frame drawn in full.
#include <gtest/gtest.h>

#include <cstdlib>

#include "device/offscreen.h"
#include "device/png_writer.h"
#include "resources/resources.h"
#include "shell/scene_driver.h"

namespace mossvale {
namespace {

Image draw(Device& device, SceneDriver& driver) {
  device.set_transform(D3DTS_VIEW, driver.camera().view_matrix());
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device.begin_scene();
  driver.render(device);
  device.end_scene();
  Image picture;
  device.read_back_buffer(picture, false);
  return picture;
}

TEST(ScenePicture, AFrameFromTheKeptStillLayerMatchesTheFullFrame) {
  ensure_resources_linked();
  auto target = OffscreenTarget::create(400, 300);
  ASSERT_NE(target, nullptr);
  Device& device = target->device();
  SceneDriver driver;
  SceneSettings settings;
  settings.random_background = false;
  settings.netting = 0;
  set_saver_device_states(device);
  ASSERT_EQ(driver.load(device, settings), S_OK);
  for (int i = 0; i < 30; ++i) driver.advance(1.0 / 60.0, false);

  const Image full = draw(device, driver);  // camera not yet still: drawn in full
  EXPECT_FALSE(driver.scene()->forest_layers().has_picture());
  draw(device, driver);                     // still: drawn in full and kept
  EXPECT_TRUE(driver.scene()->forest_layers().has_picture());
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

  // A moving camera draws in full again.
  driver.camera().set_view(Vec3(0, -130, -10), Vec3(0, 0, -10), Vec3(0, 0, 1));
  draw(device, driver);
  driver.release();
}

}  // namespace
}  // namespace mossvale
