// Sampling walk paths: positions along the polyline, the plain segment
// direction at the path's ends and the corner blend in between.
#include <gtest/gtest.h>

#include <cmath>

#include "creature_fixtures.h"
#include "creatures/path_sampling.h"
#include "device/math/geometry.h"

namespace mossvale {
namespace {

using testing::make_path;

class PathSampling : public ::testing::Test {
 protected:
  Matrix4 frame;
  // An L: 10 units along +x, then 10 along +y.
  FramePath bent = make_path(frame, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
};

TEST_F(PathSampling, PositionsFollowThePolyline) {
  const struct {
    float t;
    Vec3 position;
  } cases[] = {{0.0f, {0, 0, 0}}, {0.25f, {5, 0, 0}}, {0.5f, {10, 0, 0}}, {0.75f, {10, 5, 0}}, {1.0f, {10, 10, 0}}};
  for (const auto& c : cases) {
    PathSample s;
    ASSERT_TRUE(sample_path(bent, c.t, s)) << c.t;
    EXPECT_NEAR(vec_distance(s.position, c.position), 0.0f, 1e-4f) << c.t;
  }
}

TEST_F(PathSampling, EndsUseThePlainSegmentDirection) {
  PathSample s;
  // First half of the first segment, second half of the last one.
  ASSERT_TRUE(sample_path(bent, 0.1f, s));
  EXPECT_NEAR(vec_distance(s.direction, Vec3(1, 0, 0)), 0.0f, 1e-5f);
  ASSERT_TRUE(sample_path(bent, 0.9f, s));
  EXPECT_NEAR(vec_distance(s.direction, Vec3(0, 1, 0)), 0.0f, 1e-5f);
}

TEST_F(PathSampling, CornerBlendsToTheBisector) {
  PathSample s;
  ASSERT_TRUE(sample_path(bent, 0.5f, s));  // at the corner itself
  const Vec3 bisector = vec_normalized(Vec3(1, 1, 0));
  EXPECT_NEAR(vec_distance(s.direction, bisector), 0.0f, 1e-4f);
  // Half way along the second segment the blend is over.
  ASSERT_TRUE(sample_path(bent, 0.75f, s));
  EXPECT_NEAR(vec_distance(s.direction, Vec3(0, 1, 0)), 0.0f, 1e-4f);
}

TEST_F(PathSampling, UpIsPerpendicularToTheDirection) {
  for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
    PathSample s;
    ASSERT_TRUE(sample_path(bent, t, s));
    EXPECT_NEAR(vec_dot(s.direction, s.up), 0.0f, 1e-4f) << t;
    EXPECT_NEAR(vec_length(s.up), 1.0f, 1e-4f) << t;
  }
}

TEST_F(PathSampling, OutOfRangeParameterClampsAndShortPathsGiveNothing) {
  PathSample below, start;
  ASSERT_TRUE(sample_path(bent, -0.5f, below));
  ASSERT_TRUE(sample_path(bent, 0.0f, start));
  EXPECT_EQ(below.position, start.position);
  PathSample above;
  ASSERT_TRUE(sample_path(bent, 7.0f, above));
  EXPECT_NEAR(vec_distance(above.position, Vec3(10, 10, 0)), 0.0f, 1e-4f);

  PathSample untouched;
  untouched.position = Vec3(1, 2, 3);
  EXPECT_FALSE(sample_path(make_path(frame, {{0, 0, 0}}), 0.5f, untouched));
  EXPECT_FALSE(sample_path(make_path(frame, {{1, 1, 1}, {1, 1, 1}}), 0.5f, untouched));
  EXPECT_EQ(untouched.position, Vec3(1, 2, 3));
}

}  // namespace
}  // namespace mossvale
