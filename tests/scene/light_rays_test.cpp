// The light rays' clock, brightness, drift and the two passes.
#include <gtest/gtest.h>

#include <cmath>

#include "device/image.h"
#include "device/math/geometry.h"
#include "scene/light_rays.h"

namespace mossvale {
namespace {

TEST(LightRays, AZeroStepFromTheStartGivesHalfBrightnessAndNoMotion) {
  LightRays rays;
  EXPECT_FLOAT_EQ(rays.brightness, 0.0f);  // before any step
  rays.step(0.0f);
  EXPECT_FLOAT_EQ(rays.brightness, 0.5f);
  EXPECT_FLOAT_EQ(rays.offset, 0.0f);
  EXPECT_FLOAT_EQ(rays.sway, 0.0f);
}

TEST(LightRays, TheClockIsSetBackByItsPeriodNotToZero) {
  LightRays rays;
  rays.time = 3141.0f;
  rays.step(1.0f);
  EXPECT_FLOAT_EQ(rays.time, 3142.0f - kRaysClockPeriod);
  EXPECT_GT(rays.time, 0.0f);
}

TEST(LightRays, TheLowerPassIsMirroredInYWithTwoThirdsOfTheBrightness) {
  LightRays rays;
  rays.step(2.0f);
  EXPECT_FLOAT_EQ(rays.pass_brightness(1), rays.pass_brightness(0) / 1.5f);
  // The rectangle's corner (0, 0, 0) lands on y = +92 and y = -92.
  const Vec3 upper = transform_point(Vec3(0, 0, 0), rays.pass_world(0));
  const Vec3 lower = transform_point(Vec3(0, 0, 0), rays.pass_world(1));
  EXPECT_NEAR(upper.y, 92.0f, 0.5f);
  EXPECT_NEAR(lower.y, -92.0f, 0.5f);
}

TEST(LightRays, WithoutSwayTheRectangleStandsInTheXZPlaneAroundTheDrift) {
  LightRays rays;
  rays.offset = 10.0f;
  const Vec3 a = transform_point(Vec3(0, 0, 0), rays.pass_world(0));
  const Vec3 b = transform_point(Vec3(rays.width, rays.height, 0), rays.pass_world(0));
  // 150 x 150, scaled by 1.9 along x and 1.5 along z, rotated up into x-z.
  EXPECT_NEAR(std::fabs(b.x - a.x), 150.0f * 1.9f, 1e-3f);
  EXPECT_NEAR(std::fabs(b.z - a.z), 150.0f * 1.5f, 1e-3f);
  EXPECT_NEAR(b.y, a.y, 1e-3f);
  EXPECT_NEAR((a.x + b.x) / 2.0f, 10.0f * 1.9f, 1e-3f);
}

// The pass between the eye and the web lights what moves near the web; the
// upper rectangle (y = 92) is the near one from above it, the lower one
// (y = -92) from below, neither from between them, whatever the sway.
TEST(LightRays, ThePassBetweenTheEyeAndTheWeb) {
  struct Case {
    const char* name;
    Vec3 eye;
    float sway;
    int pass;
  };
  const Case cases[] = {
      {"from above", {0, 400, 20}, 0.0f, 0},
      {"from above, swaying", {30, 300, -40}, 0.03f, 0},
      {"from below", {0, -400, 20}, 0.0f, 1},
      {"between the two", {0, 50, 20}, 0.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightRays rays;
    rays.step(2.0f);
    rays.sway = c.sway;
    EXPECT_EQ(rays.pass_between(c.eye, Vec3(0, 0, 0)), c.pass);
  }
}

}  // namespace
}  // namespace mossvale

namespace mossvale {
namespace {

TEST(LightRaysCells, OnlyCellsWhosePictureHasLightAreDrawn) {
  LightRays rays;
  EXPECT_EQ(rays.lit_cells().size(), 6u);  // no picture: the whole rectangle
  Image black(64, 64);
  rays.set_picture(black);
  EXPECT_TRUE(rays.lit_cells().empty());
  Image dim = black;
  dim.set_argb(10, 10, 0xFF070707u);  // too dark to add anything
  rays.set_picture(dim);
  EXPECT_TRUE(rays.lit_cells().empty());
  // One lit texel in the middle of cell (2, 2) lights that cell only; one on
  // the left edge also lights the cells across the wrap on the right.
  Image lit = black;
  lit.set_argb(10, 10, 0xFF202020u);
  rays.set_picture(lit);
  ASSERT_EQ(rays.lit_cells().size(), 6u);
  const RayVertex& first = rays.lit_cells()[1];  // the cell's (u0, v0) corner
  EXPECT_FLOAT_EQ(first.u, 2.0f / kRayCells);
  EXPECT_FLOAT_EQ(first.v, 2.0f / kRayCells);
  EXPECT_FLOAT_EQ(first.position.x, 2.0f / kRayCells * rays.width);
  EXPECT_FLOAT_EQ(first.position.y, (1.0f - 2.0f / kRayCells) * rays.height);
  Image edge = black;
  edge.set_argb(0, 10, 0xFF202020u);
  rays.set_picture(edge);
  EXPECT_EQ(rays.lit_cells().size(), 2u * 6u);
}

}  // namespace
}  // namespace mossvale
