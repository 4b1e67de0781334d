// The forest saver's scene driver: frame-time smoothing, scene time, the
// fixed and the rocking camera, loading the scene, and the projection and
// light after a device reset.
#include <gtest/gtest.h>

#include <cmath>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/null_device.h"
#include "fakes.h"
#include "resources/resources.h"
#include "shell/forest_saver.h"

namespace mossvale {
namespace {

TEST(FrameSmoothing, FirstFrameSteadyRunAndALongPause) {
  StepHistory h;
  EXPECT_FLOAT_EQ(smooth_step(h, clamp_frame_time(0.08)), 0.04f);  // first frame: half of it
  StepHistory steady;
  float s = 0.0f;
  for (int i = 0; i < 40; ++i) s = smooth_step(steady, clamp_frame_time(0.02));
  EXPECT_NEAR(s, 0.02f, 1e-6f);
  // A pause of three seconds advances the scene by ((0.02 + 0.02) / 2 + 0.08) / 2.
  EXPECT_NEAR(smooth_step(steady, clamp_frame_time(3.0)), 0.05f, 1e-6f);
}

TEST(FrameSmoothing, RawTimesAreClampedToZeroAndAFrameLimit) {
  struct Case {
    double raw;
    float clamped;
  };
  for (const Case c : {Case{-1.0, 0.0f}, Case{std::nan(""), 0.0f}, Case{0.0, 0.0f}, Case{0.05, 0.05f},
                       Case{0.08, 0.08f}, Case{100.0, 0.08f}})
    EXPECT_FLOAT_EQ(clamp_frame_time(c.raw), c.clamped) << c.raw;
  StepHistory h{0.08f, 0.08f};
  for (int i = 0; i < 10; ++i) EXPECT_LE(smooth_step(h, clamp_frame_time(1e9)), 0.08f);
}

TEST(SceneCamera, TheFixedEyeStaysAndLooksDownTheTiltedDirection) {
  for (const float t : {0.0f, 12.5f, 999.0f}) {
    const CameraPose pose = scene_camera(t, false);
    EXPECT_EQ(pose.eye.x, -10.0f);
    EXPECT_EQ(pose.eye.y, -138.308f);
    EXPECT_EQ(pose.eye.z, -14.0f);
    const Vec3 d = transform_point(Vec3(0, -100, 0), matrix_rotation_x(0.0142799672f));
    EXPECT_FLOAT_EQ(pose.look_at.y, pose.eye.y + d.y);
    EXPECT_FLOAT_EQ(pose.look_at.z, pose.eye.z + d.z);
    EXPECT_EQ(pose.up.z, 1.0f);
  }
}

TEST(SceneCamera, RockingAnglesAtTimeZero) {
  const RockingAngles a = rocking_angles(0.0f);
  const double amplitude = std::pow((std::sin(7.0) + 0.7) / 1.7, 2.0) * 0.9 + 0.1;
  EXPECT_NEAR(amplitude, 0.6735, 1e-4);
  EXPECT_NEAR(a.about_y, -0.003775f, 2e-6f);
  EXPECT_EQ(a.about_x, 0.0f);
  // Only the turn about y moves the eye at T = 0: around (0, 0, 200), so its height stays.
  const CameraPose rocking = scene_camera(0.0f, true);
  const CameraPose fixed = scene_camera(0.0f, false);
  EXPECT_NEAR(rocking.eye.y, fixed.eye.y, 1e-4f);
  EXPECT_GT(std::fabs(rocking.eye.x - fixed.eye.x), 0.1f);
  EXPECT_NEAR(rocking.look_at.y - rocking.eye.y, fixed.look_at.y - fixed.eye.y, 1e-4f);
}

// The rocking camera's sway angles straight from their formula, in double.
RockingAngles reference_angles(double t) {
  const double base = (std::sin(t / 7.0 + 7.0) + 0.7) / 1.7;
  const double a = base * base * 0.9 + 0.1;
  return {static_cast<float>(std::sin(t / 0.5 + 4.0) * a / 135.0), static_cast<float>(std::sin(t / 0.3) * a / 155.0)};
}

TEST(DriverClock, TheCameraRocksAfterAWeekAsItDoesAfterAMinute) {
  // 60 frames a second; the sway over the next second is compared with the
  // formula after a minute and after a week of steps.
  constexpr float kStep = 1.0f / 60.0f;
  DriverClock clock;
  std::int64_t frames = 0;
  for (const std::int64_t until : {std::int64_t{60} * 60, std::int64_t{7} * 24 * 3600 * 60}) {
    for (; frames < until; ++frames) clock.advance(kStep);
    for (int i = 0; i < 60; ++i, ++frames) {
      const double t = static_cast<double>(frames) * static_cast<double>(kStep);
      const RockingAngles got = rocking_angles(clock.camera_time());
      const RockingAngles expected = reference_angles(t);
      ASSERT_NEAR(got.about_y, expected.about_y, 2e-6f) << "after " << t << " s";
      ASSERT_NEAR(got.about_x, expected.about_x, 2e-6f) << "after " << t << " s";
      clock.advance(kStep);
    }
  }
}

TEST(SceneCamera, ProjectionAndLight) {
  const Matrix4 p = scene_projection();
  EXPECT_EQ(p, matrix_perspective_fov_rh(0.7853982f, 1.3333334f, 20.0f, 600.0f));
  EXPECT_EQ(scene_projection(picture_aspect(800, 600)), p);
  EXPECT_EQ(scene_projection(picture_aspect(1024, 768)), p);
  const Light l = scene_light();
  EXPECT_EQ(l.type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(l.direction.y, 1.0f);
  EXPECT_FLOAT_EQ(l.ambient.r, 0.35f);
  EXPECT_FLOAT_EQ(l.specular.g, 0.99f);
  EXPECT_FLOAT_EQ(l.diffuse.a, 0.0f);
  EXPECT_FLOAT_EQ(l.range, 1000.0f);
}

// The projection never stretches: element (0, 0) over (1, 1) is the screen's
// height over its width. A screen at least as wide as 4:3 keeps the vertical
// view (element (1, 1)), a taller one keeps the 4:3 screen's horizontal view
// (element (0, 0)); past 32:9 and 9:16 the widest and the tallest views are
// kept instead, so no screen ever sees past the scenery.
TEST(SceneCamera, TheProjectionFollowsTheScreensShape) {
  const Matrix4 four_three = scene_projection();
  const float x43 = four_three(0, 0), y43 = four_three(1, 1);
  struct Case {
    std::uint32_t width, height;
    float x, y;  // expected (0, 0) and (1, 1)
  };
  const Case cases[] = {
      {1920, 1080, y43 * 1080 / 1920, y43},             // 16:9: more sideways
      {3440, 1440, y43 * 1440 / 3440, y43},             // 21:9
      {5120, 1440, y43 * 1440 / 5120, y43},             // 32:9, the widest
      {1280, 1024, x43, x43 * 1280 / 1024},             // 5:4: more above and below
      {1080, 1920, x43, x43 * 1080 / 1920},             // 9:16, the tallest
      {8000, 1000, y43 * 9 / 32, y43 * 9 / 32 * 8},     // wider than 32:9: as wide as 32:9
      {400, 1000, x43 * 9 / 16 / 0.4f, x43 * 9 / 16},  // taller than 9:16: as high as 9:16
  };
  for (const Case& c : cases) {
    const Matrix4 p = scene_projection(picture_aspect(c.width, c.height));
    EXPECT_NEAR(p(0, 0), c.x, 1e-4f) << c.width << " x " << c.height;
    EXPECT_NEAR(p(1, 1), c.y, 1e-4f) << c.width << " x " << c.height;
    EXPECT_NEAR(p(0, 0) / p(1, 1), float(c.height) / float(c.width), 1e-5f);
    EXPECT_EQ(p(2, 2), four_three(2, 2));
    EXPECT_EQ(p(3, 2), four_three(3, 2));
  }
  // Sizes that name no shape fall back on 4:3.
  EXPECT_EQ(scene_projection(picture_aspect(0, 600)), four_three);
  EXPECT_EQ(scene_projection(std::nanf("")), four_three);
  EXPECT_EQ(scene_projection(-2.0f), four_three);
}

TEST(BackgroundNames, OnlyOneToFiveNameAPicture) {
  EXPECT_STREQ(background_entry_name(1), "background_01.jpg");
  EXPECT_STREQ(background_entry_name(5), "background_05.jpg");
  EXPECT_EQ(background_entry_name(0), nullptr);
  EXPECT_EQ(background_entry_name(6), nullptr);
  EXPECT_EQ(background_entry_name(-3), nullptr);
}

class ForestDriver : public ::testing::Test {
 protected:
  testing::FakePlatform platform;
  ForestSaver saver{platform, std::make_unique<NullGraphicsHost>()};
  NullDevice device{800, 600};

  void SetUp() override {
    ensure_resources_linked();
    saver.init_defaults();
    saver.scene_settings().netting = 0;
    saver.scene_settings().random_background = false;
    saver.scene_settings().background = 2;
  }
};

TEST_F(ForestDriver, AdvanceSumsTheSmoothedStepsIntoTheSceneTime) {
  EXPECT_FLOAT_EQ(saver.advance(0.08), 0.04f);
  saver.advance(0.02);
  saver.advance(0.02);
  // Steps 0.04, then ((0 + 0.04) / 2 + 0.02) / 2 = 0.02, then ((0.04 + 0.02) / 2 + 0.02) / 2 = 0.025.
  const float expected = 0.04f + 0.02f + 0.025f;
  EXPECT_NEAR(saver.driver()->scene_time(), expected, 1e-6f);
  EXPECT_NEAR(saver.scene()->scene_time(), expected, 1e-6f);
  EXPECT_EQ(saver.driver()->camera().eye.x, -10.0f);
}

TEST_F(ForestDriver, LoadingSetsTheChosenBackgroundProjectionAndLight) {
  ASSERT_EQ(saver.load_scene_data(&device), S_OK);
  EXPECT_EQ(saver.scene()->background_name(), "background_02.jpg");
  EXPECT_TRUE(saver.scene()->first_setup_done());
  Matrix4 projection;
  device.get_transform(D3DTS_PROJECTION, projection);
  EXPECT_EQ(projection, scene_projection());
  EXPECT_TRUE(device.light_enabled(0));
}

TEST_F(ForestDriver, ARandomBackgroundIsNotStored) {
  saver.scene_settings().random_background = true;
  ASSERT_EQ(saver.load_scene_data(&device), S_OK);
  const std::string& name = saver.scene()->background_name();
  EXPECT_EQ(name.substr(0, 12), "background_0");
  EXPECT_EQ(saver.scene_settings().background, 2);
}

TEST_F(ForestDriver, ProjectionAndLightComeBackAfterEveryReset) {
  ASSERT_EQ(saver.load_scene_data(&device), S_OK);
  PresentParameters parameters;
  device.reset(parameters);  // every state back to its default
  Matrix4 projection;
  device.get_transform(D3DTS_PROJECTION, projection);
  ASSERT_EQ(projection, Matrix4{});
  ASSERT_FALSE(device.light_enabled(0));
  saver.init_device_objects(&device);
  EXPECT_EQ(saver.after_device_reset(&device), S_OK);
  device.get_transform(D3DTS_PROJECTION, projection);
  EXPECT_EQ(projection, scene_projection());
  EXPECT_TRUE(device.light_enabled(0));
}

TEST_F(ForestDriver, ThreadsKeepAFewPixelsInSmallPicturesAndTheirOwnWidthInLargeOnes) {
  ASSERT_EQ(saver.load_scene_data(&device), S_OK);
  const Scene& scene = *saver.scene();
  auto min_half_width_at = [&](std::uint32_t width, std::uint32_t height) {
    NullDevice picture{width, height};
    EXPECT_EQ(saver.render_frame(&picture), S_OK);
    return scene.web_ribbons().look.min_half_width;
  };
  const float full_hd = min_half_width_at(1920, 1080);
  const float preview = min_half_width_at(400, 300);
  const float eye_to_web = vec_distance(saver.driver()->camera().eye, scene.web_centre_in_world());
  EXPECT_NEAR(preview, kMinThreadPixels / 2.0f * 2.0f * eye_to_web * std::tan(kSceneFieldOfView / 2.0f) / 300.0f,
              1e-4f);
  EXPECT_NEAR(preview / full_hd, 1080.0f / 300.0f, 1e-3f);
  // Full HD draws the threads at the web's own width; the preview widens them.
  const float own = radius_half_width(scene.cobweb());
  EXPECT_LT(full_hd, own);
  EXPECT_GT(preview, 1.5f * spiral_half_width(scene.cobweb()));
}

TEST_F(ForestDriver, ReleasingTheSceneForgetsIt) {
  ASSERT_EQ(saver.load_scene_data(&device), S_OK);
  EXPECT_EQ(saver.release_scene(), S_OK);
  EXPECT_EQ(saver.scene(), nullptr);
  EXPECT_EQ(saver.release_scene(), S_OK);
  EXPECT_EQ(saver.render_frame(&device), S_OK);  // no scene: the cleared frame and the overlay
}

}  // namespace
}  // namespace mossvale
