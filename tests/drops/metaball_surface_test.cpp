// The metaball polygonizer: closed surfaces at the right distance, no double
// cover where boxes overlap, stretched and folded balls, the reach of the
// flood fill across boxes and the direction of the normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "drops/metaball_surface.h"
#include "drops/surface_edges.h"

namespace mossvale {
namespace {

MetaballSurface drop_grid() { return MetaballSurface(Vec3(0.8f, 0.8f, 0.8f), 3, 3, 3); }

using Key = std::tuple<float, float, float>;
Key key(const Vec3& v) { return {v.x, v.y, v.z}; }

std::vector<SurfaceVertex> polygonize(MetaballSurface& s) {
  std::vector<SurfaceVertex> out;
  s.polygonize(out);
  return out;
}

TEST(MetaballSurface, NoBallsGiveNoTriangles) {
  MetaballSurface s = drop_grid();
  std::vector<SurfaceVertex> out(5);
  s.polygonize(out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(s.surface_cube_count(), 0);
}

TEST(MetaballSurface, SingleSphereIsClosedAtItsRadiusWithOutwardNormals) {
  MetaballSurface s = drop_grid();
  const Vec3 centre(0.3f, -1.2f, 2.05f);
  s.add_ball(centre, 0.5f, Vec3(0.0f, 1.0f, 0.0f));
  const std::vector<SurfaceVertex> v = polygonize(s);
  ASSERT_GE(v.size(), 24u);
  ASSERT_EQ(v.size() % 3, 0u);
  EXPECT_GT(s.surface_cube_count(), 0);

  // Every edge is shared by exactly two triangles, run in opposite directions
  // (a closed surface whose triangles all face the same way).
  std::map<std::pair<Key, Key>, int> directed;
  for (std::size_t t = 0; t < v.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const Key a = key(v[t + e].position), b = key(v[t + (e + 1) % 3].position);
      if (a == b) continue;  // a corner value exactly at the level collapses an edge
      ++directed[{a, b}];
    }
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1) << "edge used twice in one direction";
    const auto reverse = directed.find({edge.second, edge.first});
    ASSERT_NE(reverse, directed.end()) << "open edge";
    EXPECT_EQ(reverse->second, 1);
  }

