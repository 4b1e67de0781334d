#include "creatures/creature.h"

#include <algorithm>
#include <cmath>

#include "creatures/path_sampling.h"
#include "device/math/directions.h"
#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/math/random.h"

namespace mossvale {

namespace {

constexpr float kQuarterPi = 0.7853982f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThirdPi = 1.0471976f;
constexpr float kTurnAboutUp = 1.2566371f;       // turns this wide pivot about the up axis
constexpr float kNearlyOpposite = 2.8559933f;    // in flight: turn about up past this angle

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

// --- CreatureInstance ---------------------------------------------------

void CreatureInstance::push_move(std::int32_t path, float t0, float t1) {
  state_stack.push_back(kStateMove);
  state_age = 0.0f;
  t = t0;
  end_t = t1;
  path_index = path;
}

void CreatureInstance::push_turn(const Vec3& direction) {
  state_stack.push_back(kStateTurn);
  state_age = 0.0f;
  turn_target = direction;
}

void CreatureInstance::push_fly(const Vec3& point) {
  state_stack.push_back(kStateFly);
  state_age = 0.0f;
  fly_targets.push_back(point);
}

void CreatureInstance::push_wait(float seconds) {
  state_stack.push_back(kStateWait);
  state_age = 0.0f;
  wait_time = seconds;
}

void CreatureInstance::pop_state() {
  if (state_stack.size() <= 1) return;  // the idle bottom entry stays
  if (state_stack.back() == kStateFly && !fly_targets.empty()) fly_targets.pop_back();
  state_stack.pop_back();
  state_age = 0.0f;
}

int CreatureInstance::top_state() const { return state_stack.empty() ? kStateIdle : state_stack.back(); }

// --- Creature -------------------------------------------------------------

Creature::Creature(std::string model_file_name) : SceneObject(std::move(model_file_name)) {}

Creature::~Creature() = default;

Matrix4 Creature::path_matrix(const CreatureInstance& instance) const {
  if (walk_paths != nullptr && instance.path_index >= 0 &&
      static_cast<std::size_t>(instance.path_index) < walk_paths->size()) {
    const FramePath& path = (*walk_paths)[instance.path_index];
    if (path.frame_matrix != nullptr) return *path.frame_matrix;
  }
  return Matrix4{};
}

void Creature::set_animation(CreatureInstance& instance, std::string_view name, std::int32_t loops) {
  const int index = model.find_animation(name);
  if (index == instance.animation.index) return;
  instance.animation.index = index;
  instance.animation.loops_left = loops;
  instance.animation.time = 0.0f;
  instance.animation.length = index >= 0 ? model.animation_length(index) : 0.0f;
}

CreatureInstance& Creature::add_instance() {
  instances.emplace_back();
  CreatureInstance& instance = instances.back();
  instance.serial = next_serial_++;
  update_world(instance);
  return instance;
}

void Creature::remove_instance(std::size_t index) {
  if (index < instances.size()) instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(index));
}

void Creature::step_instances(float dt) {
  step_dt = dt;
  for (CreatureInstance& instance : instances) {
    const int before = instance.top_state();
    switch (before) {
      case kStateFly: do_fly(instance); break;
      case kStateTurn: do_turn(instance); break;
      case kStateMove: do_move(instance); break;
      case kStateWait: do_wait(instance); break;
      default: break;
    }
    if (before == kStateFly) fly_clear_of_others(instance);
    if (instance.top_state() == kStateMove)
      avoid_others(instance);
    else if (instance.top_state() == kStateWait || instance.top_state() == kStateTurn)
      keep_clear_of_obstacles(instance);
    // Each individual's animation runs with the simulation, so a take-off
    // ends (and the flight begins) without anything being drawn.
    advance_animation_state(instance.animation, dt, model.ticks_per_second());
    instance.state_age += dt;
  }
}

int Creature::do_wait(CreatureInstance& instance) {
  instance.wait_time -= step_dt;
  instance.speed = 0.0f;
  set_animation(instance, "wait", kLoopForever);
  if (instance.wait_time > 0.0f) return 1;
  instance.pop_state();
  return 2;
}

int Creature::do_move(CreatureInstance& instance) {
  if (walk_paths == nullptr || instance.path_index < 0 ||
      static_cast<std::size_t>(instance.path_index) >= walk_paths->size())
    return 0;
  const FramePath& path = (*walk_paths)[instance.path_index];
  if (!(path.length > 0.0f)) return 0;
  // With the spider near it darts off: full speed in a quarter of a second
  // instead of a whole one.
  const float top_speed = instance.hurried ? 2.5f * max_speed : max_speed;
  const float pick_up = instance.hurried ? 4.0f : 1.0f;
  instance.speed = std::min(top_speed, instance.speed + top_speed * pick_up * step_dt);
  const float step = instance.speed * step_dt / path.length;
  const float diff = instance.end_t - instance.t;
  const bool arrives = std::fabs(diff) < step;
  const float t = arrives ? instance.end_t : instance.t + step * sign_of(diff);
  PathSample sample;
  if (!sample_path(path, t, sample)) return 0;
  // A step into another body is not taken: the individual stands (its
  // avoidance decides what it does next) and sets off again from rest.
  instance.blocked = step_would_touch(instance, transform_point(sample.position, path_matrix(instance)));
  if (instance.blocked != CreatureInstance::Blocked::no) {
    instance.speed = 0.0f;
    set_animation(instance, "wait", kLoopForever);
    return 1;
  }
  instance.t = t;
  int result = 1;
  if (arrives) {
    result = 2;
    instance.pop_state();
  }
  Vec3 d = sample.direction * (diff < 0.0f ? -1.0f : 1.0f);
  const float a = angle_between_directions(instance.heading, d);
  if (a > kQuarterPi) {
    instance.push_turn(d);
    d = instance.heading;
  } else if (a > instance.turn_rate * step_dt) {
    turn_about(instance.heading, instance.turn_rate * step_dt, vec_cross(instance.heading, d), instance.up);
    d = instance.heading;
  }
  instance.position = sample.position;
  instance.heading = d;
  instance.up = sample.up;
  update_world(instance);
  set_animation(instance, result == 1 ? "move" : "wait", kLoopForever);
  return result;
}

int Creature::do_turn(CreatureInstance& instance) {
  const float step = instance.turn_rate * step_dt;
  instance.speed = 0.0f;
  const float a = angle_between_directions(instance.heading, instance.turn_target);
  if (a > step) {
    // Wide turns pivot about the up axis, in the sense that reaches the
    // target the short way round (exactly opposite: either way).
    const Vec3 cross = vec_cross(instance.heading, instance.turn_target);
    const Vec3 axis = a >= kTurnAboutUp ? (vec_dot(cross, instance.up) < 0.0f ? -instance.up : instance.up) : cross;
    turn_about(instance.heading, step, axis, instance.up);
  } else {
    instance.heading = instance.turn_target;
  }
  instance.heading = perpendicular_towards(instance.up, instance.heading);
  update_world(instance);
  set_animation(instance, "move", kLoopForever);
  if (a >= kQuarterPi) return 1;
  instance.turn_rate = kTurnRate;  // a hurried turn is over
  instance.pop_state();
  return 2;
}

int Creature::do_fly(CreatureInstance& instance) {
  if (instance.fly_targets.empty()) {  // a fly state always owns a target; be safe anyway
    instance.pop_state();
    return 2;
  }
  const int fly = model.find_animation("fly");
  const int take_off = model.find_animation("to_fly");
  const int current = instance.animation.index;
  if (take_off >= 0 && current == take_off) return 1;  // still taking off
  if (current < 0 || take_off < 0) {
    // Nothing playing, or no take-off to play: fly straight away.
    set_animation(instance, "fly", kLoopForever);
  } else if (current != fly) {
    set_animation(instance, "to_fly", kPlayOnce);
    return 1;
  }

  const Vec3 target = instance.fly_targets.back();
  const Matrix4 m = path_matrix(instance);
  const Vec3 a = transform_point(target, matrix_inverse(m));
  // The heading turns at least fast enough that the turning circle at the
  // current speed fits into the distance left; at the plain rate a fast
  // flyer circles a target it can never close in on.
  const float remaining = std::max(vec_distance(a, instance.position), display_radius);
  const float circle_rate = remaining > 0.0f ? 2.0f * vec_length(instance.velocity) / remaining : 0.0f;
  const float turn = std::max(instance.turn_rate * 2.1f, circle_rate) * step_dt;

  const Vec3 s = vec_normalized(transform_point(up_axis + instance.wobble, inverse_rotation(m)));
  const float g = angle_between_directions(instance.up, s);
  if (turn / 4.0f >= g) {
    instance.up = s;
    const float wy = static_cast<float>(random_int(0, 20)) / 100.0f - 0.1f;
    const float wx = static_cast<float>(random_int(0, 20)) / 100.0f - 0.1f;
    instance.wobble = Vec3(wx, wy, 0.0f);
  } else {
    turn_about(instance.up, turn / 4.0f, vec_cross(instance.up, s), instance.heading);
  }
  instance.heading = perpendicular_towards(instance.up, instance.heading);

  const Vec3 v = a - instance.position;
  const Vec3 h = perpendicular_towards(instance.up, v);
  const float j = angle_between_directions(instance.heading, h);
  if (j > kNearlyOpposite) {
    turn_about(instance.heading, turn, instance.up, instance.up);
  } else if (j > turn) {
    turn_about(instance.heading, turn, vec_cross(instance.heading, h), instance.up);
  } else {
    instance.heading = h;
  }
  const float k = std::min(angle_between_directions(instance.heading, v), kThirdPi);
  Vec3 wish = instance.heading;
  turn_about(wish, k, vec_cross(instance.heading, v), instance.up);
  wish = vec_normalized(wish) * instance.max_fly_speed;

  const float n = vec_distance(a, instance.position);
  const float near = 4.0f * display_radius;
  const float damping = n < near ? (near - n) / near * 0.6f + 0.6f : 0.6f;
  instance.velocity += (wish - instance.velocity * damping) * step_dt;
  const float speed = vec_length(instance.velocity);
  if (speed > instance.max_fly_speed) instance.velocity = instance.velocity * (instance.max_fly_speed / speed);
  instance.position += instance.velocity * step_dt;
  instance.position += vec_normalized(a - instance.position) * (vec_length(instance.velocity) / 12.0f) * step_dt;

  update_world(instance);
  if (vec_distance(a, instance.position) < display_radius) {
    instance.pop_state();
    return 2;
  }
  return 1;
}

void Creature::update_world(CreatureInstance& instance) {
  instance.heading = perpendicular_towards(instance.up, instance.heading);
  const Matrix4 m = path_matrix(instance);
  const Matrix4 r = inverse_rotation(m);
  const Vec3 f = transform_point(forward_axis, r);
  const Vec3 q = transform_point(up_axis, r);

  // Align the model's forward axis with the heading; exactly opposite
  // directions turn half way round about the model's up axis.
  const float a1 = angle_between_directions(f, instance.heading);
  Vec3 axis1 = vec_cross(f, instance.heading);
  if (vec_length(axis1) <= 1e-6f) axis1 = a1 > 1e-5f ? q : Vec3(0.0f, 0.0f, 1.0f);
  const Matrix4 r1 = a1 > 0.0f ? matrix_rotation_axis(axis1, a1) : Matrix4{};
  const Vec3 q1 = transform_point(q, r1);

  const float a2 = angle_between_directions(q1, instance.up);
  Vec3 axis2 = vec_cross(q1, instance.up);
  if (vec_length(axis2) <= 1e-6f) axis2 = a2 > 1e-5f ? instance.heading : Vec3(0.0f, 0.0f, 1.0f);
  const Matrix4 r2 = a2 > 0.0f ? matrix_rotation_axis(axis2, a2) : Matrix4{};

  const Matrix4 t = matrix_translation(instance.position);
  instance.world = base_matrix * (r1 * r2 * t * m);
}

std::vector<std::int32_t> Creature::candidate_paths() const {
  std::vector<std::int32_t> result;
  if (walk_paths == nullptr) return result;
  // A path is not offered while anyone is within five radii of either of its
  // ends, on that path or on any other: a walk never starts on top of an
  // individual that is passing by or standing near (paths meet and run side
  // by side at their ends).
  const float near = 5.0f * display_radius;
  auto end_taken = [&](const FramePath& path, const Vec3& end) {
    const Vec3 p = path.frame_matrix != nullptr ? transform_point(end, *path.frame_matrix) : end;
    for (const Creature* creature : *insects) {
      if (creature == nullptr) continue;
      for (const CreatureInstance& other : creature->instances)
        if (other.path_index >= 0 && vec_distance(creature->body(other).centre, p) < near) return true;
    }
    return false;
  };
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(walk_paths->size()); ++i) {
    const FramePath& path = (*walk_paths)[static_cast<std::size_t>(i)];
    if (insects != nullptr && !path.points.empty() &&
        (end_taken(path, path.points.front()) || end_taken(path, path.points.back())))
      continue;
    result.push_back(i);
  }
  return result;
}

