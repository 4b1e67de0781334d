#pragma once
// The spider: an animated model whose body is a node of the web, held on one
// link by a rigid attachment so that it rides every sway of the threads. It
// works through a stack of small tasks: walking along threads, laying a new
// thread (fixed at one point and dragged to another), resting, waiting,
// turning in place and, once the web is finished, wandering. The two planning
// tasks (weaving_plan.cpp) decide which threads to lay.
//
// Stepping builds everything on the CPU (placement, the thread being laid);
// drawing (spider_draw.cpp) only hands it to the device, so the spider steps
// without any device.
#include <cstdint>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/ribbons.h"
#include "creatures/scene_object.h"
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

class WebDraw;

// Values on the task stack.
enum SpiderTask : std::int32_t {
  Idle = 0,
  GoToHub = 1,
  Rest = 4,
  Turn = 5,
  Walk = 6,
  PlanRadius = 7,
  PlanSpiral = 8,
  StartThread = 9,
  FinishThread = 10,
  Wait = 12,
};

// A thread named by its role list and its index there. Indices stay valid
// while lists grow; pointers into the lists would not.
struct ThreadRef {
  WebThreadList* list = nullptr;
  std::int32_t index = -1;
};

// Handler results: stay on the stack, or done (the entry is removed).
inline constexpr int kTaskStays = 1;
inline constexpr int kTaskDone = 2;
inline constexpr int kWalkLost = 0;

class Spider : public SceneObject {
 public:
  Spider(Cobweb& web, std::string model_file_name = "spider.x");

  // The model at `world`.
  void draw() override;
  // The thread being laid, with the web's radius or spiral texture and
  // material (from `web_draw`); drawn with the web's threads.
  void draw_laying_thread();
  void step(float dt) override;
  // Builds lay_ribbon from the thread being laid (step does it every frame;
  // the scene again when the view changes how wide threads are drawn).
  void rebuild_laying_ribbon();
  // The half width of the ribbon of the thread being laid, before widening.
  float laying_half_width() const;

  // The web's arrays were emptied under the spider: it has no place on the
  // web any more, no thread in hand and no plan (set up anew by the scene).
  void forget_web();
  // The web was replaced by a loaded one: the thread in hand, the path and
  // every other index into the old web go, and the spider starts its plans
  // over (radii, then the spiral). The body keeps its attachment when the
  // loaded web has one at that place (a web grown with this spider on it).
  void restart_on_loaded_web();
  // The plans of a spider new to a web: the radii first, then the spiral.
  void start_plans();

  void push_task(std::int32_t task) { task_stack.push_back(task); }
  std::int32_t top_task() const { return task_stack.empty() ? Idle : task_stack.back(); }

  // Puts the body on a random frame thread or radius; nothing without a frame.
  void place_on_web();
  // Binds the body node (made on first use) rigidly to the thread's point.
  void attach_body(const WebThread& thread, float fraction);
  // Plans a walk to the thread's point and pushes Walk when a path exists.
  void walk_to(const ThreadRef& thread, float fraction);
  // Shortest of the two direction-steered searches into `path`; its result
  // (-1 no path, otherwise the number of links).
  int find_path(std::int32_t link, float t);
  int search_path(std::int32_t target_link, float t, WebThread& out, bool towards_a);
  // Remembers a thread to lay and pushes StartThread behind a walk to its start.
  int plan_lay(const ThreadRef& from, float from_t, const ThreadRef& to, float to_t,
               WebThreadList* list, std::int32_t index, float slack);
  void push_wait(float seconds);
  void push_rest(float seconds);
  void push_turn(const Vec3& target, const Vec3& offset);

  // Holds the dragged end s/5 above the body (when move_end) and sets the
  // rest lengths of the thread being laid.
  void update_laying_thread(bool move_end);
  void update_world();
  // Forward, up and the position rounded through the corner of the path near
  // P (ahead = index in path.nodes of the node the spider walks to).
  void orient_on_path(std::size_t ahead, const Vec3& p0, const Vec3& p, Vec3& forward, Vec3& up_out,
                      Vec3& rounded) const;
  // The web's arrays point at the body node through the attachment.
  std::int32_t body_node() const;
  std::int32_t body_link() const;
  Vec3 body_position() const;

