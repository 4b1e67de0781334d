#include "creatures/insects.h"

#include <algorithm>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/random.h"

namespace mossvale {

namespace {

constexpr float kPi = 3.14159265f;

// The walkers' common spawning rule: while fewer than max_instances exist the
// timer runs; when it runs out a new individual walks a free path end to end.
// An idle individual is removed while the timer has not run out, otherwise it
// walks again. `reset` draws the next timer value; `path_allowed` may refuse a
// drawn path (the draws still happen, nothing else changes).
template <typename Reset, typename Allowed>
void step_walkers(Creature& creature, float dt, Reset reset, Allowed path_allowed) {
  creature.step_instances(dt);
  if (static_cast<std::int32_t>(creature.instances.size()) < creature.max_instances) {
    creature.spawn_timer -= creature.step_dt;
    if (creature.spawn_timer < 0.0f) {
      const auto candidates = creature.candidate_paths();
      if (!candidates.empty()) {
        const std::int32_t p = candidates[random_int(0, static_cast<int>(candidates.size()) - 1)];
        const int d = random_int(0, 1);
        if (path_allowed(p)) {
          creature.add_instance().push_move(p, static_cast<float>(d), static_cast<float>(1 - d));
          creature.spawn_timer = reset(false);
        }
      }
    }
  }
  for (std::size_t i = 0; i < creature.instances.size(); ++i) {
    if (creature.instances[i].top_state() != kStateIdle) continue;
    creature.spawn_timer -= creature.step_dt;
    if (creature.spawn_timer >= 0.0f) {
      creature.remove_instance(i);
      break;
    }
    const auto candidates = creature.candidate_paths();
    if (candidates.empty()) continue;
    const std::int32_t p = candidates[random_int(0, static_cast<int>(candidates.size()) - 1)];
    const int d = random_int(0, 1);
    if (!path_allowed(p)) continue;
    creature.instances[i].push_move(p, static_cast<float>(d), static_cast<float>(1 - d));
    creature.spawn_timer = reset(true);
  }
}

}  // namespace

// The insects' models face -x with +z up, the Creature defaults.
Ant::Ant() : Creature("ant.x") {
  max_speed = 4.0f;
  max_instances = 3;
}

void Ant::step(float dt) {
  step_walkers(
      *this, dt, [](bool again) { return static_cast<float>(again ? random_int(0, 10) : random_int(0, 20)); },
      [](std::int32_t) { return true; });
}

Bug::Bug() : Creature("bug.x") {
  max_speed = 3.0f;
  spawn_timer = static_cast<float>(random_int(30, 40));
}

void Bug::step(float dt) {
  step_walkers(
      *this, dt, [](bool) { return static_cast<float>(random_int(25, 65)); },
      [](std::int32_t p) { return p != 0; });
}

Ladybird::Ladybird() : Creature("ladybird.x") {
  spawn_timer = static_cast<float>(random_int(5, 30));
}

void Ladybird::step(float dt) {
  for (CreatureInstance& instance : instances) take_off_from_spider(instance);
  step_instances(dt);
  if (static_cast<std::int32_t>(instances.size()) < max_instances) {
    spawn_timer -= step_dt;
    if (spawn_timer < 0.0f) plan_trip(add_instance());
  }
  for (std::size_t i = 0; i < instances.size(); ++i) {
    if (instances[i].top_state() != kStateIdle) continue;
    // A trip's last flight point may lie in sight: neither vanish there nor
    // jump to the start of a new trip, fly on until out of the picture.
    if (fly_out_of_sight(instances[i])) continue;
    spawn_timer -= step_dt;
    if (spawn_timer >= 0.0f) {
      remove_instance(i);
      break;
    }
    plan_trip(instances[i]);
  }
}

Vec3 way_out_of_sight(const ViewVolume& view, const Vec3& from, const Vec3& towards, float radius) {
  constexpr float kStep = 5.0f;
  constexpr float kReach = 800.0f;
  const Vec3 up(0.0f, 0.0f, 1.0f);
  Vec3 ahead = vec_length(towards) > 1e-4f ? vec_normalized(towards) : Vec3(1.0f, 0.0f, 0.0f);
  // The way it goes first, then turning further and further from it, level
  // and up and down: the shortest way out, each turn weighed as a longer way.
  Vec3 best = from;
  float best_cost = kReach * 4.0f;
  for (int turn = 0; turn <= 8; ++turn) {
    for (int side = -1; side <= 1; side += 2) {
      if (turn == 0 && side > 0) continue;
      for (int tilt = -1; tilt <= 1; ++tilt) {
        Vec3 d = ahead;
        rotate_about_axis(d, static_cast<float>(side * turn) * kPi / 8.0f, up);
        d = vec_normalized(d + up * (0.6f * static_cast<float>(tilt)));
        const float weight = 1.0f + 0.5f * static_cast<float>(turn) + 0.25f * static_cast<float>(tilt != 0);
        for (float s = kStep; s <= kReach && s * weight < best_cost; s += kStep) {
          const Vec3 q = from + d * s;
          if (view.sees(q, radius)) continue;
          best = q;
          best_cost = s * weight;
          break;
        }
      }
    }
  }
  return best;
}

bool Ladybird::take_off_from_spider(CreatureInstance& instance) {
  const int state = instance.top_state();
  if (state != kStateMove && state != kStateWait && state != kStateTurn) return false;
  const Body* spider = obstacle_near(instance);
  if (spider == nullptr) return false;
  while (instance.top_state() == kStateMove || instance.top_state() == kStateWait ||
         instance.top_state() == kStateTurn)
    instance.pop_state();
  instance.turn_rate = kTurnRate;
  instance.hurried = false;
  if (instance.top_state() == kStateFly) return true;
  // Up and away from the spider, about as far as a flight path goes.
  const Vec3 from = body(instance).centre;
  Vec3 away = from - spider->centre;
  away.z = std::max(away.z, 0.0f);
  const Vec3 to = from + vec_normalized(away + Vec3(0.0f, 0.0f, vec_length(away))) * 60.0f;
  instance.push_fly(to);
  ++flights;
  return true;
}

bool Ladybird::fly_out_of_sight(CreatureInstance& instance) {
  if (!in_view(instance)) return false;
  const Matrix4 m = path_matrix(instance);
  const Vec3 from = transform_point(instance.position, m);
  const Vec3 way = vec_length(instance.velocity) > 0.5f ? instance.velocity : instance.heading;
  // Three times the body's radius: arriving within one radius of the point
  // keeps the whole body a radius clear of the picture, so that in the step
  // before (a flight's step is well under a radius) it was out of it too and
  // it leaves the picture before it is taken away.
  const Vec3 to = way_out_of_sight(*view, from, transform_point(way, rotation_part(m)), 3.0f * display_radius);
  if (vec_distance(to, from) < display_radius) return false;
  instance.push_fly(to);
  ++flights_out_of_sight;
  return true;
}

void Ladybird::plan_trip(CreatureInstance& instance) {
  const auto candidates = candidate_paths();
  instance.velocity = Vec3();
  if (candidates.empty()) return;
  const std::int32_t p = candidates[random_int(0, static_cast<int>(candidates.size()) - 1)];
  const int b = random_int(0, 1);
  int k = random_int(0, 2);
  if (fly_paths == nullptr || fly_paths->empty() || p == 1) k = 0;

  if (p != 2) ++flights;  // every trip but the walk on path 2 flies off
  if (p == 0) {
    const int side = random_int(0, 1);
    const float sign = random_int(0, 1) == 1 ? 1.0f : -1.0f;
    const float e = static_cast<float>(random_int(10, 80));
    const float f = static_cast<float>(random_int(10, 80));
    const float g = sign * static_cast<float>(random_int(40, 80));
    const float h = sign * static_cast<float>(random_int(40, 80));
    if (side == 1) {
      instance.push_fly(Vec3(-100.0f, h, f - 80.0f));
      instance.push_fly(Vec3(160.0f, g, e - 80.0f));
      instance.push_fly(Vec3(200.0f, 0.0f, -80.0f));
      instance.push_move(0, 0.02f, 0.0f);
    } else {
      instance.push_fly(Vec3(100.0f, h, f - 80.0f));
      instance.push_fly(Vec3(-160.0f, g, e - 80.0f));
      instance.push_fly(Vec3(-200.0f, 0.0f, -80.0f));
      instance.push_move(0, 0.98f, 1.0f);
    }
  } else if (p == 2) {
    instance.push_move(2, static_cast<float>(b), static_cast<float>(1 - b));
  } else {
    const int a = random_int(0, 180);
    Vec3 r(1.0f, 0.0f, 0.0f);
    rotate_about_axis(r, (static_cast<float>(a) - 90.0f) / 180.0f * kPi, Vec3(0.0f, 0.0f, 1.0f));
    r = r * 80.0f + Vec3(0.0f, -150.0f, 0.0f);
    float stop = static_cast<float>(random_int(30, 70)) / 100.0f;
    if (p == 1) {
      stop = 0.3f;
      r = Vec3(0.0f, 0.0f, 150.0f);
    }
    if (k <= 0) {
      instance.push_fly(r);
    } else {
      const FramePath& path =
          (*fly_paths)[static_cast<std::size_t>(random_int(0, static_cast<int>(fly_paths->size()) - 1))];
      for (std::size_t i = path.points.size(); i-- > 0;)
        instance.push_fly(path.frame_matrix != nullptr ? transform_point(path.points[i], *path.frame_matrix)
                                                       : path.points[i]);
    }
    instance.push_move(p, static_cast<float>(b), stop);
  }
  spawn_timer = static_cast<float>(random_int(5, 15));
}

}  // namespace mossvale
