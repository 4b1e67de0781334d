// Behaviour of one creature population on small hand-made paths: walking,
// turning at bends, meeting others, path choice and placement.
#include <gtest/gtest.h>

#include <cmath>

#include "creature_fixtures.h"
#include "creatures/creature.h"
#include "device/math/geometry.h"
#include "device/math/random.h"

namespace mossvale {
namespace {

using testing::make_path;
using testing::straight_path;
using testing::World;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class CreatureBehaviour : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_random(7);
    world.walk_paths.push_back(straight_path(world.frame, 100.0f));
    world.join(creature);
    creature.max_speed = 4.0f;
    creature.step_dt = 0.05f;
  }
  World world;
  Creature creature{"none.x"};
};

TEST_F(CreatureBehaviour, WalkEndsExactlyAtItsEnd) {
  CreatureInstance& ant = creature.add_instance();
  ant.push_move(0, 0.5f, 0.51f);
  ant.speed = 4.0f;  // already at full speed: one step is 4 * 0.05 / 100 = 0.002
  int result = 1;
  int steps = 0;
  while (result == 1 && steps < 100) {
    result = creature.do_move(ant);
    ++steps;
    EXPECT_LE(ant.t, 0.51f);
  }
  EXPECT_EQ(result, 2);
  EXPECT_EQ(ant.t, 0.51f);
  EXPECT_EQ(ant.top_state(), kStateIdle);
  EXPECT_GE(steps, 5);  // 0.01 in steps of 0.002, give or take float rounding
  EXPECT_LE(steps, 6);
}

TEST_F(CreatureBehaviour, MoveWithoutAValidPathChangesNothing) {
  CreatureInstance& ant = creature.add_instance();
  for (std::int32_t bad : {-1, 1, 50}) {
    ant.push_move(bad, 0.0f, 1.0f);
    const Vec3 before = ant.position;
    EXPECT_EQ(creature.do_move(ant), 0) << bad;
    EXPECT_EQ(ant.position, before);
    EXPECT_EQ(ant.top_state(), kStateMove);
    ant.pop_state();
  }
}

