// Laying a thread: walk to the start point, fix a new thread there with its
// free end held just above the body, walk to the end point dragging it, and
// fix it there; the finished thread joins its role list.
#include <algorithm>
#include <cstddef>

#include "device/math/geometry.h"
#include "device/math/random.h"
#include "spider/spider.h"

namespace mossvale {

namespace {

std::size_t at(std::int32_t index) { return static_cast<std::size_t>(index); }

constexpr float kLayStiffness = 80.0f;
constexpr float kLayDamping = 2.1f;
constexpr float kLayMass = 0.2f;
constexpr float kSpiralLayMass = 0.05f;

float rest_seconds() { return static_cast<float>(random_int(8, 20)) / 10.0f; }

void insert_at(std::vector<std::int32_t>& list, std::int32_t index, std::int32_t value) {
  const std::size_t i = std::min(at(std::max(index, 0)), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), value);
}

}  // namespace

int Spider::plan_lay(const ThreadRef& from, float from_t, const ThreadRef& to, float to_t,
                     WebThreadList* list, std::int32_t index, float slack) {
  // Fractions beyond a thread's ends name no point; the ends are meant.
  lay_from_thread = from;
  lay_from_t = std::clamp(from_t, 0.0f, 1.0f);
  lay_to_thread = to;
  lay_to_t = std::clamp(to_t, 0.0f, 1.0f);
  lay_list = list;
  lay_index = index;
  lay_slack = slack;
  push_task(StartThread);
  walk_to(from, lay_from_t);
  return 1;
}

int Spider::run_start_thread() {
  lay_thread.nodes.clear();
  lay_thread.links.clear();
  WebThread* from = resolve(lay_from_thread);
  if (from == nullptr) return kTaskDone;
  const float mass = lay_list == &web->spiral_threads ? kSpiralLayMass : kLayMass;
  const Vec3 end = body_position() + up * (display_radius / 3.0f);
  ThreadToPoint request;
  request.thread = &lay_thread;
  request.source = from;
  request.source_fraction = lay_from_t;
  request.target = end;
  request.segments = 0;
  request.mass = mass;
  request.stiffness = kLayStiffness;
  request.damping = kLayDamping;
  request.fixed = 0;
  request.slack = lay_slack;
  web->add_thread_to_point(request);
  if (lay_thread.links.empty()) {
    // No start point: nothing is laid; FinishThread then has nothing to fix.
    lay_thread.nodes.clear();
    return kTaskDone;
  }
  web->nodes[at(lay_thread.nodes.back())].fixed = 1;  // the free end follows the spider
  update_laying_thread(true);
  push_task(FinishThread);
  walk_to(lay_to_thread, lay_to_t);
  return kTaskDone;
}

void Spider::update_laying_thread(bool move_end) {
  if (lay_thread.links.empty() || lay_thread.nodes.size() < 2) return;
  const float s = display_radius;
  if (move_end) web->nodes[at(lay_thread.nodes.back())].position = position + up * (s / 5.0f);
  const float c = std::max(vec_distance(web->nodes[at(lay_thread.nodes.front())].position,
                                        web->nodes[at(lay_thread.nodes.back())].position),
                           s / 4.0f);
  float k = lay_slack;
  if (c < s)
    k = 1.0f;
  else if (c < 2.0f * s)
    k = 1.0f - (c - s) / s * (1.0f - lay_slack);
  const float rest = c / static_cast<float>(lay_thread.links.size()) * k;
  for (const std::int32_t l : lay_thread.links) web->links[at(l)].rest_length = rest;
}

void Spider::drop_free_end(std::int32_t node) {
  if (node < 0 || at(node) >= web->nodes.size()) return;
  if (at(node) + 1 == web->nodes.size()) {
    web->nodes.pop_back();
    return;
  }
  // Something appended nodes after it (nothing should while a thread is
  // laid). Removing it would shift every later index held by the web, the
  // drops and the leaves, so it stays as an inert point: fixed, unlinked.
  WebNode& n = web->nodes[at(node)];
  n.fixed = 1;
  n.velocity = Vec3();
  n.force = Vec3();
  n.links.clear();
}

int Spider::run_finish_thread() {
  const std::int32_t start_radius = lay_start_radius;
  const std::int32_t end_radius = lay_end_radius;
  lay_start_radius = -1;
  lay_end_radius = -1;
  WebThread* to = resolve(lay_to_thread);
  if (lay_thread.links.empty() || lay_thread.nodes.size() < 2 || lay_list == nullptr) {
    lay_thread.nodes.clear();
    lay_thread.links.clear();
    return kTaskDone;
  }
  const std::int32_t free_end = lay_thread.nodes.back();
  if (to != nullptr && !to->links.empty()) {
    // The dragged end goes first, so the split below appends the node that
    // takes its place.
    drop_free_end(free_end);
    Vec3 point;
    std::int32_t v = web->split_thread_at(*to, lay_to_t, point);
    if (v < 0) v = to->nodes.back();
    web->links[at(lay_thread.links.back())].b = v;
    lay_thread.nodes.back() = v;
  } else {
    // No end thread: the thread ends where the spider let go of it.
    web->nodes[at(free_end)].fixed = 0;
  }
  update_laying_thread(false);

  const bool radius = lay_list == &web->radii;
  const bool anchor = lay_list == &web->frame_threads;
  const std::int32_t index =
      static_cast<std::int32_t>(std::min(at(std::max(lay_index, 0)), lay_list->size()));
  lay_list->insert(lay_list->begin() + index, lay_thread);
  const WebThread& laid = (*lay_list)[at(index)];
  if (radius) {
    insert_at(web->radius_next_side_node, index, laid.nodes.back());
    insert_at(web->radius_prev_side_node, index, laid.nodes.back());
  }
  if (start_radius >= 0 && at(start_radius) < web->radius_next_side_node.size())
    web->radius_next_side_node[at(start_radius)] = laid.nodes.front();
  if (end_radius >= 0 && at(end_radius) < web->radius_prev_side_node.size())
    web->radius_prev_side_node[at(end_radius)] = laid.nodes.back();
  lay_thread.nodes.clear();
  lay_thread.links.clear();
  web->rebuild_adjacency();

  if (radius && web->radii.size() > 1) {
    push_rest(rest_seconds());
    walk_to(ThreadRef{&web->radii, index}, 0.0f);
  } else if (anchor) {
    push_rest(rest_seconds());
    push_task(GoToHub);
    walk_to(ThreadRef{&web->frame_threads, index}, 0.5f);
  }
  return kTaskDone;
}

}  // namespace mossvale
