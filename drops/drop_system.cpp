// The drop update (ageing, return from below, the trailing upper ball, the
// catch of falling drops) and the per-step surface build.
#include "drops/drop_system.h"

#include <algorithm>
#include <cmath>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/random.h"

namespace mossvale {
namespace {

// The grid the drops are polygonised on: 0.8 units over three cubes per axis.
const Vec3 kGridExtent(0.8f, 0.8f, 0.8f);
constexpr int kGridCubes = 3;
constexpr float kFoldedSquash = 0.65f;
constexpr float kSquashRate = 6.0f;
constexpr float kOffsetRate = 2.0f;
constexpr float kMaxBallGap = 0.7f;  // times size: the lower ball never hangs farther

}  // namespace

DropSystem::DropSystem(Cobweb& cobweb)
    : cobweb_(cobweb), surface_(kGridExtent, kGridCubes, kGridCubes, kGridCubes) {
  vertices_.reserve(kReservedVertices);
}

DropSystem::~DropSystem() = default;

void DropSystem::add_drop(const Vec3& position, float mass, float size) {
  const Vec3 p = position;
  Drop drop;
  drop.node_a = cobweb_.add_node(p, mass * 2.0f / 3.0f, 0);
  drop.node_b = cobweb_.add_node(p + Vec3(0.0f, -size, 0.0f), mass / 3.0f, 0);

  WebLink link;
  link.a = drop.node_a;
  link.b = drop.node_b;
  link.rest_length = size;
  link.stiffness = drop_stiffness;
  link.damping = drop_damping;
  link.kind = DropLink;
  cobweb_.links.push_back(link);

  WebAttachment attachment;
  attachment.link = -1;
  attachment.t = 0.0f;
  attachment.node = drop.node_a;
  attachment.rigid = 0;
  attachment.slide_factor = 0.2f;
  cobweb_.attachments.push_back(attachment);
  drop.attachment = static_cast<std::int32_t>(cobweb_.attachments.size() - 1);

  drop.size = size;
  drop.pos_a = drop.pos_b = drop.prev_a = drop.prev_b = p;
  drops_.push_back(drop);
  // The new link is the last one, so it ends both adjacency lists just as
  // rebuild_adjacency would put it there.
  const auto link_index = static_cast<std::int32_t>(cobweb_.links.size() - 1);
  cobweb_.nodes[static_cast<std::size_t>(drop.node_a)].links.push_back(link_index);
  cobweb_.nodes[static_cast<std::size_t>(drop.node_b)].links.push_back(link_index);
}

DropPlace DropSystem::place(const Drop& drop) const {
  if (!addresses_web(drop)) return DropPlace::Falling;
  const std::int32_t link = cobweb_.attachments[static_cast<std::size_t>(drop.attachment)].link;
  if (link < 0 || static_cast<std::size_t>(link) >= cobweb_.links.size()) return DropPlace::Falling;
  return cobweb_.links[static_cast<std::size_t>(link)].kind == DropPathLink ? DropPlace::OnDropPath
                                                                             : DropPlace::OnThread;
}

bool DropSystem::addresses_web(const Drop& drop) const {
  const auto in = [](std::int32_t i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; };
  return in(drop.node_a, cobweb_.nodes.size()) && in(drop.node_b, cobweb_.nodes.size()) &&
         in(drop.attachment, cobweb_.attachments.size());
}

// Drops whose nodes are no longer in the web (it was emptied) are left alone.
void DropSystem::step(float dt) {
  for (Drop& drop : drops_)
    if (addresses_web(drop)) update_drop(drop, dt);
  dt_ = dt;
  build_surface();
}

// A drop that fell out of the scene comes back 150 up, over the middle of a
// random link, at rest and free. Without links there is nowhere to bring it:
// it stays where it is.
void DropSystem::bring_back(Drop& drop) {
  if (cobweb_.links.empty()) return;
  const int k = random_int(0, static_cast<int>(cobweb_.links.size()) - 1);
  const WebLink& link = cobweb_.links[static_cast<std::size_t>(k)];
  Vec3 q = (cobweb_.nodes[static_cast<std::size_t>(link.a)].position +
            cobweb_.nodes[static_cast<std::size_t>(link.b)].position) * 0.5f;
  q.z = kReturnHeight;
  cobweb_.attachments[static_cast<std::size_t>(drop.attachment)].link = -1;
  WebNode& a = cobweb_.nodes[static_cast<std::size_t>(drop.node_a)];
  WebNode& b = cobweb_.nodes[static_cast<std::size_t>(drop.node_b)];
  a.position = q;
  a.velocity = Vec3();
  b.position = q + Vec3(0.0f, -drop.size, 0.0f);
  b.velocity = Vec3();
  drop.pos_a = drop.pos_b = drop.prev_a = drop.prev_b = q;
  drop.age = 0.0f;
  // The drawn balls start afresh too, rather than trailing up from below.
  drop.lag_a_active = 0;
  drop.lag_b_active = 0;
  drop.was_on_thread = 0;
  ++counters_.returns;
}

void DropSystem::update_drop(Drop& drop, float dt) {
  drop.age += dt;
  if (drop.pos_a.z < kReturnBelow) {
    bring_back(drop);
    return;
  }
  drop.prev_a = drop.pos_a;
  drop.prev_b = drop.pos_b;
  drop.pos_a = cobweb_.nodes[static_cast<std::size_t>(drop.node_a)].position;
  drop.pos_b = cobweb_.nodes[static_cast<std::size_t>(drop.node_b)].position;

  if (drop.lag_a_active) {
    const Vec3 d = drop.prev_a == drop.lag_a ? Vec3() : drop.pos_a - drop.prev_a;
    drop.lag_a += d;
    const float m = vec_length(d);
    const Vec3 e = drop.pos_a - drop.lag_a;
    if (vec_length(e) < m)
      drop.lag_a_active = 0;
    else
      drop.lag_a += vec_normalized(e) * m;
  }

  if (cobweb_.attachments[static_cast<std::size_t>(drop.attachment)].link >= 0) return;

  // Falling: a leaf's net catches first, otherwise the nearest thread.
  std::int32_t link = -1;
  Vec3 contact;
  catch_on_leaf(drop, link, contact);
  const bool on_leaf = link >= 0;
  if (!on_leaf) link = catch_on_thread(drop, contact);
  if (link >= 0) take_catch(drop, link, contact, on_leaf);
}

void DropSystem::build_surface() {
  surface_.clear_balls();
  for (Drop& drop : drops_)
    if (addresses_web(drop)) place_balls(drop);
  surface_.polygonize(vertices_);
}

void DropSystem::place_balls(Drop& drop) {
  const WebNode& node_a = cobweb_.nodes[static_cast<std::size_t>(drop.node_a)];
  const bool on_thread = cobweb_.attachments[static_cast<std::size_t>(drop.attachment)].link >= 0;
  Vec3 a = drop.pos_a;
  Vec3 b = drop.pos_b;
  bool folded = false;

  // A drop hanging behind its thread is folded to the front of it.
  if (on_thread) {
    Vec3 d = b - a;
    const float w = angle_between_directions(node_a.normal, d) - kHalfPi;
    if (w > 0.0f) {
      rotate_about_axis(d, 2.0f * w, vec_cross(d, node_a.normal));
      d *= float_cos(w);
      b = a + d;
      folded = true;
    }
  }

  // The lower ball trails when the drop is caught or lets go.
  if (on_thread && drop.was_on_thread == 0) {
    drop.was_on_thread = 1;
    if (drop.lag_b_active == 0 && vec_distance(drop.pos_b, b) > drop.size / 6.0f) {
      drop.lag_b_active = 1;
      drop.lag_b = drop.pos_b;
    }
  } else if (!on_thread && drop.was_on_thread == 1) {
    drop.was_on_thread = 0;
    if (drop.lag_b_active == 0 && vec_distance(b, drop.lag_b) > drop.size / 6.0f) drop.lag_b_active = 1;
  }
  if (drop.lag_b_active == 0) {
    drop.lag_b = b;
  } else {
    drop.lag_b += drop.pos_b - drop.prev_b;
    const float m = vec_distance(drop.prev_b, drop.pos_b);
    const Vec3 e = b - drop.lag_b;
    const float el = vec_length(e);
    if (el >= m && el > 0.0f)
      drop.lag_b += e * (m / el);
    else
      drop.lag_b_active = 0;
  }

  Vec3 first = drop.lag_a_active ? drop.lag_a : a;
  Vec3 second = drop.lag_b_active ? drop.lag_b : b;
  const float gap = vec_distance(first, second);
  const float max_gap = kMaxBallGap * drop.size;
  if (gap > max_gap) second = first + (second - first) * (max_gap / gap);

  drop.squash += ((folded ? kFoldedSquash : 1.0f) - drop.squash) * kSquashRate * dt_;
  drop.offset += ((folded ? drop.size / 2.0f : 0.0f) - drop.offset) * kOffsetRate * dt_;

  Vec3 e = node_a.normal;
  if (vec_length(e) >= 0.01f) {
    const Vec3 n = vec_normalized(e);
    first += n * drop.offset;
    second += n * (drop.offset / 2.0f);
  } else {
    e = Vec3(0.0f, 1.0f, 0.0f);
  }
  e *= drop.squash;
  surface_.add_ball(first, drop.size / 2.0f, e);
  surface_.add_ball(second, drop.size / 3.4f, Vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace mossvale
