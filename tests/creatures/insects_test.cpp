// The three insect populations: spawning limits, path choice and the
// ladybird's trips, on small path sets; and a long run on the real forest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "creature_fixtures.h"
#include "creatures/insects.h"
#include "device/math/geometry.h"
#include "device/math/random.h"

namespace mossvale {
namespace {

using testing::straight_path;
using testing::World;

// Blocks path `index` for every insect: a parked individual of a creature
// that never steps, sitting at the path's start.
struct Blocker {
  Creature creature{"none.x"};
  void block(World& world, std::int32_t index) {
    if (world.insects.empty() || world.insects.front() != &creature) {
      world.insects.insert(world.insects.begin(), &creature);
      creature.display_radius = 1.0f;
    }
    CreatureInstance& parked = creature.add_instance();
    parked.path_index = index;
    parked.t = 0.0f;
    parked.position = world.walk_paths[static_cast<std::size_t>(index)].points.front();
  }
};

World world_with_paths(int count) {
  World world;
  for (int i = 0; i < count; ++i)
    world.walk_paths.push_back(straight_path(world.frame, 100.0f, Vec3(0.0f, 10.0f * i, 0.0f)));
  return world;
}

TEST(Insects, NoIndividualWhileEveryPathEndIsOccupied) {
  seed_random(3);
  World world = world_with_paths(2);
  Blocker blocker;
  blocker.block(world, 0);
  blocker.block(world, 1);
  Ant ants;
  world.join(ants);
  for (int i = 0; i < 600; ++i) ants.step(0.05f);
  EXPECT_TRUE(ants.instances.empty());
  EXPECT_LT(ants.spawn_timer, 0.0f);  // keeps trying every frame
}

TEST(Insects, AtMostThreeAntsAndTheyComeAndGo) {
  seed_random(11);
  World world = world_with_paths(6);
  Ant ants;
  world.join(ants, 0.5f);
  std::size_t most = 0;
  int appeared = 0;
  std::size_t before = 0;
  for (int i = 0; i < 60 * 60 * 10; ++i) {  // ten minutes at 60 frames a second
    ants.step(1.0f / 60.0f);
    most = std::max(most, ants.instances.size());
    if (ants.instances.size() > before) ++appeared;
    before = ants.instances.size();
  }
  EXPECT_LE(most, 3u);
  EXPECT_EQ(most, 3u);
  EXPECT_GT(appeared, 3);
}

// The ladybird does not wait for the spider: walking, waiting or turning with
// the spider near, it takes off, on the trip's own flight when it has one,
// otherwise up and away from the spider. Out of the spider's reach, or
// already flying, nothing changes.
TEST(Insects, LadybirdTakesOffWithTheSpiderNear) {
  const struct {
    const char* what;
    int state;  // the top state before
    bool trip_flight;
    float spider_x;
    bool takes_off;
  } cases[] = {
      {"walking, the spider ahead", kStateMove, true, 55.0f, true},
      {"walking, the spider behind", kStateMove, true, 45.0f, true},
      {"walking a trip without a flight", kStateMove, false, 55.0f, true},
      {"waiting", kStateWait, true, 55.0f, true},
      {"turning", kStateTurn, false, 45.0f, true},
      {"walking, the spider out of reach", kStateMove, true, 57.0f, false},
      {"flying already", kStateFly, true, 55.0f, false},
  };
  for (const auto& c : cases) {
    World world = world_with_paths(1);
    Ladybird ladybird;
    world.join(ladybird);
    std::vector<Body> spider{{{c.spider_x, 0.0f, 0.0f}, 2.0f}};  // reach 2.2 x (1 + 2)
    ladybird.obstacles = &spider;
    CreatureInstance& one = ladybird.add_instance();
    one.position = Vec3(50.0f, 0.0f, 0.0f);
    const Vec3 trip_target(0.0f, 50.0f, 50.0f);
    if (c.trip_flight) one.push_fly(trip_target);
    one.push_move(0, 0.5f, 0.8f);
    if (c.state == kStateWait) one.push_wait(5.0f);
    if (c.state == kStateTurn) one.push_turn(Vec3(-1.0f, 0.0f, 0.0f));
    if (c.state == kStateFly) one.push_fly(Vec3(50.0f, 0.0f, 60.0f));
    const std::vector<int> before = one.state_stack;
    EXPECT_EQ(ladybird.take_off_from_spider(one), c.takes_off) << c.what;
    if (!c.takes_off) {
      EXPECT_EQ(one.state_stack, before) << c.what;
      continue;
    }
    ASSERT_EQ(one.top_state(), kStateFly) << c.what;
    ASSERT_FALSE(one.fly_targets.empty()) << c.what;
    const Vec3 to = one.fly_targets.back();
    if (c.trip_flight) {
      EXPECT_EQ(to, trip_target) << c.what;
    } else {
      EXPECT_GT(to.z, 10.0f) << c.what;  // up
      EXPECT_GT(vec_distance(to, spider[0].centre), vec_distance(one.position, spider[0].centre) + 30.0f) << c.what;
    }
  }
}

TEST(Insects, BugNeverWalksPathZero) {
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    seed_random(seed);
    World world = world_with_paths(1);  // only path 0
    Bug bug;
    world.join(bug);
    for (int i = 0; i < 60 * 200; ++i) bug.step(1.0f / 60.0f);
    EXPECT_TRUE(bug.instances.empty()) << seed;

    World two = world_with_paths(2);
    Bug other;
    two.join(other);
    bool walked = false;
    for (int i = 0; i < 60 * 600; ++i) {
      other.step(1.0f / 60.0f);
      for (const CreatureInstance& b : other.instances) {
        if (b.path_index >= 0) {
          EXPECT_EQ(b.path_index, 1) << seed;
          walked = true;
        }
      }
    }
    EXPECT_TRUE(walked) << seed;
  }
}

// Ladybird trips on a chosen path: every other path is blocked so the
// candidate list holds that one alone.
struct Trip {
  std::vector<int> states;
  std::vector<Vec3> targets;
  float start_t = 0.0f, end_t = 0.0f;
};

Trip trip_on(std::int32_t path, int path_count, std::uint32_t seed) {
  seed_random(seed);
  World world = world_with_paths(path_count);
  Blocker blocker;
  for (std::int32_t i = 0; i < path_count; ++i)
    if (i != path) blocker.block(world, i);
  Ladybird ladybird;
  world.join(ladybird);
  CreatureInstance& lady = ladybird.add_instance();
  ladybird.plan_trip(lady);
  return {lady.state_stack, lady.fly_targets, lady.t, lady.end_t};
}

TEST(Insects, LadybirdTrips) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    const Trip walk_only = trip_on(2, 4, seed);
    EXPECT_EQ(walk_only.states, (std::vector<int>{kStateIdle, kStateMove})) << seed;
    EXPECT_EQ(std::fabs(walk_only.start_t - walk_only.end_t), 1.0f);