TEST_F(CreatureBehaviour, SharpBendPushesOneTurnThenWalksOnFromRest) {
  CreatureInstance& ant = creature.add_instance();
  ant.heading = Vec3(0.0f, 1.0f, 0.0f);  // 90 degrees off the path's +x
  ant.push_move(0, 0.0f, 1.0f);
  creature.step_instances(0.05f);
  ASSERT_EQ(ant.state_stack, (std::vector<int>{kStateIdle, kStateMove, kStateTurn}));
  // Keeps facing the old way this frame.
  EXPECT_NEAR(vec_distance(ant.heading, Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
  // The turn stands still and runs at 0.8 rad/s until within 45 degrees.
  int turn_steps = 0;
  while (ant.top_state() == kStateTurn && turn_steps < 1000) {
    creature.step_instances(0.05f);
    EXPECT_EQ(ant.speed, 0.0f);
    ++turn_steps;
  }
  ASSERT_EQ(ant.top_state(), kStateMove);
  // 45 degrees at 0.04 rad per step, plus the frame that pops the turn.
  EXPECT_NEAR(turn_steps, std::ceil(0.7853982 / 0.04) + 1, 1);
  creature.step_instances(0.05f);
  EXPECT_FLOAT_EQ(ant.speed, 4.0f * 0.05f);  // resumes from speed 0
}

TEST_F(CreatureBehaviour, OppositeDirectionTurnsAboutUp) {
  CreatureInstance& ant = creature.add_instance();
  ant.heading = Vec3(-1.0f, 0.0f, 0.0f);
  ant.up = Vec3(0.0f, 0.0f, 1.0f);
  ant.push_turn(Vec3(1.0f, 0.0f, 0.0f));
  for (int i = 0; i < 200 && ant.top_state() == kStateTurn; ++i) {
    creature.do_turn(ant);
    ASSERT_TRUE(finite(ant.heading));
    EXPECT_NEAR(ant.heading.z, 0.0f, 1e-5f);  // stays level: the turn is about up
    EXPECT_NEAR(vec_length(ant.heading), 1.0f, 1e-4f);
  }
  EXPECT_EQ(ant.top_state(), kStateIdle);
  EXPECT_LT(angle_between_directions(ant.heading, Vec3(1.0f, 0.0f, 0.0f)), 0.7853982f);
  // The placement of an individual facing exactly against the model's own
  // forward axis is a half turn, not a NaN.
  CreatureInstance& other = creature.add_instance();
  other.heading = Vec3(1.0f, 0.0f, 0.0f);  // forward axis is -x
  creature.update_world(other);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(other.world.m[i])) << i;
}

TEST_F(CreatureBehaviour, NewIndividualStartsBelowThePicture) {
  const CreatureInstance& fresh = creature.add_instance();
  EXPECT_EQ(fresh.path_index, -1);
  EXPECT_EQ(fresh.state_stack, std::vector<int>{kStateIdle});
  EXPECT_EQ(transform_point(Vec3(), fresh.world), Vec3(0.0f, 0.0f, -200.0f));
}

// A path is not offered while anyone stands or walks within five radii of
// either of its ends, whichever path they are on: a walk never begins on top
// of another individual.
TEST_F(CreatureBehaviour, OccupiedPathEndIsNotOffered) {
  world.walk_paths.push_back(straight_path(world.frame, 100.0f, Vec3(0, 20, 0)));
  // Path 2 starts where path 1 ends, turning off at right angles.
  world.walk_paths.push_back(make_path(world.frame, {{100, 20, 0}, {100, 60, 0}}));
  EXPECT_EQ(creature.candidate_paths(), (std::vector<std::int32_t>{0, 1, 2}));
  CreatureInstance& sitter = creature.add_instance();
  EXPECT_EQ(creature.candidate_paths(), (std::vector<std::int32_t>{0, 1, 2}));  // not on any path yet
  const struct {
    std::int32_t path;
    Vec3 at;
    std::vector<std::int32_t> offered;
  } cases[] = {
      {1, {0, 20, 0}, {0, 2}},         // at path 1's start
      {1, {4, 20, 0}, {0, 2}},         // 4 along it
      {1, {96, 20, 0}, {0}},           // 4 from its end, where path 2 starts
      {1, {6, 20, 0}, {0, 1, 2}},      // 6 along it
      {1, {50, 20, 0}, {0, 1, 2}},     // in the middle
      {2, {100, 23, 0}, {0}},          // on path 2, 3 from path 1's end
      {0, {2, 3, 0}, {1, 2}},          // beside path 0's start
      {0, {2, 17, 0}, {0, 2}},         // off path 0's start, near path 1's
  };
  for (const auto& c : cases) {
    sitter.path_index = c.path;
    sitter.position = c.at;
    EXPECT_EQ(creature.candidate_paths(), c.offered) << c.path << " " << c.at.x << " " << c.at.y;
  }
}

// Two walkers on the same line: one at x = 50 heading +x, the other ahead.
class Meeting : public CreatureBehaviour {
 protected:
  CreatureInstance& place(float x, const Vec3& heading) {
    CreatureInstance& i = creature.add_instance();
    i.path_index = 0;
    i.position = Vec3(x, 0.0f, 0.0f);
    i.heading = heading;
    i.t = x / 100.0f;
    i.end_t = heading.x > 0.0f ? 1.0f : 0.0f;
    i.state_stack = {kStateIdle, kStateMove};
    return i;
  }
};

TEST_F(Meeting, HeadOnWithinReachTurnsBackOrWaits) {
  int waited = 0, turned = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    seed_random(seed);
    creature.instances.clear();
    creature.instances.reserve(2);
    CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
    place(51.0f, Vec3(-1, 0, 0));  // 1 unit ahead, within 1.1 radii
    creature.avoid_others(a);
    if (a.top_state() == kStateWait) {
      ++waited;
      EXPECT_GE(a.wait_time, 3.0f);
      EXPECT_LE(a.wait_time, 9.0f);
    } else {
      ASSERT_EQ(a.top_state(), kStateMove);
      EXPECT_EQ(a.end_t, 0.0f);  // walks back the other way
      ++turned;
    }
  }
  EXPECT_GT(waited, 0);
  EXPECT_GT(turned, 0);
}

TEST_F(Meeting, OneBehindOrOutOfReachIsIgnored) {
  creature.instances.reserve(3);
  CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
  place(49.0f, Vec3(1, 0, 0));  // behind
  place(52.5f, Vec3(-1, 0, 0));  // ahead but out of reach (1.1 times the two radii, 2.2)
  creature.avoid_others(a);
  EXPECT_EQ(a.state_stack, (std::vector<int>{kStateIdle, kStateMove}));
  EXPECT_EQ(a.end_t, 1.0f);
}