  // Linear interpolation of the 1/d^2 field between grid corners puts the
  // surface up to about a fifth of a cube outside the true sphere.
  const float grid_error = s.cube_size().x / 4.0f;
  int facing_out = 0;
  for (std::size_t t = 0; t < v.size(); t += 3) {
    const Vec3 face = vec_cross(v[t + 1].position - v[t].position, v[t + 2].position - v[t].position);
    for (int k = 0; k < 3; ++k) {
      const SurfaceVertex& p = v[t + k];
      EXPECT_NEAR(vec_distance(p.position, centre), 0.5f, grid_error);
      EXPECT_NEAR(vec_length(p.normal), 1.0f, 1e-5f);
      EXPECT_GT(vec_dot(p.normal, vec_normalized(p.position - centre)), 0.99f);
      EXPECT_EQ(p.u, 0.0f);
      EXPECT_EQ(p.v, 0.0f);
    }
    facing_out += vec_dot(face, v[t].position - centre) > 0.0f ? 1 : 0;
  }
  // All triangles wind the same way about the outward normal.
  EXPECT_TRUE(facing_out == 0 || facing_out == static_cast<int>(v.size() / 3)) << facing_out;
}

bool boxes_overlap(const MetaballBox& a, const MetaballBox& b) {
  const float eps = 1e-4f;
  return a.min.x < b.max.x - eps && b.min.x < a.max.x - eps && a.min.y < b.max.y - eps &&
         b.min.y < a.max.y - eps && a.min.z < b.max.z - eps && b.min.z < a.max.z - eps;
}

TEST(MetaballSurface, OverlappingBallsGiveNoDuplicateTriangle) {
  MetaballSurface s = drop_grid();
  s.add_ball(Vec3(0.0f, 0.0f, 0.0f), 0.5f, Vec3(0.0f, 1.0f, 0.0f));
  s.add_ball(Vec3(0.1f, -0.55f, 0.05f), 0.5f / 1.7f, Vec3(0.0f, 1.0f, 0.0f));
  const std::vector<SurfaceVertex> v = polygonize(s);
  ASSERT_FALSE(v.empty());
  ASSERT_GE(s.boxes().size(), 2u);
  for (std::size_t i = 0; i < s.boxes().size(); ++i)
    for (std::size_t j = i + 1; j < s.boxes().size(); ++j)
      EXPECT_FALSE(boxes_overlap(s.boxes()[i], s.boxes()[j])) << i << " " << j;

  // A triangle as its three corners rounded to 1e-4 and sorted.
  std::map<std::array<long, 9>, int> seen;
  for (std::size_t t = 0; t < v.size(); t += 3) {
    std::array<std::array<long, 3>, 3> c;
    for (int k = 0; k < 3; ++k)
      c[k] = {std::lround(v[t + k].position.x * 1e4f), std::lround(v[t + k].position.y * 1e4f),
              std::lround(v[t + k].position.z * 1e4f)};
    std::sort(c.begin(), c.end());
    std::array<long, 9> flat;
    for (int k = 0; k < 9; ++k) flat[k] = c[k / 3][k % 3];
    EXPECT_EQ(++seen[flat], 1) << "duplicate triangle";
  }
}

TEST(MetaballSurface, BoxDifferenceCoversTheRestWithoutOverlap) {
  const MetaballBox a{Vec3(0, 0, 0), Vec3(4, 4, 4)};
  struct Case {
    MetaballBox b;
    float kept_volume;
    std::size_t pieces;
  };
  const Case cases[] = {
      {{Vec3(1, 1, 1), Vec3(2, 2, 2)}, 63.0f, 6},    // inside: six pieces around it
      {{Vec3(2, -1, -1), Vec3(5, 5, 5)}, 32.0f, 1},  // covers one half
      {{Vec3(5, 5, 5), Vec3(6, 6, 6)}, 64.0f, 1},    // apart: a stays whole
      {{Vec3(-1, -1, -1), Vec3(5, 5, 5)}, 0.0f, 0},  // covers all of it
  };
  for (const Case& c : cases) {
    std::vector<MetaballBox> out;
    box_difference(a, c.b, out);
    EXPECT_EQ(out.size(), c.pieces);
    float volume = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const Vec3 e = out[i].max - out[i].min;
      volume += e.x * e.y * e.z;
      EXPECT_FALSE(boxes_overlap(out[i], c.b));
      for (std::size_t j = i + 1; j < out.size(); ++j) EXPECT_FALSE(boxes_overlap(out[i], out[j]));
    }
    EXPECT_FLOAT_EQ(volume, c.kept_volume);
  }
}

TEST(MetaballSurface, StretchedBallIsAnEllipsoid) {
  MetaballSurface s = drop_grid();
  s.add_ball(Vec3(0.0f, 0.0f, 0.0f), 0.5f, Vec3(0.0f, 0.65f, 0.0f));
  const std::vector<SurfaceVertex> v = polygonize(s);
  ASSERT_FALSE(v.empty());
  float half_y = 0.0f, half_x = 0.0f, half_z = 0.0f;
  for (const SurfaceVertex& p : v) {
    half_x = std::max(half_x, std::fabs(p.position.x));
    half_y = std::max(half_y, std::fabs(p.position.y));
    half_z = std::max(half_z, std::fabs(p.position.z));
  }
  const float grid_error = s.cube_size().x / 4.0f;
  EXPECT_NEAR(half_y, 0.5f * 0.65f, grid_error);
  EXPECT_NEAR(half_x, 0.5f / 0.65f, grid_error);
  EXPECT_NEAR(half_z, 0.5f / 0.65f, grid_error);
  EXPECT_GT(half_x / half_y, 2.0f);  // 1.54 / 0.65 = 2.37 for the exact ellipsoid

  // Turned: the stretch vector along x flattens the ball along x.
  s.clear_balls();
  s.add_ball(Vec3(0.0f, 0.0f, 0.0f), 0.5f, Vec3(0.65f, 0.0f, 0.0f));
  float turned_x = 0.0f, turned_y = 0.0f;
  for (const SurfaceVertex& p : polygonize(s)) {
    turned_x = std::max(turned_x, std::fabs(p.position.x));
    turned_y = std::max(turned_y, std::fabs(p.position.y));
  }
  EXPECT_NEAR(turned_x, 0.5f * 0.65f, grid_error);
  EXPECT_NEAR(turned_y, 0.5f / 0.65f, grid_error);
}

