// Walking on the web: planning a path over the web graph (a greedy
// depth-first search steered towards the target), following it at the
// swelling pace with a slow-down at the target, and facing along it with the
// corners of the path rounded within one body size.
#include <cmath>
#include <cstddef>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "spider/spider.h"
#include "device/math/directions.h"

namespace mossvale {

namespace {

std::size_t at(std::int32_t index) { return static_cast<std::size_t>(index); }

constexpr float kTwoPi = 6.2831855f;
// 2π/3 radians (120 degrees): run_walk turns the heading gradually up to this angle and hands any
// wider change to push_turn.
constexpr float kTurnInPlaceAngle = 2.0943952f;  // beyond this the spider stops and turns

}  // namespace

// The path is planned before anything is stored, so with no thread, no body link, no link at the
// fraction or no path the call returns and leaves the task stack and the target as they were.
// start_link and start_t keep where the walk began, for the corner rounding in orient_on_path.
void Spider::walk_to(const ThreadRef& ref, float fraction) {
  const WebThread* thread = resolve(ref);
  if (thread == nullptr || body_link() < 0) return;
  Vec3 point;
  float local_t = 0.0f;
  const std::int32_t link = web->locate_on_thread(*thread, fraction, point, &local_t);
  if (link < 0) return;
  if (find_path(link, local_t) <= 0) return;
  target_link = link;
  target_t = local_t;
  start_link = body_link();
  start_t = web->attachments[at(body_attachment)].t;
  push_task(Walk);
}

// Fills path and returns a positive value when a route exists, -1 otherwise. Off the target link
// it searches once leaving by each end of the current link and keeps the shorter route by
// thread_length; on a tie the route towards a wins.
int Spider::find_path(std::int32_t link, float t) {
  const std::int32_t current = body_link();
  if (current < 0) return -1;
  if (current == link) {
    // The target is on this very link: head for it, not for an end node.
    const float here = web->attachments[at(body_attachment)].t;
    // The body's t runs from node a (0) to node b (1), so a target with a smaller t lies towards
    // a.
    const int r = search_path(link, t, search_a_, t < here);
    path = search_a_;
    return r;
  }
  const int ra = search_path(link, t, search_a_, true);
  const int rb = search_path(link, t, search_b_, false);
  if (ra <= 0 && rb <= 0) return ra;
  bool take_a = ra > 0;
  if (ra > 0 && rb > 0) take_a = web->thread_length(search_a_) <= web->thread_length(search_b_);
  path = take_a ? search_a_ : search_b_;
  return take_a ? ra : rb;
}

// A greedy depth-first search in which out.nodes is the stack and o indexes its top node. From
// that node it takes the unvisited link whose far end points most nearly at the goal, and backs up
// one node at a dead end. A link is marked once it is taken, so no link is taken twice and the
// loop ends.
int Spider::search_path(std::int32_t target, float t, WebThread& out, bool towards_a) {
  const std::int32_t c = body_link();
  out.nodes.clear();
  out.links.clear();
  if (c < 0 || target < 0 || at(target) >= web->links.size()) return -1;
  const Vec3 goal = web->point_on_link(target, t);
  const WebLink& cl = web->links[at(c)];
  // The node behind the spider goes first and the node it faces second; the search grows from
  // index 1.
  out.nodes.push_back(towards_a ? cl.b : cl.a);
  out.nodes.push_back(towards_a ? cl.a : cl.b);
  out.links.push_back(c);
  if (c == target) return 2;

  visited_.assign(web->links.size(), 0);
  visited_[at(c)] = 1;
  // The thread being laid counts as visited, so no path runs along the dragged thread.
  for (const std::int32_t l : lay_thread.links)
    if (l >= 0 && at(l) < visited_.size()) visited_[at(l)] = 1;

  int o = 1;
  bool found = false;
  while (o >= 0 && !found) {
    const std::int32_t n = out.nodes[static_cast<std::size_t>(o)];
    const Vec3& pn = web->nodes[at(n)].position;
    std::int32_t best_link = -1;
    std::int32_t best_node = -1;
    // An angle between two directions is at most pi, so the first usable link always beats this
    // start value.
    float best = kTwoPi;
    for (const std::int32_t l : web->nodes[at(n)].links) {
      if (l < 0 || at(l) >= web->links.size() || visited_[at(l)] != 0) continue;
      const WebLink& link = web->links[at(l)];
      const std::int32_t m = link.a == n ? link.b : link.a;
      if (m < 0 || at(m) >= web->nodes.size()) continue;
      // The target link ends the search at once, whatever its angle.
      if (l == target) {
        best_link = l;
        best_node = m;
        break;
      }
      const float a = angle_between_directions(web->nodes[at(m)].position - pn, goal - pn);
      if (a < best) {
        best = a;
        best_link = l;
        best_node = m;
      }
    }
    // Entries above o stay in the vectors; they are overwritten when the slot is extended again
    // and trimmed after the loop.
    if (best_link < 0) {
      --o;  // dead end: back up one node
      continue;
    }
    const auto slot = static_cast<std::size_t>(o);
    if (out.links.size() <= slot) out.links.resize(slot + 1);
    out.links[slot] = best_link;
    ++o;
    if (out.nodes.size() <= slot + 1) out.nodes.resize(slot + 2);
    out.nodes[slot + 1] = best_node;
    if (best_link == target) found = true;
    visited_[at(best_link)] = 1;
  }
  if (!found) {
    out.nodes.clear();
    out.links.clear();
    return -1;
  }
  out.nodes.resize(static_cast<std::size_t>(o) + 1);
  out.links.resize(static_cast<std::size_t>(o));
  // Example: the body is on link c with node B ahead. If everything past B is exhausted and the
  // search leaves from the node behind, c and B are put in front, so the walk first runs back
  // along c.
  if (out.links.front() != c) {
    // The search went back through the first node: the walk starts along the
    // current link towards it.
    const std::int32_t other = cl.a == out.nodes.front() ? cl.b : cl.a;
    out.links.insert(out.links.begin(), c);
    out.nodes.insert(out.nodes.begin(), other);
    ++o;
  }
  return o;
}

// Finds the body's link in path and checks that the path's nodes around it are that link's ends;
// any mismatch gives kWalkLost. It then spends a step of speed × step_dt along the legs, crossing
// nodes where needed.
int Spider::run_walk() {
  const std::int32_t link = body_link();
  if (link < 0) return kWalkLost;
  WebAttachment& body = web->attachments[at(body_attachment)];
  Vec3 p = web->point_on_link(link, body.t);
  std::size_t k = 0;
  while (k < path.links.size() && path.links[k] != link) ++k;
  if (k >= path.links.size() || k + 1 >= path.nodes.size()) return kWalkLost;
  {
    const WebLink& l = web->links[at(link)];
    const std::int32_t n0 = path.nodes[k];
    const std::int32_t n1 = path.nodes[k + 1];
    if (!((n0 == l.a && n1 == l.b) || (n0 == l.b && n1 == l.a))) return kWalkLost;
  }
  if (target_link < 0 || at(target_link) >= web->links.size()) return kWalkLost;

  const float s = display_radius;
  const Vec3 goal = web->point_on_link(target_link, target_t);
  float step_len = speed * step_dt;
  const float near = vec_distance(goal, p);
  // Within half a body size of the goal the step shrinks linearly: the factor is 1 at s/2, 2/3 at
  // s/4 and 1/3 at the goal.
  if (near < s / 2.0f) step_len *= (near / (s / 2.0f) + 0.5f) / 1.5f;

  const Vec3 p0 = p;
  int result = kTaskStays;
  for (;;) {
    const std::int32_t current = path.links[k];
    const std::int32_t ahead = path.nodes[k + 1];
    // Arrival is checked before any move, so once the goal is within one step the body lands
    // exactly on it.
    if (current == target_link && vec_distance(goal, p) <= step_len) {
      result = kTaskDone;
      speed = 0.0f;
      p = goal;
      body.link = target_link;
      body.t = target_t;
      break;
    }
    const Vec3 seg = web->nodes[at(ahead)].position - p;
    const float seg_len = vec_length(seg);
    // The step ends on this leg. body.t is recomputed as the distance from node a, and a
    // zero-length link gives 0.
    if (step_len <= seg_len) {
      p += vec_normalized(seg) * step_len;
      const float len = web->link_length(current);
      body.link = current;
      body.t = len > 0.0f ? vec_distance(p, web->nodes[at(web->links[at(current)].a)].position) / len
                          : 0.0f;
      break;
    }
    // The step overshoots the node ahead, so the remainder carries onto the next leg.
    step_len -= seg_len;
    p = web->nodes[at(ahead)].position;
    ++k;
    if (k >= path.links.size() || k + 1 >= path.nodes.size()) return kWalkLost;
  }

  Vec3 forward;
  Vec3 body_up;
  Vec3 rounded;
  // k + 1 indexes the node ahead on the leg the body ended on. p0 is where the tick began, so
  // forward follows the actual motion.
  orient_on_path(k + 1, p0, p, forward, body_up, rounded);
  position = rounded;
  const float max_turn = turn_rate * step_dt;
  // The heading turns by at most turn_rate × step_dt per tick.
  if (angle_between_directions(heading, forward) <= kTurnInPlaceAngle)
    heading = turn_towards(heading, forward, max_turn, up);
  else
    push_turn(forward, position - body_position());
  // up turns about the heading when it must reverse exactly.
  up = turn_towards(up, body_up, max_turn, heading);

  update_world();  // settles `up`, above which the dragged end is held
  update_laying_thread(true);
  const std::int32_t now = body_link();
  play_animation(now >= 0 && web->links[at(now)].kind == FrameLink ? "move" : "on_thread");
  return result;
}

// On a frame link the up reference points from the body towards the web centre; on any other link,
// or with no link, it is the web normal.
Vec3 Spider::link_reference(std::int32_t link) const {
  if (link >= 0 && web->links[at(link)].kind == FrameLink)
    return vec_normalized(web->centre - body_position());
  return web->normal;
}

// forward is the direction moved, and up_out is perpendicular to it, leaning towards the link's
// reference. Within a body size of a path corner, both are blended with the neighbouring leg, and
// rounded moves p onto a curve that cuts the corner, so the body does not pivot on the node.
void Spider::orient_on_path(std::size_t ahead, const Vec3& p0, const Vec3& p, Vec3& forward,
                            Vec3& up_out, Vec3& rounded) const {
  // A tick that barely moved keeps the heading, so a zero vector is never normalised.
  forward = vec_distance(p, p0) <= 0.0001f ? heading : vec_normalized(p - p0);
  rounded = p;
  if (ahead == 0 || ahead >= path.nodes.size() || ahead - 1 >= path.links.size()) {
    up_out = perpendicular_towards(forward, web->normal);
    return;
  }
  const std::int32_t current = path.links[ahead - 1];
  const Vec3 r1 = link_reference(current);
  up_out = perpendicular_towards(forward, r1);

  auto node_pos = [&](std::size_t i) { return web->nodes[at(path.nodes[i])].position; };
  // A leg along `link` ends at the walk's real end point on the start or target link.
  auto leg_end = [&](std::int32_t link, const Vec3& far) {
    // On the start and target links the leg ends at the walk's real start or end point, so
    // rounding never reaches past them; -1 marks a link that is neither.
    const float t = link == target_link ? target_t : link == start_link ? start_t : -1.0f;
    if (t < 0.0f) return far;
    const WebLink& l = web->links[at(link)];
    const Vec3& a = web->nodes[at(l.a)].position;
    return a + (web->nodes[at(l.b)].position - a) * t;
  };

  const Vec3 a = node_pos(ahead - 1);
  const Vec3 b = node_pos(ahead);
  const float ab = vec_distance(a, b);
  const float f = ab > 0.0f ? vec_distance(p, a) / ab : 0.0f;
  Vec3 corner;
  Vec3 x;
  Vec3 other;
  std::int32_t other_link;
  float sign;
  // In the first half of a leg the corner is the node behind, which needs a previous leg; past
  // halfway it is the node ahead, which needs a next one. sign keeps the blended forward pointing
  // along the travel.
  if (f <= 0.5f) {
    if (ahead - 1 == 0) return;
    corner = a;
    x = leg_end(current, b);
    other_link = path.links[ahead - 2];
    other = leg_end(other_link, node_pos(ahead - 2));
    sign = -1.0f;
  } else {
    if (ahead + 1 >= path.nodes.size() || ahead >= path.links.size()) return;
    corner = b;
    x = leg_end(current, a);
    other_link = path.links[ahead];
    other = leg_end(other_link, node_pos(ahead + 1));
    sign = 1.0f;
  }

  const float s = display_radius;
  const Vec3 l1 = x - corner;
  const Vec3 l2 = other - corner;
  const float n1 = vec_length(l1);
  const float n2 = vec_length(l2);
  if (s <= 0.0f || n1 < s / 10.0f || n2 < s / 10.0f) return;
  // q1 and q2 lie one body size from the corner, but at most halfway along the leg: a leg of 4s
  // gives s, and a leg of 1.2s gives 0.6s.
  const Vec3 q1 = corner + l1 * std::fmin(s / n1, 0.5f);
  const Vec3 q2 = corner + l2 * std::fmin(s / n2, 0.5f);
  const float zone = vec_distance(q1, corner);
  if (zone <= 0.0f) return;
  // w is 0 at q1's distance from the corner and 1 at the corner. Outside that band, or for NaN,
  // the plain position stands.
  const float w = 1.0f - vec_distance(p, corner) / zone;
  if (!(w >= 0.0f && w <= 1.0f)) return;

  const Vec3 r2 = link_reference(other_link);
  // At w = 1 the reference is r1 + r2, midway between the references of the two links.
  const Vec3 blended = r1 * (1.0f - w) + (r1 + r2) * w;
  up_out = perpendicular_towards(forward, vec_normalized(blended));
  const Vec3 u1 = l1 / n1;
  const Vec3 u2 = l2 / n2;
  // Forward swings from the leg's own direction at w = 0 to the corner's bisector at w = 1.
  const Vec3 turned = vec_normalized((-u1) * (1.0f - w) + vec_normalized(u2 - u1) * w) * sign;
  if (vec_length_sq(turned) > 0.0f) forward = turned;

  const Vec3 r = corner - q1;
  const Vec3 m = ((corner - q1) + (q2 - corner)) / 2.0f;
  const Vec3 e = (q1 + corner + (q2 - q1) / 2.0f) / 2.0f;
  // A cubic Hermite curve in w that starts at q1 with tangent r. At w = 1 it reaches e, halfway
  // between the corner and the midpoint of q1q2, with tangent m. Check at w = 1: q1 + r + (−3q1 +
  // 3e − 2r − m) + (2q1 − 2e + r + m) = e.
  rounded = q1 + r * w + (q1 * -3.0f + e * 3.0f - r * 2.0f - m) * (w * w) +
            (q1 * 2.0f - e * 2.0f + r + m) * (w * w * w);
}

// The model's forward and up axes are first taken into the web's frame by the inverse rotation of
// the placing matrix. m1 then turns model forward onto the heading, and m2 turns the carried model
// up onto up about the heading. The product applies left to right, as Direct3D row-vector matrices
// do, and ends with the placing matrix.
void Spider::update_world() {
  up = perpendicular_towards(heading, up);
  const Matrix4 placing = web->placing_matrix != nullptr ? *web->placing_matrix : Matrix4();
  const Matrix4 r = inverse_rotation(placing);
  const Vec3 f = transform_point(model_forward, r);
  const Vec3 u = transform_point(model_up, r);
  const Matrix4 m1 = rotation_between(f, heading, u);
  const Vec3 u2 = transform_point(u, m1);
  const Matrix4 m2 = rotation_between(u2, up, heading);
  world = base_matrix * m1 * m2 * matrix_translation(position) * placing;
}

}  // namespace mossvale