  // Task handlers (result 1 stays, anything else removes the entry).
  int run_idle();
  int run_go_to_hub();
  int run_rest();
  int run_turn();
  int run_walk();
  int run_start_thread();
  int run_finish_thread();
  int run_wait();
  int run_plan_radius();
  int run_plan_spiral();
  // Whether an anchor from A at ta to B at tb would pass within one body size
  // of another frame node's distance from the centre, inside its angle.
  bool anchor_conflicts(const ThreadRef& a, float ta, const ThreadRef& b, float tb,
                        const WebThreadList& list);

  Cobweb* web;
  std::vector<std::int32_t> task_stack{Idle};
  std::int32_t body_attachment = -1;
  float body_mass = 0.5f;
  Vec3 position;
  Vec3 heading{0.0f, 1.0f, 0.0f};
  Vec3 up{0.0f, 0.0f, 1.0f};
  Vec3 model_forward{0.0f, 1.0f, 0.0f};
  Vec3 model_up{0.0f, 0.0f, 1.0f};
  Matrix4 world;
  ThreadRef lay_from_thread;
  ThreadRef lay_to_thread;
  float lay_from_t = 0.0f;
  float lay_to_t = 0.0f;
  float lay_slack = 1.0f;
  WebThread lay_thread;
  WebThreadList* lay_list = nullptr;
  RibbonBuffer lay_ribbon;
  std::int32_t lay_start_radius = -1;
  std::int32_t lay_end_radius = -1;
  std::int32_t lay_index = 0;
  float min_radius_angle = 0.2617994f;
  float radius_angle = 0.5235988f;
  float timer = 0.0f;
  float step_dt = 0.0f;
  float clock = 0.0f;
  float speed = 0.0f;
  float turn_rate = 1.5707964f;
  float max_speed = 6.0f;
  float min_speed = 4.5f;
  WebThread path;
  std::int32_t target_link = -1;
  float target_t = 0.0f;
  std::int32_t start_link = -1;
  float start_t = 0.0f;
  Vec3 turn_target;
  Vec3 turn_offset;
  // Where the radius and spiral textures live (the scene's web drawing);
  // null draws the thread being laid untextured.
  const WebDraw* web_draw = nullptr;
  // How wide threads are drawn (the scene's); null: at the web's own width.
  const ThreadLook* thread_look = nullptr;

  // How far the current Turn has gone (a turn about `up` that can never meet
  // its target gives up after one full circle).
  float turned = 0.0f;
  // Plans in a row that laid nothing (a plan that never fits gives up).
  int fruitless_plans = 0;
  std::size_t threads_at_last_plan = 0;
  // Simulated seconds since placement at which the two phases ended (-1: not yet).
  float elapsed = 0.0f;
  float radius_phase_end = -1.0f;
  float spiral_phase_end = -1.0f;

 private:
  int run_task(std::int32_t task);
  void play_animation(const char* name);
  Vec3 link_reference(std::int32_t link) const;
  std::size_t thread_count() const;
  bool plan_made_no_progress();
  // Removes the dragged free end node of the thread being laid.
  void drop_free_end(std::int32_t node);

  // Scratch reused by the searches and plans (no allocation once grown).
  std::vector<std::uint8_t> visited_;
  WebThread search_a_;
  WebThread search_b_;
  std::vector<std::int32_t> sector_order_;
  std::vector<float> sector_angle_;
};

// The task's name for status lines ("Idle", "Walk", ...; "?" for others).
const char* task_name(std::int32_t task);

// Resolves a thread reference; null when it names nothing.
WebThread* resolve(const ThreadRef& ref);

inline constexpr std::int32_t kMaxPlansWithoutProgress = 3;

}  // namespace mossvale
