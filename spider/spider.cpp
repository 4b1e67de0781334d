// The spider's task machine, its placement on the web and the small tasks
// (idle wandering, going to the hub, resting, turning, waiting).
#include "spider/spider.h"

#include <cmath>
#include <cstddef>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/random.h"

namespace mossvale {

namespace {

// Callers test for negatives first, since -1 would become a huge size_t.
std::size_t at(std::int32_t index) { return static_cast<std::size_t>(index); }

// clock only feeds the walking-speed sine; resetting it after 10000 s keeps float precision, at
// the cost of one jump in the target speed.
constexpr float kClockWrap = 10000.0f;
// Every animation is given this many loops, so in effect it repeats until another one replaces it.
constexpr std::int32_t kEndlessLoops = 1000000;

}  // namespace

// Values 2, 3 and 11 name no task and print "?".
const char* task_name(std::int32_t task) {
  switch (task) {
    case Idle: return "Idle";
    case GoToHub: return "GoToHub";
    case Rest: return "Rest";
    case Turn: return "Turn";
    case Walk: return "Walk";
    case PlanRadius: return "PlanRadius";
    case PlanSpiral: return "PlanSpiral";
    case StartThread: return "StartThread";
    case FinishThread: return "FinishThread";
    case Wait: return "Wait";
    default: return "?";
  }
}

// The list and the bounds are checked on every call, so a reference made before the list shrank
// yields null.
WebThread* resolve(const ThreadRef& ref) {
  if (ref.list == nullptr || ref.index < 0 || at(ref.index) >= ref.list->size()) return nullptr;
  return &(*ref.list)[at(ref.index)];
}

Spider::Spider(Cobweb& w, std::string model_file_name)
    : SceneObject(std::move(model_file_name)), web(&w) {
  task_stack.reserve(16);  // the deepest plan stacks about six tasks: pushing never allocates
}

// -1 when the attachment or its node lies outside the web's current arrays, e.g. after they were
// emptied.
std::int32_t Spider::body_node() const {
  if (body_attachment < 0 || at(body_attachment) >= web->attachments.size()) return -1;
  const std::int32_t n = web->attachments[at(body_attachment)].node;
  return n >= 0 && at(n) < web->nodes.size() ? n : -1;
}

std::int32_t Spider::body_link() const {
  if (body_attachment < 0 || at(body_attachment) >= web->attachments.size()) return -1;
  const std::int32_t l = web->attachments[at(body_attachment)].link;
  return l >= 0 && at(l) < web->links.size() ? l : -1;
}

Vec3 Spider::body_position() const {
  const std::int32_t n = body_node();
  return n < 0 ? position : web->nodes[at(n)].position;
}

void Spider::step(float dt) {
  // Written negated so that NaN also becomes 0, which dt < 0 would let through.
  if (!(dt >= 0.0f)) dt = 0.0f;
  step_dt = dt;
  clock += dt;
  if (clock > kClockWrap) clock = 0.0f;
  elapsed += dt;

  if (top_task() == Walk) {
    // The target swings between 4.5 and 6.0 with a period of pi clock seconds. A higher speed
    // drops to the target at once; a lower one gains dt of the gap, so 4.5 towards 6.0 with dt 0.1
    // gains 0.15.
    const float target =
        min_speed + (max_speed - min_speed) * (float_sin(2.0f * clock) + 1.0f) / 2.0f;
    if (speed >= target)
      speed = target;
    else
      speed += (target - speed) * dt;
  }

  // An empty stack is refilled so there is always a task to run.
  if (task_stack.empty()) task_stack.push_back(Idle);
  // The handler may push tasks; its own entry is the one it started from.
  const std::size_t entry = task_stack.size() - 1;
  const std::int32_t task = task_stack[entry];
  const int result = run_task(task);
  // Erasing by the remembered index keeps any tasks the handler pushed on top; Idle never leaves
  // the stack.
  if (result != kTaskStays && task != Idle)
    task_stack.erase(task_stack.begin() + static_cast<std::ptrdiff_t>(entry));

  SceneObject::step(dt);
  rebuild_laying_ribbon();
}

float Spider::laying_half_width() const {
  return lay_list == &web->spiral_threads ? spiral_half_width(*web) : radius_half_width(*web);
}

void Spider::rebuild_laying_ribbon() {
  // With no thread in hand, the ribbon keeps its last contents.
  if (lay_thread.links.empty()) return;
  const float width = laying_half_width();
  build_laying_ribbon(*web, lay_thread, lay_ribbon,
                      thread_look != nullptr ? drawn_half_width(width, *thread_look) : width);
}

void Spider::forget_web() {
  // One Idle, not an empty stack, so the spider only idles until new plans are pushed.
  task_stack.assign(1, Idle);
  body_attachment = -1;
  lay_thread.nodes.clear();
  lay_thread.links.clear();
  lay_list = nullptr;
  lay_from_thread = ThreadRef{};
  lay_to_thread = ThreadRef{};
  lay_start_radius = -1;
  lay_end_radius = -1;
  lay_ribbon.quad_count = 0;
  path.nodes.clear();
  path.links.clear();
  target_link = -1;
  start_link = -1;
  speed = 0.0f;
  timer = 0.0f;
  radius_angle = 0.5235988f;
  fruitless_plans = 0;
  threads_at_last_plan = 0;
  elapsed = 0.0f;
  // -1 lets run_task record the next end of each phase.
  radius_phase_end = -1.0f;
  spiral_phase_end = -1.0f;
}

void Spider::restart_on_loaded_web() {
  // Kept across forget_web, and restored only if the loaded web has that many attachments.
  const std::int32_t body = body_attachment;
  forget_web();
  if (body >= 0 && at(body) < web->attachments.size()) body_attachment = body;
  start_plans();
}

void Spider::start_plans() {
  // Spiral first, so PlanRadius is on top and runs first; PlanSpiral only runs once the radius
  // plan has left the stack.
  push_task(PlanSpiral);
  push_task(PlanRadius);
}

int Spider::run_task(std::int32_t task) {
  switch (task) {
    case Idle: return run_idle();
    case GoToHub: return run_go_to_hub();
    case Rest: return run_rest();
    case Turn: return run_turn();
    case Walk: return run_walk();
    case PlanRadius: {
      const int r = run_plan_radius();
      // Only the first time the plan leaves the stack is recorded, in elapsed seconds.
      if (r != kTaskStays && radius_phase_end < 0.0f) radius_phase_end = elapsed;
      return r;
    }
    case PlanSpiral: {
      const int r = run_plan_spiral();
      if (r != kTaskStays && spiral_phase_end < 0.0f) spiral_phase_end = elapsed;
      return r;
    }
    case StartThread: return run_start_thread();
    case FinishThread: return run_finish_thread();
    case Wait: return run_wait();
    default: return kTaskStays;  // an unknown value does nothing and stays
  }
}

void Spider::play_animation(const char* name) {
  const int index = model.find_animation(name);
  // An animation already playing is not restarted, so calling this every frame keeps its time
  // running.
  if (index < 0 || model.animation_state().index == index) return;
  AnimationState state;
  state.index = index;
  state.loops_left = kEndlessLoops;
  state.time = 0.0f;
  state.length = model.animation_length(index);
  model.play(state);
}

void Spider::place_on_web() {
  if (web->frame_threads.empty()) return;
  // Only k == 1 chooses a radius; otherwise, or with no radii, a frame thread is used.
  const int k = random_int(0, 2);
  if (!web->radii.empty() && k == 1) {
    const int r = random_int(0, static_cast<int>(web->radii.size()) - 1);
    // A radius is entered at 30 ... 70 % of its length; frame thread 0 is entered at its start,
    // any other at its middle.
    const float fraction = static_cast<float>(random_int(30, 70)) / 100.0f;
    attach_body(web->radii[at(r)], fraction);
  } else {
    const int b = random_int(0, static_cast<int>(web->frame_threads.size()) - 1);
    attach_body(web->frame_threads[at(b)], b == 0 ? 0.0f : 0.5f);
  }
}

void Spider::attach_body(const WebThread& thread, float fraction) {
  Vec3 point;
  float local_t = 0.0f;
  // -1 when the point cannot be placed; the body then stays where it was.
  const std::int32_t link = web->locate_on_thread(thread, fraction, point, &local_t);
  if (link < 0) return;
  // The body node and its attachment are made only once; later calls only move the attachment.
  if (body_node() < 0) {
    const std::int32_t node = web->add_node(point, body_mass, 0);
    WebAttachment a;
    a.link = -1;
    a.t = 0.0f;
    a.node = node;
    a.rigid = 0;
    a.slide_factor = 1.0f;
    web->attachments.push_back(a);
    body_attachment = static_cast<std::int32_t>(web->attachments.size() - 1);
  }
  WebAttachment& a = web->attachments[at(body_attachment)];
  a.link = link;
  a.t = local_t;
  a.slide_factor = 1.0f;
  a.rigid = 1;
  position = point;
  // Heading and up go back to the model's own axes, not to the thread's direction.
  heading = model_forward;
  up = model_up;
  update_world();
}

void Spider::push_wait(float seconds) {
  // timer is shared by Wait, Rest and Idle, so a pushed wait replaces whatever countdown was
  // running.
  timer = seconds;
  push_task(Wait);
}

void Spider::push_rest(float seconds) {
  timer = seconds;
  push_task(Rest);
}

void Spider::push_turn(const Vec3& target, const Vec3& offset) {
  turn_target = target;
  turn_offset = offset;
  turned = 0.0f;
  push_task(Turn);
}

int Spider::run_idle() {
  timer -= step_dt;
  play_animation("wait");
  position = body_position();
  update_world();
  // Idle stays on the stack. When its timer runs out it pushes one action and sets a new pause of
  // 2 ... 15 s, which counts down only while Idle is on top again.
  if (timer >= 0.0f) return kTaskStays;
  const int k = random_int(0, 1);
  if (k == 1 && !web->spiral_threads.empty()) {
    // GoToHub lies under the walk, so after reaching the spiral thread the spider goes on to
    // radius 0. If no path is found, GoToHub runs on the next step.
    push_task(GoToHub);
    const int s = random_int(0, static_cast<int>(web->spiral_threads.size()) - 1);
    walk_to(ThreadRef{&web->spiral_threads, s}, 0.5f);
  } else {
    const float sign = random_int(0, 1) == 0 ? -1.0f : 1.0f;
    // 0.62 ... 1.57 radians to either side.
    const float angle = sign * static_cast<float>(random_int(62, 157)) / 100.0f;
    Vec3 target = heading;
    rotate_about_axis(target, angle, up);
    push_turn(target, Vec3(0.0f, 0.0f, 0.0f));
    play_animation("move");
  }
  timer = static_cast<float>(random_int(2, 15));
  return kTaskStays;
}

int Spider::run_go_to_hub() {
  // Without radii the task simply ends.
  if (!web->radii.empty()) walk_to(ThreadRef{&web->radii, 0}, 0.0f);
  return kTaskDone;
}

int Spider::run_rest() {
  timer -= step_dt;
  for (const WebThread& r : web->radii) {
    if (r.links.empty()) continue;
    const std::int32_t first = r.links.front();
    WebLink& l = web->links[at(first)];
    // The rest length of each radius's first link eases towards 97 % of its current length, at a
    // rate of 0.4 per second. Rest 1.0, length 1.2 and dt 0.1 give 1.0 + 0.1·(1.164 − 1.0)·0.4 ≈
    // 1.0066.
    l.rest_length += step_dt * (0.97f * web->link_length(first) - l.rest_length) * 0.4f;
  }
  position = body_position();
  update_world();
  return timer >= 0.0f ? kTaskStays : kTaskDone;
}

int Spider::run_wait() {
  play_animation("wait");
  timer -= step_dt;
  // This test is > 0 while Rest uses >= 0, so a 0 s Wait ends in its first step.
  return timer > 0.0f ? kTaskStays : kTaskDone;
}

int Spider::run_turn() {
  const float step = step_dt * turn_rate;
  const float a = angle_between_directions(turn_target, heading);
  int result;
  if (a < step || turned >= 2.0f * kPi) {
    // Reached, or a full circle about `up` never came near the target (it
    // lies close to the up axis): face it directly.
    heading = vec_normalized(turn_target);
    result = kTaskDone;
  } else if (a > 1.0471976f) {
    rotate_about_axis(heading, step, up);
    turned += step;
    result = kTaskStays;
  } else {
    rotate_about_axis(heading, step, vec_cross(heading, turn_target));
    result = kTaskDone;
  }
  const std::int32_t link = body_link();
  // The offset is added only while the body sits on a thread link.
  if (link >= 0 && web->links[at(link)].kind == ThreadLink) position = body_position() + turn_offset;
  update_world();
  update_laying_thread(true);  // a dragged thread stays held above the turning body
  return result;
}

}  // namespace mossvale
