/*
 * Checks the free geometry helpers: angles and projections, sector tests, closest point on a
 * segment, segment against triangle, rotation about an axis, snapping to a step grid, matrix point
 * and rotation helpers, and vertex sizes from FVF flags. Table-driven cases pin edge behaviour
 * such as clamped dot products, degenerate segments and exact half steps.
 */
#include "device/math/geometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "device/math/elementary.h"
#include "device/math/fvf.h"
#include "device/math/matrix_builders.h"
#include "tests/math/math_test_support.h"

namespace mossvale {
namespace {

using test::expect_matrix_near;
using test::expect_vec_near;

TEST(Angles, AngleBetweenClampsTheDotProduct) {
  // Slightly longer than unit: the raw dot products lie just outside [-1, 1].
  const Vec3 u{1.0000001f, 0, 0};
  // Unclamped, acos of a dot product above 1 would give NaN; with the clamp, u against itself is
  // exactly 0 and u against -u is exactly pi.
  ASSERT_GT(vec_dot(u, u), 1.0f);
  EXPECT_EQ(angle_between(u, u), 0.0f);
  EXPECT_EQ(angle_between(u, -u), kPi);
  EXPECT_NEAR(angle_between(Vec3(1, 0, 0), Vec3(0, 1, 0)), kHalfPi, 1e-6f);
  EXPECT_NEAR(angle_between_directions(Vec3(5, 0, 0), Vec3(3, 3, 0)), kQuarterPi, 1e-6f);
}

TEST(Angles, ProjectionsAreSigned) {
  EXPECT_FLOAT_EQ(projection_length(Vec3(3, 4, 0), Vec3(10, 0, 0)), 3.0f);
  // The result is the signed length along the unit direction, so a point behind it gives a
  // negative value; project_onto likewise ignores the direction's sign and length.
  EXPECT_FLOAT_EQ(projection_length(Vec3(-3, 4, 0), Vec3(10, 0, 0)), -3.0f);
  expect_vec_near(project_onto(Vec3(-3, 4, 7), Vec3(0, 0, -2)), Vec3(0, 0, 7));
}

TEST(Angles, WithinSector) {
  const Vec3 d1{1, 0, 0}, d2{0, 1, 0};
  EXPECT_TRUE(within_sector(Vec3(1, 1, 0), d1, d2));
  EXPECT_TRUE(within_sector(Vec3(5, 0.1f, 0), d1, d2));
  EXPECT_FALSE(within_sector(Vec3(-1, 0.5f, 0), d1, d2));
  EXPECT_FALSE(within_sector(Vec3(1, -0.1f, 0), d1, d2));
  // Exactly opposite directions span every direction.
  for (const Vec3& p : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, 1),
                        Vec3(-3, -2, 7)}) {
    EXPECT_TRUE(within_sector(p, Vec3(2, 0, 0), Vec3(-5, 0, 0)));
  }
}

// Distances follow from the clamped point: (9,3,0) clamps to b, leaving (4,3,0) of length 5;
// (-2,0,4) clamps to a, leaving (-3,0,4) of length 5.
TEST(ClosestPoint, ClampsToTheSegmentEnds) {
  const Vec3 a{1, 0, 0}, b{5, 0, 0};
  const struct {
    Vec3 p, closest;
    float distance;
  } cases[] = {
      {{3, 4, 0}, {3, 0, 0}, 4.0f},   // above the middle
      {{9, 3, 0}, {5, 0, 0}, 5.0f},   // beyond b
      {{-2, 0, 4}, {1, 0, 0}, 5.0f},  // behind a
      {{5, 0, 0}, {5, 0, 0}, 0.0f},   // on b
  };
  for (const auto& c : cases) {
    Vec3 closest;
    EXPECT_FLOAT_EQ(closest_point_on_segment(a, b, c.p, &closest), c.distance);
    EXPECT_EQ(closest, c.closest);
  }
  // Without the output pointer the distance is still returned: (3,0,2) lies 2 above the middle of
  // the segment.
  EXPECT_FLOAT_EQ(closest_point_on_segment(a, b, Vec3(3, 0, 2)), 2.0f);  // no output wanted
}

TEST(ClosestPoint, DegenerateSegmentGivesItsPoint) {
  Vec3 closest{9, 9, 9};
  // With a equal to b every point clamps to that one point, here at distance sqrt(0 + 9 + 16) = 5.
  EXPECT_FLOAT_EQ(closest_point_on_segment(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 4, 5), &closest),
                  5.0f);
  EXPECT_EQ(closest, Vec3(1, 1, 1));
}

