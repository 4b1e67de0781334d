#pragma once
// A population of independent individuals that share one model: each walks
// along the forest's paths, turns in place at sharp bends, waits, flies to
// target points and steers around the others, driven by its own stack of
// small behaviour states (the top state decides what it does in a frame).
#include <cstdint>
#include <string_view>
#include <vector>

#include "creatures/scene_object.h"
#include "creatures/view_volume.h"
#include "device/math/matrix4.h"
#include "device/math/vec3.h"
#include "models/frame_path.h"
#include "models/model.h"

namespace mossvale {

// Behaviour states; 0 is the bottom of every stack.
enum CreatureState : int {
  kStateIdle = 0,
  kStateFly = 2,
  kStateTurn = 5,
  kStateMove = 6,
  kStateWait = 11,
};

// Turning speeds, radians per second: the usual one, and the one of an
// individual turning with the spider near, which does not wait for it (half
// a turn in about half a second, before a spider walking at it arrives).
inline constexpr float kTurnRate = 0.8f;
inline constexpr float kHurriedTurnRate = 6.0f;

// Loop counts for set_animation.
inline constexpr std::int32_t kLoopForever = 1000000;
inline constexpr std::int32_t kPlayOnce = 1;

struct CreatureInstance {
  std::int32_t path_index = -1;
  float end_t = 0.0f;
  float t = 0.0f;
  float speed = 0.0f;
  float turn_rate = kTurnRate;  // kHurriedTurnRate while turning back from the spider
  float max_fly_speed = 30.5f;
  Vec3 velocity;
  float wait_time = 0.0f;
  Matrix4 world;
  Vec3 position{0.0f, 0.0f, -200.0f};
  std::vector<Vec3> fly_targets;  // a stack: the last element is the current target
  Vec3 turn_target;
  Vec3 heading{1.0f, 0.0f, 0.0f};
  Vec3 up{0.0f, 0.0f, 1.0f};
  Vec3 wobble;
  std::vector<int> state_stack{kStateIdle};  // the last element is the top
  AnimationState animation;
  // Seconds spent with the current top state (for the status tools).
  float state_age = 0.0f;
  // The spider is close: walk at up to 2.5 times the usual speed, away from it.
  bool hurried = false;
  // Tells individuals apart over their lives (for the status tools).
  std::uint32_t serial = 0;
  // What kept the last walking step from being taken (it would have run
  // into that body); the individual then makes way for it whichever way it
  // faces, so that none stands blocked for good.
  enum class Blocked { no, by_insect, by_obstacle } blocked = Blocked::no;

  void push_move(std::int32_t path, float t0, float t1);
  void push_turn(const Vec3& direction);
  void push_fly(const Vec3& point);
  void push_wait(float seconds);
  void pop_state();
  int top_state() const;
};

class Creature;
using CreatureList = std::vector<Creature*>;
using FramePathList = std::vector<FramePath>;

class Creature : public SceneObject {
 public:
  explicit Creature(std::string model_file_name);
  ~Creature() override;

  // Draws every individual with its own animation state swapped into the
  // shared model and its own placement; the device's world transform is kept.
  void draw() override;

  virtual void step_instances(float dt);
  virtual int do_wait(CreatureInstance& instance);
  virtual int do_move(CreatureInstance& instance);
  virtual int do_turn(CreatureInstance& instance);
  virtual int do_fly(CreatureInstance& instance);
  virtual void avoid_others(CreatureInstance& instance);

  Matrix4 path_matrix(const CreatureInstance& instance) const;
  void set_animation(CreatureInstance& instance, std::string_view name, std::int32_t loops);
  CreatureInstance& add_instance();
  void remove_instance(std::size_t index);
  void update_world(CreatureInstance& instance);
  std::vector<std::int32_t> candidate_paths() const;
  // The individual's body in world space: its place, display_radius round it.
  Body body(const CreatureInstance& instance) const;
  // Whether a viewer could see the individual (never without a view).
  bool in_view(const CreatureInstance& instance) const;
  // The first obstacle (the spider) near enough that the individual makes
  // way for it; null when none is.
  const Body* obstacle_near(const CreatureInstance& instance) const;
  // Whether a walking individual at world point `to` (instead of where it
  // stands) would touch another insect or the spider and be nearer to it
  // than now, and which: a step there is not taken.
  CreatureInstance::Blocked step_would_touch(const CreatureInstance& instance, const Vec3& to) const;

  float step_dt = 0.0f;
  float max_speed = 3.5f;
  Vec3 forward_axis{-1.0f, 0.0f, 0.0f};
  Vec3 up_axis{0.0f, 0.0f, 1.0f};
  float spawn_timer = 0.0f;
  std::int32_t max_instances = 1;
  std::vector<CreatureInstance> instances;
  const FramePathList* walk_paths = nullptr;
  const FramePathList* fly_paths = nullptr;
  const CreatureList* insects = nullptr;
  // What the camera sees (set by the scene); null: nothing counts as seen.
  const ViewVolume* view = nullptr;
  // Other bodies the individuals keep clear of, the spider's (set by the scene).
  const std::vector<Body>* obstacles = nullptr;
  // Trips that ended in a flight so far (for the status tools).
  std::int32_t flights = 0;

 private:
  // Reacts to an obstacle ahead of a walking (or waiting) individual; true
  // when it did.
  bool keep_clear_of_obstacles(CreatureInstance& instance);
  // Moves a flying individual out of any body it would overlap.
  void fly_clear_of_others(CreatureInstance& instance);
  std::uint32_t next_serial_ = 1;
};

}  // namespace mossvale
