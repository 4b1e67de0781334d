// The scene on screens of every shape, drawn with OpenGL off-screen: round
// things stay round, and from the tallest shape to the widest every pixel
// is scenery, the rocking camera at its extremes included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/offscreen.h"
#include "device/png_writer.h"
#include "resources/resources.h"
#include "shell/scene_driver.h"

namespace mossvale {
namespace {

constexpr std::uint32_t kClearColour = 0xFFFF00FFu;  // magenta: never in the scene's pictures

// The width / height in pixels of what is not black in the picture.
struct Extent {
  int width = 0, height = 0;
};
Extent lit_extent(const Image& picture) {
  int left = int(picture.width), right = -1, top = int(picture.height), bottom = -1;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x)
      if (picture.rgba[(std::size_t{y} * picture.width + x) * 4] > 128) {
        left = std::min(left, int(x));
        right = std::max(right, int(x));
        top = std::min(top, int(y));
        bottom = std::max(bottom, int(y));
      }
  return right < 0 ? Extent{} : Extent{right - left + 1, bottom - top + 1};
}

// A white disc of radius 12 facing the camera at the web's place, drawn
// through the scene's projection and camera on a screen of the given size.
Extent disc_on_screen(int width, int height) {
  auto target = OffscreenTarget::create(width, height);
  EXPECT_NE(target, nullptr);
  if (!target) return {};
  Device& d = target->device();
  EXPECT_EQ(set_scene_projection_and_light(d), S_OK);
  const CameraPose pose = scene_camera(0.0f, false);
  Camera camera;
  camera.set_view(pose.eye, pose.look_at, pose.up);
  d.set_transform(D3DTS_VIEW, camera.view_matrix());
  d.set_render_state(D3DRS_LIGHTING, 0);
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  struct Vertex {
    Vec3 p;
    std::uint32_t colour;
  };
  std::vector<Vertex> fan{{Vec3(-9.0f, 0.0f, -8.0f), 0xFFFFFFFFu}};
  for (int k = 0; k <= 64; ++k) {
    const float a = 6.2831853f * float(k) / 64.0f;
    fan.push_back({Vec3(-9.0f + 12.0f * std::cos(a), 0.0f, -8.0f + 12.0f * std::sin(a)), 0xFFFFFFFFu});
  }
  d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d.begin_scene();
  d.set_vertex_shader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d.draw_primitive_up(D3DPT_TRIANGLEFAN, 64, fan.data(), sizeof(Vertex));
  d.end_scene();
  Image picture;
  d.read_back_buffer(picture, false);
  return lit_extent(picture);
}

TEST(ScreenShape, ARoundThingIsAsRoundAt21By9AsAt4By3AndAsLargeAtTheSameHeight) {
  const Extent four_three = disc_on_screen(800, 600);
  const Extent wide = disc_on_screen(1400, 600);    // 21:9
  const Extent tall = disc_on_screen(800, 1422);    // 9:16
  ASSERT_GT(four_three.height, 20);
  ASSERT_GT(wide.height, 20);
  ASSERT_GT(tall.height, 20);
  const double ratio_43 = double(four_three.width) / four_three.height;
  const double ratio_wide = double(wide.width) / wide.height;
  const double ratio_tall = double(tall.width) / tall.height;
  EXPECT_NEAR(ratio_43, 1.0, 0.05);
  EXPECT_NEAR(ratio_wide / ratio_43, 1.0, 0.03);
  EXPECT_NEAR(ratio_tall / ratio_43, 1.0, 0.03);
  // A wider screen of the same height shows it the same size (it sees more
  // sideways); a taller one of the same width too (it sees more above and
  // below).
  EXPECT_NEAR(double(wide.height) / four_three.height, 1.0, 0.03);
  EXPECT_NEAR(double(tall.width) / four_three.width, 1.0, 0.03);
}

// The camera times at which the rocking camera leans farthest each way.
std::vector<float> rocking_extremes() {
  float t_y_max = 0, t_y_min = 0, t_x_max = 0, t_x_min = 0;
  RockingAngles hi{-1, -1}, lo{1, 1};
  for (float t = 0.0f; t < 120.0f; t += 0.01f) {
    const RockingAngles a = rocking_angles(t);
    if (a.about_y > hi.about_y) hi.about_y = a.about_y, t_y_max = t;
    if (a.about_y < lo.about_y) lo.about_y = a.about_y, t_y_min = t;
    if (a.about_x > hi.about_x) hi.about_x = a.about_x, t_x_max = t;
    if (a.about_x < lo.about_x) lo.about_x = a.about_x, t_x_min = t;
  }
  return {t_y_max, t_y_min, t_x_max, t_x_min};
}

// Every pixel of the widest and the tallest screens is covered by scenery:
// none keeps the clear colour, at several scene times (the creatures, the
// leaves and the rays move) with the fixed camera and the rocking one at its
// extremes. Small pictures of the right shapes keep the test quick.
TEST(ScreenShape, TheWidestAndTheTallestScreensShowSceneryToEveryEdge) {
  ensure_resources_linked();
  const std::vector<float> extremes = rocking_extremes();
  struct Shape {
    const char* name;
    int width, height;
  };
  for (const Shape& shape : {Shape{"32x9", 320, 90}, Shape{"9x16", 90, 160}}) {
    auto target = OffscreenTarget::create(shape.width, shape.height);
    ASSERT_NE(target, nullptr);
    Device& d = target->device();
    SceneDriver driver;
    SceneSettings settings;
    settings.random_background = false;
    settings.background = 3;
    settings.netting = 0;
    set_saver_device_states(d);
    ASSERT_EQ(driver.load(d, settings), S_OK);
    double stepped = 0;
    for (double when : {0.5, 8.0, 24.0}) {
      for (; stepped < when; stepped += 0.08) driver.advance(0.08, false);
      std::vector<CameraPose> poses{scene_camera(0.0f, false)};
      for (float t : extremes) poses.push_back(scene_camera(t, true));
      for (std::size_t k = 0; k < poses.size(); ++k) {
        driver.camera().set_view(poses[k].eye, poses[k].look_at, poses[k].up);
        d.set_transform(D3DTS_VIEW, driver.camera().view_matrix());
        d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        d.begin_scene();
        driver.render(d);
        d.end_scene();
        Image picture;
        ASSERT_EQ(d.read_back_buffer(picture, false), S_OK);
        std::size_t bare = 0;
        for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
          if (picture.rgba[i] == 255 && picture.rgba[i + 1] == 0 && picture.rgba[i + 2] == 255) ++bare;
        EXPECT_EQ(bare, 0u) << shape.name << " at " << when << " s, camera " << k;
        if (const char* dir = std::getenv("SCREENSHOT_DIR"))
          write_png(std::string(dir) + "/shape_" + shape.name + "_" + std::to_string(int(when)) + "_" +
                        std::to_string(k) + ".png",
                    picture);
      }
    }
    driver.release();
  }
}

}  // namespace
}  // namespace mossvale