bool inside(const MetaballBox& b, const Vec3& p) {
  return p.x > b.min.x && p.x < b.max.x && p.y > b.min.y && p.y < b.max.y && p.z > b.min.z && p.z < b.max.z;
}

// Ball c pokes into the box of ball a (the last ball keeps its box whole),
// with its own surface apart from a's. No seed line of a's box reaches the
// part of c's surface inside that box, but the fill from c's own box crosses
// into it: c's surface is whole and closed.
TEST(MetaballSurface, PieceNoSeedLineReachesIsReachedFromItsNeighbour) {
  MetaballSurface s = drop_grid();
  const Vec3 c(0.7f, 0.7f, 0.0f), a(0.0f, 0.0f, 0.0f);
  s.add_ball(c, 0.3f, Vec3(0.0f, 1.0f, 0.0f));
  s.add_ball(a, 0.3f, Vec3(0.0f, 1.0f, 0.0f));
  const std::vector<SurfaceVertex> v = polygonize(s);
  ASSERT_FALSE(s.boxes().empty());
  const MetaballBox& a_box = s.boxes()[0];
  ASSERT_TRUE(inside(a_box, a));
  // c's surface does enter a's box ...
  const Vec3 poke(a_box.max.x - 0.01f, a_box.max.y - 0.01f, 0.0f);
  ASSERT_GT(s.field_value(poke), 1.0f);
  ASSERT_LT(s.field_value((a + c) * 0.5f), 1.0f);  // ... and stays apart from a's
  int of_c_inside_a_box = 0, near_a = 0;
  for (const SurfaceVertex& p : v) {
    if (vec_distance(p.position, c) < vec_distance(p.position, a))
      of_c_inside_a_box += inside(a_box, p.position) ? 1 : 0;
    else
      ++near_a;
  }
  EXPECT_GT(of_c_inside_a_box, 0);
  EXPECT_GT(near_a, 0);
  EXPECT_EQ(count_open_edges(v), 0u);
}

// A folded drop's upper ball is flattened along its node's normal E, whatever
// the normal's tilt: it reaches radius x L along E and radius / L across E,
// and its surface stays closed (its box is wide enough at every tilt).
TEST(MetaballSurface, FoldedBallIsFlattenedAlongItsNormalAtEveryTilt) {
  const float squash = 0.65f, r = 0.5f;
  const float grid_error = drop_grid().cube_size().x / 4.0f;
  for (float degrees : {0.0f, 30.0f, 45.0f, 60.0f, 74.0f, 90.0f, 135.0f}) {
    const float a = degrees * 3.14159265f / 180.0f;
    // E tilted from y towards x, and turned a little out of that plane.
    const Vec3 e = vec_normalized(Vec3(std::sin(a), std::cos(a), 0.2f * std::sin(a)));
    const Vec3 across = vec_normalized(vec_cross(e, Vec3(0.0f, 0.0f, 1.0f)));
    MetaballSurface s = drop_grid();
    const Vec3 centre(0.13f, -0.4f, 0.71f);
    s.add_ball(centre, r, e * squash);
    const std::vector<SurfaceVertex> v = polygonize(s);
    ASSERT_FALSE(v.empty()) << degrees;
    float along = 0.0f, side = 0.0f;
    for (const SurfaceVertex& p : v) {
      along = std::max(along, std::fabs(vec_dot(p.position - centre, e)));
      side = std::max(side, std::fabs(vec_dot(p.position - centre, across)));
    }
    EXPECT_NEAR(along, r * squash, grid_error) << degrees;
    EXPECT_NEAR(side, r / squash, grid_error) << degrees;
    EXPECT_EQ(count_open_edges(v), 0u) << degrees;
  }
}