// Bodies make way before they touch, whatever path the other walks on: one
// ahead and to the side (a path beside this one) counts as well as one
// straight ahead; one beside but behind the perpendicular does not.
TEST_F(Meeting, ReachIsTheTwoBodiesWithAMargin) {
  const struct {
    Vec3 other;
    bool reacts;
  } cases[] = {
      {{52.1f, 0.0f, 0.0f}, true},    // straight ahead, 2.1 apart: within 2.2
      {{51.0f, 1.7f, 0.0f}, true},    // on a path beside, ahead at 60 degrees
      {{49.8f, 2.0f, 0.0f}, false},   // beside, just behind
      {{50.0f, 2.3f, 0.0f}, false},   // beside, out of reach
  };
  for (const auto& c : cases) {
    creature.instances.clear();
    creature.instances.reserve(2);
    CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
    CreatureInstance& b = place(c.other.x, Vec3(-1, 0, 0));
    b.position = c.other;
    creature.avoid_others(a);
    const bool reacted = a.top_state() == kStateWait || a.end_t == 0.0f;
    EXPECT_EQ(reacted, c.reacts) << c.other.x << " " << c.other.y;
  }
}

// A walker never steps into another body, whichever way the other faces or
// whatever it is doing: a step that would end closer than the two radii
// (with a hair to spare) and closer than before is not taken, and the walker
// sets off again from rest. Steps away from a body it already overlaps, and
// steps that keep their distance, are taken.
TEST_F(Meeting, NeverStepsIntoAnotherBody) {
  const struct {
    const char* what;
    Vec3 other;
    float spider_radius;  // > 0: the other is the spider, this big
    bool steps;
  } cases[] = {
      {"an insect standing just ahead", {52.1f, 0.0f, 0.0f}, 0.0f, false},
      {"an insect ahead, clear after the step", {52.3f, 0.0f, 0.0f}, 0.0f, true},
      {"an insect overlapped from behind", {48.5f, 0.0f, 0.0f}, 0.0f, true},
      {"an insect on a path beside, drawing closer", {50.5f, 1.5f, 0.0f}, 0.0f, false},
      {"an insect on a path beside, falling behind", {49.5f, 1.5f, 0.0f}, 0.0f, true},
      {"the spider just ahead", {53.1f, 0.0f, 0.0f}, 2.0f, false},
      {"the spider behind", {47.5f, 0.0f, 0.0f}, 2.0f, true},
  };
  for (const auto& c : cases) {
    creature.instances.clear();
    creature.instances.reserve(2);
    std::vector<Body> spider;
    CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
    a.speed = 4.0f;  // a step of 0.2
    if (c.spider_radius > 0.0f) {
      spider.push_back({c.other, c.spider_radius});
    } else {
      CreatureInstance& b = place(c.other.x, Vec3(-1, 0, 0));
      b.position = c.other;
      b.state_stack = {kStateIdle};
    }
    creature.obstacles = &spider;
    EXPECT_EQ(creature.do_move(a), 1) << c.what;
    EXPECT_EQ(a.position.x > 50.1f, c.steps) << c.what;
    EXPECT_EQ(a.t > 0.5f, c.steps) << c.what;
    if (!c.steps) {
      EXPECT_EQ(a.speed, 0.0f) << c.what;
    }
  }
  creature.obstacles = nullptr;
}

// The spider does not make way: an individual turns back from it when it
// is near and ahead, also out of a wait; with the spider behind it walks on
// (out of a wait as well), hurrying while the spider is near.
TEST_F(Meeting, TurnsBackFromTheSpiderAhead) {
  const struct {
    Vec3 spider;
    bool waiting;
    bool turns_back;
  } cases[] = {
      {{55.0f, 0.0f, 0.0f}, false, true},   // ahead, 5 apart: within 2.2 x (1 + 2)
      {{53.0f, 3.0f, 0.0f}, false, true},   // ahead to the side
      {{55.0f, 0.0f, 0.0f}, true, true},    // ahead while waiting: the wait ends
      {{47.0f, 0.0f, 0.0f}, false, false},  // behind: walking on takes it away
      {{47.0f, 0.0f, 0.0f}, true, false},   // behind while waiting: the wait ends, it walks on
      {{57.0f, 0.0f, 0.0f}, false, false},  // ahead, out of reach
  };
  for (const auto& c : cases) {
    std::vector<Body> spider{{c.spider, 2.0f}};
    creature.obstacles = &spider;
    creature.instances.clear();
    CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
    if (c.waiting) a.push_wait(5.0f);
    creature.step_instances(0.0f);  // the step's own check, with no time passing
    if (c.turns_back) {
      EXPECT_EQ(a.state_stack, (std::vector<int>{kStateIdle, kStateMove})) << c.spider.x;
      EXPECT_EQ(a.end_t, 0.0f) << c.spider.x;
      EXPECT_EQ(a.turn_rate, kHurriedTurnRate) << c.spider.x;
    } else {
      EXPECT_EQ(a.state_stack, (std::vector<int>{kStateIdle, kStateMove})) << c.spider.x;
      EXPECT_EQ(a.end_t, 1.0f) << c.spider.x;
    }
    EXPECT_EQ(a.hurried, c.spider.x < 56.0f) << c.spider.x;
  }
  creature.obstacles = nullptr;
}