Body Creature::body(const CreatureInstance& instance) const {
  return {transform_point(instance.position, path_matrix(instance)), display_radius};
}

bool Creature::in_view(const CreatureInstance& instance) const {
  return view != nullptr && view->sees(body(instance));
}

namespace {

// Bodies start to make way for each other this far apart, in sums of their
// radii: before they touch. The spider walks on while an individual turns
// about: it is given a wider berth.
constexpr float kClearance = 1.1f;
constexpr float kSpiderClearance = 2.2f;
// A walker's step never ends closer than this to another body, in sums of
// the two radii (a hair over touching, against rounding).
constexpr float kTouchMargin = 1.02f;

// Walk back the other way from where the individual stands (the next move
// step turns it about).
void turn_back(CreatureInstance& instance) {
  instance.pop_state();
  instance.push_move(instance.path_index, instance.t, instance.t >= instance.end_t ? 1.0f : 0.0f);
}

// The individual's place in world space, and the way it is going: along
// its path towards the walk's end while it walks (or waits or turns on the
// way), otherwise the way it faces. Not the way it faces on a path: half way
// through a turn it faces across the path, and what lies beside it would
// count as ahead whichever way it then walks.
void world_place(const Creature& creature, const CreatureInstance& instance, Vec3& position, Vec3& heading) {
  const Matrix4 m = creature.path_matrix(instance);
  position = transform_point(instance.position, m);
  heading = transform_point(instance.heading, rotation_part(m));
  if (creature.walk_paths == nullptr || instance.path_index < 0 ||
      static_cast<std::size_t>(instance.path_index) >= creature.walk_paths->size() ||
      std::find(instance.state_stack.begin(), instance.state_stack.end(), kStateMove) == instance.state_stack.end())
    return;
  PathSample sample;
  if (instance.end_t == instance.t ||
      !sample_path((*creature.walk_paths)[static_cast<std::size_t>(instance.path_index)], instance.t, sample))
    return;
  heading = transform_point(sample.direction * (instance.end_t > instance.t ? 1.0f : -1.0f), rotation_part(m));
}

}  // namespace

