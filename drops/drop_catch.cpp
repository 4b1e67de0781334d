// Catching falling drops: first on the leaves (a hit on the leaf surface, then
// the nearest link of the leaf's net), otherwise on the nearest thread the
// drop's path passed sideways from above; then the drop takes the link and
// hands its impact to the link's two end nodes.
#include <algorithm>
#include <cmath>

#include "device/math/geometry.h"
#include "device/math/segment.h"
#include "device/math/elementary.h"
#include "drops/drop_system.h"
#include "models/model_frame.h"

namespace mossvale {
namespace {

constexpr float kNoDistance = 100000.0f;
// A leaf is tested only when the drop's path passes this close to its origin.
constexpr float kLeafReach = 25.0f;
// The thread must lie beside the drop's path, not under or over it.
constexpr float kMinCatchAngle = 1.0471976f;
constexpr float kMaxCatchAngle = 2.0943952f;

bool valid_link(const Cobweb& web, std::int32_t link) {
  return link >= 0 && static_cast<std::size_t>(link) < web.links.size();
}

}  // namespace

float segment_distance(const Vec3& path_start, const Vec3& path_end, const Vec3& link_a,
                       const Vec3& link_b, Vec3& c1, Vec3& c2) {
  Vec3 q0, q1;
  const float d0 = closest_point_on_segment(link_a, link_b, path_start, &q0);
  const float d1 = closest_point_on_segment(link_a, link_b, path_end, &q1);
  c1 = path_start;
  c2 = q0;
  const Vec3 d = path_end - path_start;
  const float l = vec_length(d);
  // A path that did not move has no points between its ends.
  if (l == 0.0f) return d0;
  const float a0 = angle_between_directions(q0 - path_start, d);
  const float a1 = angle_between_directions(q1 - path_end, d);
  if (a1 == a0) return d0;
  const float x = (kHalfPi - a0) / (a1 - a0) * l;
  if (!(x >= 0.0f)) return d0;
  if (x > l) {
    c1 = path_end;
    c2 = q1;
    return d1;
  }
  c1 = path_start + d * (x / l);
  return closest_point_on_segment(link_a, link_b, c1, &c2);
}

bool DropSystem::catch_on_leaf(Drop& drop, std::int32_t& link, Vec3& contact) {
  link = -1;
  if (leaves_ == nullptr) return false;
  const Matrix4 placing = cobweb_.placing_matrix != nullptr ? *cobweb_.placing_matrix : Matrix4{};
  for (Leaf& leaf : *leaves_) {
    if (leaf.triangles == nullptr || leaf.frame == nullptr) continue;
    const Matrix4& combined = leaf.frame->combined;
    const Matrix4 to_leaf = placing * matrix_inverse(combined);
    const Segment path{transform_point(drop.prev_a, to_leaf), transform_point(drop.pos_a, to_leaf)};
    if (vec_length((path.start + path.end) * 0.5f) > kLeafReach) continue;
    Vec3 hit;
    bool found = false;
    for (const LeafTriangle& tri : *leaf.triangles) {
      if (segment_hits_triangle(path, tri.corners[0], tri.corners[1], tri.corners[2], hit)) {
        found = true;
        break;
      }
    }
    if (!found) continue;

    const Vec3 p = transform_point(hit, combined * matrix_inverse(placing));
    float best = kNoDistance;
    for (const std::int32_t l : leaf.attached_links) {
      if (!valid_link(cobweb_, l)) continue;
      const WebLink& wl = cobweb_.links[static_cast<std::size_t>(l)];
      const float d = closest_point_on_segment(cobweb_.nodes[static_cast<std::size_t>(wl.a)].position,
                                               cobweb_.nodes[static_cast<std::size_t>(wl.b)].position, p);
      if (d < best) {
        best = d;
        link = l;
      }
    }
    contact = p;
    const float m = vec_distance(drop.prev_a, drop.pos_a);
    if (m > 0.0f) {
      drop.pos_b = drop.pos_b + (drop.prev_b - drop.pos_b) * (vec_distance(p, drop.pos_a) / m);
      drop.pos_a = p;
    }
    const WebNode& a = cobweb_.nodes[static_cast<std::size_t>(drop.node_a)];
    leaf.impulse = transform_point(a.velocity, rotation_part(placing));
    leaf.hit_point = transform_point(a.position, placing);
    return true;
  }
  return false;
}

std::int32_t DropSystem::catch_on_thread(const Drop& drop, Vec3& contact) const {
  float best = kNoDistance;
  std::int32_t found = -1;
  Vec3 c1, c2;
  for (std::size_t k = 0; k < cobweb_.links.size(); ++k) {
    const WebLink& l = cobweb_.links[k];
    if (l.kind == DropLink || l.kind == LeafLink) continue;
    Vec3 p1, p2;
    const float d = segment_distance(drop.prev_a, drop.pos_a, cobweb_.nodes[static_cast<std::size_t>(l.a)].position,
                                     cobweb_.nodes[static_cast<std::size_t>(l.b)].position, p1, p2);
    if (d < best) {
      best = d;
      found = static_cast<std::int32_t>(k);
      c1 = p1;
      c2 = p2;
    }
  }
  if (found < 0 || !(best <= drop.size) || !(drop.prev_a.z > c2.z)) return -1;
  const float angle = angle_between_directions(c2 - c1, Vec3(0.0f, 0.0f, -1.0f));
  if (angle < kMinCatchAngle || angle > kMaxCatchAngle) return -1;
  contact = c1;
  return found;
}

void DropSystem::take_catch(Drop& drop, std::int32_t link, const Vec3& contact, bool on_leaf) {
  const WebLink& l = cobweb_.links[static_cast<std::size_t>(link)];
  WebNode& a = cobweb_.nodes[static_cast<std::size_t>(l.a)];
  WebNode& b = cobweb_.nodes[static_cast<std::size_t>(l.b)];
  const Vec3 along = b.position - a.position;
  const float len = vec_length(along);
  // Never exactly on a node, so the drop slides off the link's ends normally.
  const float t = std::clamp(len > 0.0f ? vec_dot(contact - a.position, vec_normalized(along)) / len : 0.5f,
                             0.01f, 0.99f);
  const Vec3 q = cobweb_.point_on_link(link, t);
  WebNode& node_a = cobweb_.nodes[static_cast<std::size_t>(drop.node_a)];
  WebNode& node_b = cobweb_.nodes[static_cast<std::size_t>(drop.node_b)];
  const Vec3 v = node_a.velocity;

  if (vec_length(v) < kCatchSpeed) {
    WebAttachment& at = cobweb_.attachments[static_cast<std::size_t>(drop.attachment)];
    at.link = link;
    at.t = t;
    if (vec_distance(contact, q) > drop.size / 8.0f) {
      drop.lag_a_active = 1;
      drop.lag_a = contact;
    }
    ++(on_leaf ? counters_.leaf_catches : counters_.thread_catches);
  }

  // The impact: the drop keeps the share of its motion along the thread's
  // normal, the rest goes into the thread's ends.
  Vec3 n = vec_normalized(a.normal + b.normal);
  if (vec_length(n) < 0.01f) {
    n = vec_normalized(b.velocity - a.velocity);
    rotate_about_axis(n, kHalfPi, vec_cross(n, vec_normalized(v)));
  }
  const float k = 1.0f - std::fabs(vec_dot(vec_normalized(v), n));
  const Vec3 given = v - v * k;
  node_a.velocity *= k;
  node_b.velocity *= k;
  if (!a.fixed) a.velocity += given * ((1.0f - t) / 3.0f);
  if (!b.fixed) b.velocity += given * (t / 3.0f);
}

}  // namespace mossvale