// What is ahead is judged by the way the walk goes along the path, not by
// the way the walker faces: half way through a turn it faces across its
// path, and one beside it would count as ahead whichever way it then walked
// (two side by side turned to and fro for ever).
TEST_F(Meeting, AheadIsTheWayThePathGoes) {
  const struct {
    Vec3 other;
    float end_t;
    bool reacts;
  } cases[] = {
      {{49.5f, 1.8f, 0.0f}, 1.0f, false},  // beside and behind the way it goes
      {{50.5f, 1.8f, 0.0f}, 1.0f, true},   // beside and ahead
      {{49.5f, 1.8f, 0.0f}, 0.0f, true},   // walking the other way: ahead
  };
  for (const auto& c : cases) {
    creature.instances.clear();
    creature.instances.reserve(2);
    CreatureInstance& a = place(50.0f, Vec3(0, 1, 0));  // facing across the path
    a.end_t = c.end_t;
    CreatureInstance& b = place(c.other.x, Vec3(-1, 0, 0));
    b.position = c.other;
    b.state_stack = {kStateIdle};
    creature.avoid_others(a);
    const bool reacted = a.top_state() == kStateWait || a.end_t != c.end_t;
    EXPECT_EQ(reacted, c.reacts) << c.other.x << " towards " << c.end_t;
  }
}

// A walker whose step another body stopped makes way for it even when that
// body is not in front of its heading (its path bends ahead of it): it waits
// or turns back from an insect, and turns back, hurried, from the spider.
// Never blocked for good, it cannot stand against a body for ever.
TEST_F(Meeting, BlockedWalkerMakesWay) {
  // The path bends left at x = 50: the walker faces +x, its step goes +y.
  world.walk_paths.push_back(make_path(world.frame, {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}}));
  const struct {
    const char* what;
    bool spider;
  } cases[] = {{"an insect round the bend", false}, {"the spider round the bend", true}};
  for (const auto& c : cases) {
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      seed_random(seed);
      creature.instances.clear();
      creature.instances.reserve(2);
      std::vector<Body> spider;
      CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
      a.path_index = 1;
      a.t = 0.5f;
      a.speed = 4.0f;
      const Vec3 other(49.9f, c.spider ? 3.05f : 2.05f, 0.0f);  // just behind the heading's perpendicular
      if (c.spider) {
        spider.push_back({other, 2.0f});
      } else {
        CreatureInstance& b = place(other.x, Vec3(-1, 0, 0));
        b.position = other;
        b.state_stack = {kStateIdle};
      }
      creature.obstacles = &spider;
      creature.step_instances(0.05f);
      EXPECT_LT(a.t, 0.51f) << c.what;  // the step was not taken
      const bool turned_back = a.top_state() == kStateMove && a.end_t == 0.0f;
      if (c.spider) {
        EXPECT_TRUE(turned_back) << c.what;
        EXPECT_EQ(a.turn_rate, kHurriedTurnRate) << c.what;
      } else {
        EXPECT_TRUE(turned_back || a.top_state() == kStateWait) << c.what << " " << seed;
      }
    }
  }
  creature.obstacles = nullptr;
}

// From rest a walker takes a second to reach its speed; one the spider
// hurries darts off, reaching its hurried speed (two and a half times) in a
// quarter of a second.
TEST_F(Meeting, HurriedWalkerDartsOff) {
  const struct {
    bool hurried;
    int steps;  // of 0.05 s
    float speed;
  } cases[] = {
      {false, 5, 4.0f * 0.25f},
      {false, 20, 4.0f},
      {true, 5, 10.0f},
      {true, 2, 10.0f * 0.4f},
  };
  for (const auto& c : cases) {
    creature.instances.clear();
    CreatureInstance& a = place(10.0f, Vec3(1, 0, 0));
    a.hurried = c.hurried;
    for (int i = 0; i < c.steps; ++i) creature.do_move(a);
    EXPECT_NEAR(a.speed, c.speed, 1e-4f) << c.hurried << " " << c.steps;
  }
}