// The spider does not step aside: an individual that comes near it ahead
// turns back, and turns about seven times as fast as usual. One with the
// spider close behind walks on, away from it. A waiting one stops waiting
// either way, one turning (at a bend of its path, or away from another
// insect) finishes the turn as fast, and near the spider every individual
// walks at up to two and a half times its usual speed (the spider walks at
// 4.5 to 6).
const Body* Creature::obstacle_near(const CreatureInstance& instance) const {
  if (obstacles == nullptr) return nullptr;
  const Vec3 p = body(instance).centre;
  for (const Body& obstacle : *obstacles)
    if (vec_distance(obstacle.centre, p) < kSpiderClearance * (obstacle.radius + display_radius)) return &obstacle;
  return nullptr;
}

CreatureInstance::Blocked Creature::step_would_touch(const CreatureInstance& instance, const Vec3& to) const {
  const Vec3 from = body(instance).centre;
  auto blocks = [&](const Vec3& centre, float radius) {
    const float now = vec_distance(from, centre), then = vec_distance(to, centre);
    return then < kTouchMargin * (radius + display_radius) && then < now;
  };
  if (insects != nullptr)
    for (const Creature* creature : *insects) {
      if (creature == nullptr) continue;
      for (const CreatureInstance& other : creature->instances)
        if (&other != &instance && blocks(creature->body(other).centre, creature->display_radius))
          return CreatureInstance::Blocked::by_insect;
    }
  if (obstacles != nullptr)
    for (const Body& obstacle : *obstacles)
      if (blocks(obstacle.centre, obstacle.radius)) return CreatureInstance::Blocked::by_obstacle;
  return CreatureInstance::Blocked::no;
}