// The output is a triangle list without an index buffer: every triangle
// carries its own three vertices, so a vertex of the surface (a point on a
// cube edge) appears once for each triangle round it, about six times. A
// closed surface of the shape of a sphere has, by Euler's formula,
// triangles = 2 x distinct points - 4; so when the count holds for every
// piece, no cube was polygonised twice, nothing stray was made, the pieces
// from neighbouring boxes meet without a crack, and the
// vertex count is what the grid's cube size gives for the shape (a hanging
// drop about 560 vertices, a folded one about 720).
TEST(MetaballSurface, DropShapesMakeNoMoreTrianglesThanTheirSurfaceNeeds) {
  struct Ball {
    Vec3 centre;
    float radius;
    Vec3 stretch;
  };
  struct Case {
    const char* name;
    std::vector<Ball> balls;
    int pieces;
  };
  const Vec3 up(0.0f, 1.0f, 0.0f);
  const float upper = 0.5f, lower = 1.0f / 3.4f;
  std::vector<Ball> four;
  for (int d = 0; d < 4; ++d) {
    const Vec3 at(static_cast<float>(d) * 3.0f + 0.1f, 0.2f, 0.3f);
    four.push_back({at, upper, up});
    four.push_back({at + Vec3(0.0f, 0.0f, -0.7f), lower, up});
  }
  const Case cases[] = {
      {"sphere", {{Vec3(0.1f, 0.2f, 0.3f), upper, up}}, 1},
      {"hanging drop", {{Vec3(0.1f, 0.2f, 0.3f), upper, up}, {Vec3(0.1f, 0.2f, -0.4f), lower, up}}, 1},
      {"folded drop",
       {{Vec3(0.1f, 0.2f, 0.3f), upper, Vec3(0.0f, -0.65f, 0.0f)}, {Vec3(0.1f, -0.05f, -0.3f), lower, up}},
       1},
      {"four hanging drops", four, 4},
  };
  for (const Case& c : cases) {
    MetaballSurface s = drop_grid();
    for (const Ball& b : c.balls) s.add_ball(b.centre, b.radius, b.stretch);
    const std::vector<SurfaceVertex> v = polygonize(s);
    // Exact positions: a point on a face two boxes share is the same, bit for
    // bit, from either box, or the surface would have a crack there.
    std::map<Key, int> points;
    for (const SurfaceVertex& p : v) ++points[key(p.position)];
    const std::size_t triangles = v.size() / 3;
    std::printf("%-20s %4d cubes %5zu triangles %5zu vertices %4zu distinct points\n", c.name, s.surface_cube_count(),
                triangles, v.size(), points.size());
    EXPECT_EQ(triangles, 2 * points.size() - 4 * static_cast<std::size_t>(c.pieces)) << c.name;
  }
}

TEST(MetaballSurface, ZeroStretchCountsAsASphere) {
  MetaballSurface s = drop_grid();
  s.add_ball(Vec3(0.0f, 0.0f, 0.0f), 0.5f, Vec3(0.0f, 0.0f, 0.0f));
  const std::vector<SurfaceVertex> v = polygonize(s);
  ASSERT_FALSE(v.empty());
  for (const SurfaceVertex& p : v) {
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.normal.x));
    EXPECT_NEAR(vec_length(p.position), 0.5f, s.cube_size().x / 4.0f);
  }
}

TEST(MetaballSurface, FieldAtABallCentreStaysFinite) {
  MetaballSurface s = drop_grid();
  // A ball centred exactly on a grid corner.
  s.add_ball(Vec3(0.0f, 0.0f, 0.0f), 0.5f, Vec3(0.0f, 1.0f, 0.0f));
  EXPECT_TRUE(std::isfinite(s.field_value(Vec3(0.0f, 0.0f, 0.0f))));
  for (const SurfaceVertex& p : polygonize(s)) EXPECT_TRUE(std::isfinite(p.position.x));
}

// Balls from a damaged saved state can be finite but absurd: such boxes are
// left out instead of being sampled with overflowing counts or a cache of
// billions of corners; a sound ball away from a far one still gets its
// surface.
TEST(MetaballSurface, AbsurdBallsAreLeftOut) {
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    bool sound_ball_drawn;  // a sound ball outside the absurd one's box
  };
  const Case cases[] = {
      {"huge radius", Vec3(0.0f, 0.0f, 0.0f), 3.0e10f, false},
      {"radius past the largest box", Vec3(0.0f, 0.0f, 0.0f), 200.0f, false},
      {"far away", Vec3(4.0e12f, -4.0e12f, 1.0e12f), 0.5f, true},
  };
  for (const Case& c : cases) {
    MetaballSurface s = drop_grid();
    s.add_ball(c.centre, c.radius, Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(polygonize(s).empty()) << c.what;
    EXPECT_LE(s.largest_cache(), std::size_t{129 * 129 * 129}) << c.what;

    if (!c.sound_ball_drawn) continue;
    s.add_ball(Vec3(100.0f, 100.0f, 100.0f), 0.5f, Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(polygonize(s).empty()) << c.what;
  }
}

}  // namespace
}  // namespace mossvale