    const Trip to_the_sky = trip_on(1, 4, seed);
    EXPECT_EQ(to_the_sky.states, (std::vector<int>{kStateIdle, kStateFly, kStateMove})) << seed;
    ASSERT_EQ(to_the_sky.targets.size(), 1u);
    EXPECT_EQ(to_the_sky.targets[0], Vec3(0.0f, 0.0f, 150.0f));
    EXPECT_FLOAT_EQ(to_the_sky.end_t, 0.3f);

    const Trip half_circle = trip_on(3, 4, seed);  // no fly paths in this world
    ASSERT_EQ(half_circle.targets.size(), 1u) << seed;
    const Vec3 r = half_circle.targets[0];
    EXPECT_NEAR(r.z, 0.0f, 1e-4f);
    EXPECT_NEAR(vec_distance(r, Vec3(0.0f, -150.0f, 0.0f)), 80.0f, 1e-3f);
    EXPECT_LE(r.x, 1e-3f + 80.0f);
    EXPECT_GE(half_circle.end_t, 0.3f);
    EXPECT_LE(half_circle.end_t, 0.7f);

    const Trip end_of_branch = trip_on(0, 4, seed);
    EXPECT_EQ(end_of_branch.states,
              (std::vector<int>{kStateIdle, kStateFly, kStateFly, kStateFly, kStateMove}));
    ASSERT_EQ(end_of_branch.targets.size(), 3u);
    EXPECT_EQ(std::fabs(end_of_branch.targets.back().x), 200.0f);  // flown first
  }
}

TEST(Insects, LadybirdFollowsAFlyPathInPathOrder) {
  seed_random(5);
  World world = world_with_paths(4);
  world.fly_paths.push_back(testing::make_path(world.frame, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  Blocker blocker;
  for (int i : {0, 1, 2}) blocker.block(world, i);
  Ladybird ladybird;
  world.join(ladybird);
  bool along_path = false;
  for (int attempt = 0; attempt < 20 && !along_path; ++attempt) {
    ladybird.instances.clear();
    CreatureInstance& lady = ladybird.add_instance();
    ladybird.plan_trip(lady);
    if (lady.fly_targets.size() == 3) {
      along_path = true;
      // The last target pushed is flown first: the path's first point.
      EXPECT_EQ(lady.fly_targets.back(), Vec3(1, 0, 0));
      EXPECT_EQ(lady.fly_targets.front(), Vec3(3, 0, 0));
    }
  }
  EXPECT_TRUE(along_path);
}

}  // namespace
}  // namespace mossvale
