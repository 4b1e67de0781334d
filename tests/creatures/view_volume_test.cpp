// What the camera sees, and the ladybird that never ends a flight in sight.
#include <gtest/gtest.h>

#include "creature_fixtures.h"
#include "creatures/insects.h"
#include "creatures/view_volume.h"
#include "device/math/matrix_builders.h"
#include "device/math/random.h"

namespace mossvale {
namespace {

// From the origin along +y, 90 degrees high, twice as wide as high, 1 ... 100:
// a point at depth y is in sight while |x| <= 2 y and |z| <= y.
ViewVolume test_view() {
  return ViewVolume(matrix_look_at_lh(Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)) *
                    matrix_perspective_fov_lh(1.5707964f, 2.0f, 1.0f, 100.0f));
}

TEST(ViewVolume, SeesSpheresThatReachIntoThePicture) {
  const ViewVolume view = test_view();
  const struct {
    Vec3 centre;
    float radius;
    bool seen;
  } cases[] = {
      {{0, 10, 0}, 0.1f, true},     // straight ahead
      {{0, -10, 0}, 0.1f, false},   // behind the camera
      {{19, 10, 0}, 0.1f, true},    // near the side edge, inside
      {{21, 10, 0}, 0.3f, false},   // just past it (0.45 from the edge plane)
      {{21, 10, 0}, 2.0f, true},    // past it, but the body reaches in
      {{0, 10, 11}, 0.1f, false},   // above the top
      {{0, 10, -9}, 0.1f, true},    // inside the bottom
      {{0, 0.5f, 0}, 0.1f, false},  // nearer than the near plane
      {{0, 200, 0}, 1.0f, false},   // beyond the far plane
  };
  for (const auto& c : cases)
    EXPECT_EQ(view.sees(c.centre, c.radius), c.seen) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
  EXPECT_FALSE(ViewVolume().sees(Vec3(0, 10, 0), 1.0f));  // no view: nothing counts as seen
}

TEST(ViewVolume, TheWayOutLeadsOutOfSightAlongTheWayGoneIfItCan) {
  const ViewVolume view = test_view();
  const struct {
    Vec3 from, towards;
  } cases[] = {{{0, 20, 0}, {1, 0, 0}}, {{0, 20, 0}, {0, -1, 0}}, {{5, 50, 5}, {0, 1, 0}}, {{0, 20, 0}, {0, 0, 0}}};
  for (const auto& c : cases) {
    const Vec3 to = way_out_of_sight(view, c.from, c.towards, 2.0f);
    EXPECT_FALSE(view.sees(to, 2.0f)) << c.towards.x << " " << c.towards.y;
  }
  // Sideways out of the picture it goes straight on.
  const Vec3 side = way_out_of_sight(view, Vec3(0, 20, 0), Vec3(1, 0, 0), 2.0f);
  EXPECT_GT(side.x, 40.0f);
  EXPECT_NEAR(side.y, 20.0f, 0.01f);
}

// A ladybird whose last flight point is in sight flies on out of it before
// it is taken away; out of sight it goes as before.
TEST(ViewVolume, LadybirdFliesOutOfSightBeforeItGoes) {
  seed_random(3);
  testing::World world;
  Ladybird ladybird;
  world.join(ladybird, 1.0f);
  const ViewVolume view = test_view();
  ladybird.view = &view;
  CreatureInstance& one = ladybird.add_instance();
  one.position = Vec3(0, 20, 0);
  one.velocity = Vec3(10, 0, 0);
  ladybird.spawn_timer = 30.0f;  // would be removed at once when idle
  for (int f = 0; f < 60 * 60 && !ladybird.instances.empty(); ++f) {
    const Vec3 before = ladybird.instances.front().position;
    const bool seen = ladybird.in_view(ladybird.instances.front());
    ladybird.step(1.0f / 60.0f);
    if (ladybird.instances.empty()) {
      EXPECT_FALSE(seen) << "removed in sight at " << before.x << " " << before.y;
    }
  }
  EXPECT_TRUE(ladybird.instances.empty());
  EXPECT_EQ(ladybird.flights_out_of_sight, 1);
}

}  // namespace
}  // namespace mossvale