bool Creature::keep_clear_of_obstacles(CreatureInstance& instance) {
  instance.hurried = false;
  const Body* obstacle = obstacle_near(instance);
  if (obstacle == nullptr) return false;
  Vec3 p, h;
  world_place(*this, instance, p, h);
  const Vec3 v = obstacle->centre - p;
  instance.hurried = true;
  // Standing still to turn is no time to meet the spider: turn quickly.
  if (instance.top_state() == kStateTurn) {
    instance.turn_rate = kHurriedTurnRate;
    return false;
  }
  // Waiting for someone ahead is no place to meet the spider: walk on.
  if (instance.top_state() == kStateWait) instance.pop_state();
  // Ahead: the way it faces, or the way its path goes where the spider
  // stopped its last step (it faces along a bend only after walking it).
  const bool ahead = angle_between_directions(v, h) < kHalfPi ||
                     instance.blocked == CreatureInstance::Blocked::by_obstacle;
  if (!ahead) return false;
  if (instance.top_state() != kStateMove) return false;
  turn_back(instance);
  instance.turn_rate = kHurriedTurnRate;
  return true;
}

// A flyer passing a walker or the spider goes round it: its place is moved
// out to the clearance from the other body (the walker keeps to its path).
void Creature::fly_clear_of_others(CreatureInstance& instance) {
  const Matrix4 m = path_matrix(instance);
  Vec3 p = transform_point(instance.position, m);
  bool moved = false;
  auto keep_off = [&](const Vec3& centre, float radius) {
    const Vec3 v = p - centre;
    const float d = vec_length(v);
    const float limit = kClearance * (radius + display_radius);
    if (d >= limit || d < 1e-4f) return;
    p = centre + v * (limit / d);
    moved = true;
  };
  if (insects != nullptr)
    for (const Creature* creature : *insects) {
      if (creature == nullptr) continue;
      for (const CreatureInstance& other : creature->instances)
        if (&other != &instance) keep_off(transform_point(other.position, creature->path_matrix(other)), creature->display_radius);
    }
  if (obstacles != nullptr)
    for (const Body& obstacle : *obstacles) keep_off(obstacle.centre, obstacle.radius);
  if (!moved) return;
  instance.position = transform_point(p, matrix_inverse(m));
  update_world(instance);
}

// Another individual near and ahead (in the half in front of the heading, or
// in the way of the last step, closer than the two bodies' radii with a
// margin, so that they never touch, on the same path or on one beside it):
// turn back or wait 3 to 9 seconds.
// One reaction per step: a second would undo a turn back.
void Creature::avoid_others(CreatureInstance& instance) {
  if (keep_clear_of_obstacles(instance)) return;
  if (insects == nullptr) return;
  Vec3 p, h;
  world_place(*this, instance, p, h);
  for (const Creature* creature : *insects) {
    if (creature == nullptr) continue;
    const float limit = kClearance * (creature->display_radius + display_radius);
    for (const CreatureInstance& other : creature->instances) {
      if (&other == &instance) continue;
      const Vec3 v = transform_point(other.position, creature->path_matrix(other)) - p;
      const bool ahead = angle_between_directions(v, h) < kHalfPi ||
                         instance.blocked == CreatureInstance::Blocked::by_insect;
      if (vec_length(v) < limit && ahead) {
        if (random_int(0, 1) == 1)
          turn_back(instance);
        else
          instance.push_wait(static_cast<float>(random_int(3, 9)));
        return;
      }
    }
  }
}

}  // namespace mossvale
