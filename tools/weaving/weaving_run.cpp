/*
 * Runs the web-weaving simulation without the saver around it. The forest model is loaded, its
 * proto_frame is used through ModelProtoFrame as the web's placing frame, and the spider is made
 * on that web. start seeds the randomness and gives the spider its tasks; step advances web then
 * spider. figures measures the result: radii, extra anchors, spiral segments, the widest angular
 * gaps, hub offset, spiral reach and whether all positions are finite. Construction must succeed
 * before start or step, since failure paths return with the spider unmade or its resources
 * unloaded.
 */
#include "tools/weaving/weaving_run.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/random.h"
#include "resources/resources.h"
#include "scene/forest_size.h"

namespace mossvale::weaving {

const Mesh* ModelProtoFrame::mesh() const {
  if (frame_ == nullptr || frame_->meshes.empty()) return nullptr;
  // Only the first mesh of the frame is used, the mesh of its skin.
  return &frame_->meshes.front()->skin.mesh;
}

const Matrix4* ModelProtoFrame::combined_matrix() const {
  return frame_ != nullptr ? &frame_->combined : nullptr;
}

bool ModelProtoFrame::has_mesh() const { return mesh() != nullptr; }

std::size_t ModelProtoFrame::vertex_count() const {
  const Mesh* m = mesh();
  return m != nullptr ? m->vertex_count : 0;
}

Vec3 ModelProtoFrame::vertex_position(std::size_t i) const {
  // Calls mesh() without a check, so it needs has_mesh() to be true and i below vertex_count().
  return mesh()->position(static_cast<std::uint32_t>(i));
}

WeavingRun::WeavingRun(Device* draw_device) {
  ensure_resources_linked();
  // Without a drawing device the model loads into null_device.
  Device& device = draw_device != nullptr ? *draw_device : null_device;
  if (failed(forest.load(device))) {
    error_ = "forest.x did not load";
    return;
  }
  // Identity matrices fill in each frame's combined matrix, which combined_matrix hands to the
  // web.
  forest.update_frame_matrices(Matrix4());
  const ModelFrame* frame = forest.find_frame("proto_frame");
  if (frame == nullptr) {
    error_ = "forest.x has no proto_frame";
    return;
  }
  proto = std::make_unique<ModelProtoFrame>(frame);
  web.set_placing_frame(*proto);
  // Frame threads present after placing; figures counts any later ones as anchors.
  proto_threads_ = web.frame_threads.size();
  spider = std::make_unique<Spider>(web);
  if (failed(spider->create_device_resources(device))) {
    error_ = "spider.x did not load";
    return;
  }
  // The spider's size is a thirtieth of the forest's creature scale radius.
  spider->set_display_radius(creature_scale_radius(forest) / 30.0f);
  ok_ = !web.frame_threads.empty();
  if (!ok_) error_ = "the proto frame gave no frame thread";
}

void WeavingRun::start(std::uint32_t seed) {
  seed_random(seed);
  spider->place_on_web();
  spider->push_task(PlanSpiral);
  spider->push_task(PlanRadius);
}

void WeavingRun::step(float dt) {
  // The web steps before the spider, and time_ adds up over every step since construction.
  web.step(dt);
  spider->step(dt);
  time_ += dt;
}

bool WeavingRun::run_until_woven(float dt, float max_seconds) {
  // max_seconds is checked against the total time_, so time spent in earlier calls counts, and a
  // time already past it returns false at once.
  while (time_ < max_seconds) {
    step(dt);
    if (spider->spiral_phase_end >= 0.0f && spider->radius_phase_end >= 0.0f) return true;
  }
  return false;
}

namespace {

Vec3 any_direction_in_plane(const Vec3& n) {
  Vec3 e = vec_cross(n, Vec3(0.0f, 0.0f, 1.0f));
  // If n is nearly along z, the cross product is nearly zero, so x is used instead; the result is
  // a unit vector normal to n.
  if (vec_length_sq(e) < 1e-6f) e = vec_cross(n, Vec3(1.0f, 0.0f, 0.0f));
  return vec_normalized(e);
}

}  // namespace

float widest_sector_degrees(const Cobweb& web, bool at_rim) {
  if (web.radii.size() < 2) return 360.0f;
  // Angles about the normal in the web plane, measured from radius 0.
  const Vec3 n = web.normal;
  const Vec3 e1 = any_direction_in_plane(n);
  const Vec3 e2 = vec_cross(n, e1);
  std::vector<float> angles;
  for (const WebThread& r : web.radii) {
    // Radii with fewer than two nodes have no direction and are skipped.
    if (r.nodes.size() < 2) continue;
    // At the hub the direction runs from the first node to the second, at the rim from the first
    // to the last.
    const Vec3 d = web.nodes[static_cast<std::size_t>(at_rim ? r.nodes.back() : r.nodes[1])].position -
                   web.nodes[static_cast<std::size_t>(r.nodes.front())].position;
    float a = std::atan2(vec_dot(d, e2), vec_dot(d, e1));
    if (a < 0.0f) a += 2.0f * kPi;
    angles.push_back(a);
  }
  if (angles.size() < 2) return 360.0f;
  std::sort(angles.begin(), angles.end());
  // Angles lie in [0, 2π); the wrap gap closes the circle. For 10°, 100° and 200° the gaps are 90,
  // 100 and 10 + 360 - 200 = 170, so 170 is returned.
  float widest = angles.front() + 2.0f * kPi - angles.back();
  for (std::size_t i = 1; i < angles.size(); ++i) widest = std::max(widest, angles[i] - angles[i - 1]);
  return widest * 180.0f / kPi;
}

Figures WeavingRun::figures() const {
  Figures f;
  f.radii = web.radii.size();
  // min keeps the count at 0 when the web has fewer frame threads than after placing.
  f.anchors = web.frame_threads.size() - std::min(web.frame_threads.size(), proto_threads_);
  f.spiral_segments = web.spiral_threads.size();
  f.widest_at_hub_degrees = widest_sector_degrees(web, false);
  f.widest_at_rim_degrees = widest_sector_degrees(web, true);
  if (!web.radii.empty() && !web.radii[0].nodes.empty()) {
    const Vec3 hub = web.nodes[static_cast<std::size_t>(web.radii[0].nodes.front())].position;
    f.hub_offset = vec_distance(hub, web.centre);
    std::vector<float> ends;
    for (const WebThread& r : web.radii)
      if (!r.nodes.empty()) ends.push_back(vec_distance(web.nodes[static_cast<std::size_t>(r.nodes.back())].position, hub));
    std::sort(ends.begin(), ends.end());
    float reach = 0.0f;
    for (const WebThread& s : web.spiral_threads)
      for (const std::int32_t n : s.nodes) reach = std::max(reach, vec_distance(web.nodes[static_cast<std::size_t>(n)].position, hub));
    // ends holds at least radius 0's end, so indexing is valid; for an even count the upper of the
    // two middle values is taken.
    const float median_end = ends[ends.size() / 2];
    // Reach is given as a fraction of the median radius length, e.g. 0.8 over 1.0 gives 0.8; a
    // zero median gives 0.
    f.spiral_reach = median_end > 0.0f ? reach / median_end : 0.0f;
  }
  for (const WebNode& node : web.nodes)
    f.finite = f.finite && std::isfinite(node.position.x) && std::isfinite(node.position.y) &&
               std::isfinite(node.position.z);
  return f;
}

}  // namespace mossvale::weaving