// A hit needs the segment to cross the triangle's plane inside the triangle and within the
// segment. An end point on the plane counts, but a start point on it does not, and a zero-length
// segment misses.
TEST(SegmentTriangle, HitsInsideWithinTheSegmentOnly) {
  const Vec3 t0{0, 0, 0}, t1{1, 0, 0}, t2{0, 1, 0};
  const struct {
    const char* name;
    Segment segment;
    bool hits;
  } cases[] = {
      {"through", {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}}, true},
      {"ends on the plane", {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 0}}, true},
      {"starts on the plane", {{0.2f, 0.2f, 0}, {0.2f, 0.2f, 1}}, false},
      {"stops short", {{0.2f, 0.2f, -2}, {0.2f, 0.2f, -1}}, false},
      {"points away", {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 2}}, false},
      {"outside the triangle", {{0.8f, 0.8f, -1}, {0.8f, 0.8f, 1}}, false},
      {"outside below the first edge", {{0.5f, -0.1f, -1}, {0.5f, -0.1f, 1}}, false},
      {"slanted through", {{0, 0, -1}, {0.6f, 0.4f, 1}}, true},
      {"parallel to the plane", {{0.2f, 0.2f, 1}, {0.3f, 0.2f, 1}}, false},
      {"degenerate", {{0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 hit;
    EXPECT_EQ(segment_hits_triangle(c.segment, t0, t1, t2, hit), c.hits);
    // The winding of the triangle does not matter.
    EXPECT_EQ(segment_hits_triangle(c.segment, t0, t2, t1, hit), c.hits);
  }
  Vec3 hit;
  ASSERT_TRUE(segment_hits_triangle({{0.2f, 0.2f, -1}, {0.2f, 0.2f, 3}}, t0, t1, t2, hit));
  expect_vec_near(hit, Vec3(0.2f, 0.2f, 0));
}

TEST(RotateAboutAxis, TurnsInPlaceAboutANormalisedAxis) {
  Vec3 v{1, 0, 0};
  // The axis (0,0,3) is normalised, so a quarter turn takes +x to +y just as a unit z axis would.
  rotate_about_axis(v, kHalfPi, Vec3(0, 0, 3));
  expect_vec_near(v, Vec3(0, 1, 0));
  Vec3 w{2, 3, 4};
  rotate_about_axis(w, 1.3f, Vec3(0, 0, 0));  // no axis: the kit's matrix scales by cos
  EXPECT_TRUE(std::isfinite(w.x));
}

// The expected values fit rounding value/step to the nearest integer, with halves going away from
// zero, and multiplying back. For example, 7 with step -2 gives -3.5, which rounds to -4, and -4
// times -2 is 8.
TEST(SnapToStep, NearestMultipleWithHalfStepsAwayFromZero) {
  const struct {
    float value, step, expected;
  } cases[] = {
      {0.74f, 0.5f, 0.5f},  {0.76f, 0.5f, 1.0f},   {-0.76f, 0.5f, -1.0f},
      {-0.74f, 0.5f, -0.5f}, {0.0f, 0.5f, 0.0f},   {1.0f, 0.5f, 1.0f},
      {-1.5f, 0.5f, -1.5f},  {3.2f, 1.0f, 3.0f},   {-3.7f, 1.0f, -4.0f},
      {0.25f, 0.5f, 0.5f},   {-0.25f, 0.5f, -0.5f},  // exact half steps
      {2.5f, 1.0f, 3.0f},    {-2.5f, 1.0f, -3.0f},  {0.75f, 0.5f, 1.0f},
      {7.0f, -2.0f, 8.0f},   // a negative step snaps to the same grid
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snap_to_step(c.value, c.step), c.expected) << c.value << " step " << c.step;
  }
}

TEST(SnapToStep, NoStepLeavesTheValue) {
  // A zero or NaN step is no grid, and the value comes back unchanged.
  EXPECT_EQ(snap_to_step(1.3f, 0.0f), 1.3f);
  EXPECT_EQ(snap_to_step(-2.7f, std::numeric_limits<float>::quiet_NaN()), -2.7f);
}

TEST(SnapToStep, VectorUsesOneStepPerComponent) {
  EXPECT_EQ(snap_to_step(Vec3(0.74f, 0.74f, -13.0f), Vec3(0.5f, 1.0f, 10.0f)),
            Vec3(0.5f, 1.0f, -10.0f));
}

TEST(MatrixHelpers, TransformPointAndRotationPart) {
  // Row-vector order applies the rotation first: (1,0,0) turns to (0,1,0), then moves to (10,1,0).
  const Matrix4 m = matrix_rotation_z(kHalfPi) * matrix_translation(10, 0, 0);
  expect_vec_near(transform_point(Vec3(1, 0, 0), m), Vec3(10, 1, 0));
  Vec3 p{1, 0, 0};
  transform_point_in_place(p, m);
  expect_vec_near(p, Vec3(10, 1, 0));

  Matrix4 full = m;
  full(0, 3) = 0.5f;
  full(3, 3) = 2.0f;
  // These checks show rotation_part zeroing the translation row and the projective column. It
  // keeps the (3,3) entry, here 2, and leaves the upper 3x3 block as it was.
  const Matrix4 r = rotation_part(full);
  EXPECT_EQ(r(0, 3), 0.0f);
  EXPECT_EQ(r(3, 0), 0.0f);
  EXPECT_EQ(r(3, 3), 2.0f);
  EXPECT_EQ(r(0, 1), full(0, 1));
  expect_matrix_near(inverse_rotation(m), matrix_rotation_z(-kHalfPi));
}

// Sizes add up per flag: 12 bytes each for position and normal, 8 for texture coordinates, and 4
// each for diffuse, specular and point size. The last case gives 12+12+4+4+4+8 = 44.
TEST(VertexSize, CountsTheKnownFlags) {
  const struct {
    std::uint32_t fvf, size;
  } cases[] = {
      {0, 0},
      {FVF_XYZ, 12},
      {FVF_XYZ | FVF_NORMAL, 24},
      {FVF_XYZ | FVF_NORMAL | FVF_TEX1, 32},
      {FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, 24},
      {FVF_XYZ | FVF_PSIZE | FVF_DIFFUSE | FVF_SPECULAR, 24},
      {FVF_XYZ | FVF_NORMAL | FVF_PSIZE | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX1, 44},
  };
  for (const auto& c : cases) EXPECT_EQ(fvf_vertex_size(c.fvf), c.size) << std::hex << c.fvf;
}

}  // namespace
}  // namespace mossvale
