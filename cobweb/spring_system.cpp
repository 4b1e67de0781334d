// The physics step of the web network: forces, then integration, then the
// attached nodes moved along their links. No allocation happens here.
#include "cobweb/spring_system.h"

#include <cmath>
#include <cstddef>

#include "device/math/elementary.h"
#include "device/math/geometry.h"

namespace mossvale {

namespace {

// The wind clock resets to zero once it passes this value, so wind_time stays bounded; at each
// reset the wind direction and strength jump to their values at time zero.
constexpr float kWindClockWrap = 3141.5928f;

// True only for an index from zero up to count minus one. The sign is checked before the cast, so
// a negative index such as the -1 of a detached attachment never turns into a huge unsigned value.
bool valid_index(std::int32_t index, std::size_t count) {
  return index >= 0 && static_cast<std::size_t>(index) < count;
}

}  // namespace

// force_pass must run first, because integration reads the forces it leaves in each node.
// integration_pass also advances the wind, which force_pass then reads on the next step.
void SpringSystem::step(float dt) {
  force_pass();
  integration_pass(dt);
}

void SpringSystem::force_pass() {
  // Every force is cleared, fixed nodes included, because the link loop below adds to both ends
  // whether or not they are fixed.
  for (WebNode& n : nodes) n.force = Vec3(0.0f, 0.0f, 0.0f);

  for (WebNode& n : nodes) {
    if (n.fixed != 0) continue;
    if (wind_enabled != 0) n.force += wind_force;
    if (gravity_enabled != 0) n.force += gravity * n.mass;
    // With damping switched off, a fixed drag of 0.002 per unit of velocity still applies, so
    // motion still decays slowly.
    if (damping_enabled != 0)
      n.force += n.velocity * -damping;
    else
      n.force += n.velocity * -0.002f;
  }

  const std::size_t node_count = nodes.size();
  for (const WebLink& link : links) {
    // Links of these three kinds exert no spring force in this pass.
    if (link.kind == LeafLink || link.kind == DropPathLink || link.kind == FrameLink) continue;
    if (!valid_index(link.a, node_count) || !valid_index(link.b, node_count)) continue;
    WebNode& na = nodes[static_cast<std::size_t>(link.a)];
    WebNode& nb = nodes[static_cast<std::size_t>(link.b)];
    // Each drop link adds drop_pull, scaled by mass, to both of its ends, only while gravity is on
    // and on top of ordinary gravity.
    if (link.kind == DropLink && gravity_enabled != 0) {
      na.force += drop_pull * na.mass;
      nb.force += drop_pull * nb.mass;
    }
    const Vec3 d = nb.position - na.position;
    const float len = vec_length(d);
    if (len == 0.0f) continue;  // coinciding ends have no direction: no spring force
    float stretch = (len - link.rest_length) * link.stiffness / 2.0f;
    if (stretch < 0.0f) stretch = stretch / 4.0f;  // compression pushes a quarter as hard
    // Only the relative speed along the link is resisted: the velocity difference is projected on
    // the link and scaled by the link's damping.
    const float drag = vec_dot(nb.velocity - na.velocity, d) * link.damping / len;
    // When stretch plus drag is positive, f points from b toward a. Adding it to b and subtracting
    // it from a pulls the ends together; a negative sum pushes them apart.
    const Vec3 f = (d / len) * -(stretch + drag);
    na.force -= f;
    nb.force += f;
  }

  const std::size_t link_count = links.size();
  // This runs after the spring loop, so n.force already holds the node's full total. That total is
  // then handed on to the ends of the link the node sits on.
  for (const WebAttachment& at : attachments) {
    if (!valid_index(at.link, link_count) || !valid_index(at.node, node_count)) continue;
    const WebLink& link = links[static_cast<std::size_t>(at.link)];
    if (!valid_index(link.a, node_count) || !valid_index(link.b, node_count)) continue;
    WebNode& n = nodes[static_cast<std::size_t>(at.node)];
    WebNode& na = nodes[static_cast<std::size_t>(link.a)];
    WebNode& nb = nodes[static_cast<std::size_t>(link.b)];
    Vec3 transfer;
    // A rigid attachment passes on its whole force.
    if (at.rigid != 0) {
      transfer = n.force;
    } else {
      const Vec3 u = vec_normalized(nb.position - na.position);
      // h is the force component along the thread, scaled by slide_factor; transfer is the force
      // shortened by h along its own direction.
      const float h = vec_dot(n.force, u) * at.slide_factor;
      transfer = n.force - vec_normalized(n.force) * h;
      n.force = u * h;  // a sliding node keeps only its along-thread share
    }
    // Only a third of the transfer reaches the ends, split linearly by t. At t = 0.25, end a gets
    // 0.75/3 = 0.25 of it and end b 0.25/3 ≈ 0.083; a fixed end gets nothing.
    if (na.fixed == 0) na.force += transfer * (1.0f - at.t) / 3.0f;
    if (nb.fixed == 0) nb.force += transfer * at.t / 3.0f;
  }
}

void SpringSystem::update_wind(float dt) {
  wind_time += dt;
  if (wind_time > kWindClockWrap) wind_time = 0.0f;
  Vec3 w(-1.0f, 1.0f, 0.0f);
  // The base direction (-1, 1, 0) swings about the z axis by an amount that follows
  // sin(wind_time/8), so the wind turns back and forth slowly.
  rotate_about_axis(w, float_sin(wind_time / 8.0f), Vec3(0.0f, 0.0f, 1.0f));
  // A fast sine and a slow sine are mixed and scaled by 0.2, then negative values are clamped to
  // zero. The wind therefore blows in gusts from 0 to 0.2, with calm spells between them.
  float s = 0.2f * (0.3f * float_sin(wind_time) + 0.7f * float_sin(wind_time / 5.5f));
  if (s < 0.0f) s = 0.0f;
  wind_force = vec_normalized(w) * s;
}

void SpringSystem::integration_pass(float dt) {
  update_wind(dt);

  for (WebNode& n : nodes) {
    if (n.fixed != 0) continue;
    // Velocity is updated first and position then moves with the new velocity. Here the force is
    // multiplied by the mass, not divided by it.
    n.velocity += n.force * dt * n.mass;
    n.position += n.velocity * dt;
  }

  const std::size_t node_count = nodes.size();
  const std::size_t link_count = links.size();
  // Attached nodes are put back on their link at fraction t, overriding their own integration.
  // Attachments whose link index is invalid, including the -1 of a node that has left the web, are
  // skipped, so such a node moves freely.
  for (WebAttachment& at : attachments) {
    if (!valid_index(at.link, link_count) || !valid_index(at.node, node_count)) continue;
    const WebLink& link = links[static_cast<std::size_t>(at.link)];
    if (!valid_index(link.a, node_count) || !valid_index(link.b, node_count)) continue;
    WebNode& n = nodes[static_cast<std::size_t>(at.node)];
    const WebNode& na = nodes[static_cast<std::size_t>(link.a)];
    const WebNode& nb = nodes[static_cast<std::size_t>(link.b)];
    n.position = na.position + (nb.position - na.position) * at.t;
    n.normal = vec_normalized(na.normal * (1.0f - at.t) + nb.normal * at.t);
    // A rigid node has its velocity zeroed each step, so it never builds speed; only sliding nodes
    // go on to move_sliding_node.
    if (at.rigid != 0) {
      n.velocity = Vec3(0.0f, 0.0f, 0.0f);
      continue;
    }
    move_sliding_node(at, dt);
  }
}

// Moves a sliding node along its link by its along-link velocity; at the end
// of the link it passes to the neighbouring link best aligned with its motion
// bent downwards, or leaves the web when no link lies within a right angle.
void SpringSystem::move_sliding_node(WebAttachment& at, float dt) {
  WebNode& n = nodes[static_cast<std::size_t>(at.node)];
  const WebLink& link = links[static_cast<std::size_t>(at.link)];
  const Vec3 pa = nodes[static_cast<std::size_t>(link.a)].position;
  const Vec3 pb = nodes[static_cast<std::size_t>(link.b)].position;

  const Vec3 along = pb - pa;
  const float len_along = vec_length(along);
  // Velocity is cut to its component along the link, so the node can only slide. e is this step's
  // move and s its signed length along the link, whose sign picks the end the node is heading for.
  n.velocity = project_onto(n.velocity, along);
  const Vec3 e = n.velocity * dt;
  const float s = projection_length(e, along);
  const std::int32_t ahead = s >= 0.0f ? link.b : link.a;
  const float r = vec_distance(n.position, nodes[static_cast<std::size_t>(ahead)].position);
  // over is the distance left to the end ahead minus this step's travel. With 3 units to go and a
  // step of 5, over = -2, so the node passes the end with an excess of 2.
  const float over = r - std::fabs(s);

  if (over >= 0.0f) {
    n.position += e;
    if (len_along > 0.0f) at.t = vec_length(n.position - pa) / len_along;  // zero length: t kept
  } else {
    const float excess = std::fabs(over);
    // Candidate links are judged against the velocity bent by drop_pull times mass, so with a
    // downward pull, links leading downward win.
    const Vec3 want = n.velocity + drop_pull * n.mass;
    // The node is put on the end node first, so each candidate direction is measured from that
    // node.
    n.position = nodes[static_cast<std::size_t>(ahead)].position;

    std::int32_t next = -1;
    float best = 1.5707964f;  // only links within a right angle of the motion qualify
    Vec3 k;
    const std::size_t node_count = nodes.size();
    for (const std::int32_t candidate : nodes[static_cast<std::size_t>(ahead)].links) {
      if (candidate == at.link || !valid_index(candidate, links.size())) continue;
      const WebLink& c = links[static_cast<std::size_t>(candidate)];
      const std::int32_t other = c.a == ahead ? c.b : c.a;
      if (!valid_index(other, node_count)) continue;
      const Vec3 dir = nodes[static_cast<std::size_t>(other)].position - n.position;
      const float angle = angle_between_directions(dir, want);
      if (angle < best) {
        best = angle;
        next = candidate;
        k = dir;
      }
    }

    if (next < 0) {
      at.link = -1;  // a free end: the node leaves the web and falls
      n.position += vec_normalized(e) * excess;
      n.velocity = n.velocity / 1.8f;
    } else {
      const float len_k = vec_length(k);
      const Vec3 e2 = project_onto(vec_normalized(e) * excess, k);
      // If the leftover travel along the new link would reach its far end, the node stops at 95%
      // of that link. Its speed is set to the distance covered this step, r plus 0.95 of len_k,
      // divided by dt.
      if (vec_length(e2) >= len_k) {
        n.position += k * 0.95f;
        n.velocity = vec_normalized(n.velocity) * ((len_k * 0.95f + r) / dt);
      } else {
        n.position += e2;
      }
      at.link = next;
      const WebLink& nl = links[static_cast<std::size_t>(next)];
      // t is the distance from the new link's a end divided by its length, so a link entered from
      // its b end starts with t near 1.
      at.t = vec_length(n.position - nodes[static_cast<std::size_t>(nl.a)].position) / len_k;
    }
  }
  // A final drag removes dt times the velocity on every path, the detached one included; at dt =
  // 0.1 that is 10%.
  n.velocity -= n.velocity * dt;
}

}  // namespace mossvale