// One standing to turn (at a bend, or away from another insect) when the
// spider comes near finishes the turn at the hurried rate; with the spider
// out of reach it turns at the usual one.
TEST_F(Meeting, TurnsQuicklyWithTheSpiderNear) {
  const struct {
    Vec3 spider;
    float rate;
  } cases[] = {
      {{55.0f, 0.0f, 0.0f}, kHurriedTurnRate},  // the way it faced, 5 apart
      {{46.0f, 0.0f, 0.0f}, kHurriedTurnRate},  // the way it turns to
      {{58.0f, 0.0f, 0.0f}, kTurnRate},         // out of reach
  };
  for (const auto& c : cases) {
    std::vector<Body> spider{{c.spider, 2.0f}};
    creature.obstacles = &spider;
    creature.instances.clear();
    CreatureInstance& a = place(50.0f, Vec3(1, 0, 0));
    a.push_turn(Vec3(-1, 0, 0));
    creature.step_instances(0.01f);
    EXPECT_EQ(a.top_state(), kStateTurn) << c.spider.x;
    EXPECT_EQ(a.turn_rate, c.rate) << c.spider.x;
    EXPECT_EQ(a.end_t, 1.0f) << c.spider.x;  // the turn is not undone
  }
  creature.obstacles = nullptr;
}

TEST_F(CreatureBehaviour, WaitCountsDownThenPops) {
  CreatureInstance& ant = creature.add_instance();
  ant.push_wait(0.1f);
  ant.speed = 3.0f;
  EXPECT_EQ(creature.do_wait(ant), 1);
  EXPECT_EQ(ant.speed, 0.0f);
  EXPECT_EQ(creature.do_wait(ant), 2);
  EXPECT_EQ(ant.top_state(), kStateIdle);
}

// A flyer fast for its size must still arrive instead of circling its target.
TEST_F(CreatureBehaviour, FlightsArriveFromAnyDirection) {
  world.walk_paths.clear();
  creature.step_dt = 1.0f / 60.0f;
  for (const float radius : {0.5f, 1.0f, 3.0f}) {
    creature.display_radius = radius;
    for (int k = 0; k < 12; ++k) {
      creature.instances.clear();
      CreatureInstance& bird = creature.add_instance();
      bird.position = Vec3();
      const float angle = 0.5236f * static_cast<float>(k);
      bird.push_fly(Vec3(std::cos(angle) * 60.0f, std::sin(angle) * 60.0f, static_cast<float>(k % 3) * 20.0f - 20.0f));
      int frames = 0;
      while (bird.top_state() == kStateFly && frames < 60 * 60) {
        creature.do_fly(bird);
        ++frames;
      }
      EXPECT_EQ(bird.top_state(), kStateIdle) << radius << " " << k;
      EXPECT_TRUE(finite(bird.position));
    }
  }
}

TEST_F(CreatureBehaviour, FlightReachesItsTargetsInStackOrder) {
  world.walk_paths.clear();
  CreatureInstance& bird = creature.add_instance();
  creature.display_radius = 1.0f;
  bird.position = Vec3();
  bird.push_fly(Vec3(0.0f, 30.0f, 0.0f));   // flown second
  bird.push_fly(Vec3(30.0f, 0.0f, 10.0f));  // flown first
  int arrivals = 0;
  Vec3 first_arrival;
  for (int i = 0; i < 60 * 60 && bird.top_state() == kStateFly; ++i) {
    creature.step_dt = 1.0f / 60.0f;
    if (creature.do_fly(bird) == 2 && ++arrivals == 1) first_arrival = bird.position;
    ASSERT_TRUE(finite(bird.position));
  }
  EXPECT_EQ(arrivals, 2);
  EXPECT_LT(vec_distance(first_arrival, Vec3(30.0f, 0.0f, 10.0f)), 1.0f);
  EXPECT_LT(vec_distance(bird.position, Vec3(0.0f, 30.0f, 0.0f)), 1.0f);
  EXPECT_TRUE(bird.fly_targets.empty());
}

}  // namespace
}  // namespace mossvale
