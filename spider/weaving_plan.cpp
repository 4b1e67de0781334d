// The two planning tasks that decide the order in which the orb web grows.
// PlanRadius: the first thread across the frame, cut at the hub into two
// radii, then radii into the widest gaps (with anchor threads where a gap has
// nothing to hold a radius), with a threshold that shrinks until no gap is
// wide enough. PlanSpiral: the spiral from the hub outwards, one segment from
// radius to radius, six turns up to the shortest radius.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "device/math/elementary.h"
#include "device/math/geometry.h"
#include "device/math/random.h"
#include "spider/spider.h"

namespace mossvale {

namespace {

std::size_t at(std::int32_t index) { return static_cast<std::size_t>(index); }

// Rest-length factors for plan_lay. update_laying_thread scales a long thread's rest length by
// them, so a radius's links rest at 98% of its span and pull it taut.
constexpr float kRadiusSlack = 0.98f;
constexpr float kAnchorSlack = 0.97f;
constexpr float kSpiralSlack = 0.999f;
constexpr float kNoAnchorFactor = 1.6f;
constexpr float kAnchoredFactor = 1.9f;
// More radii than this cannot come from a shrinking threshold of pi/12; a
// plan that gets there has lost its way and stops.
constexpr std::size_t kMaxRadii = 64;

// Makes the per-radius and per-sector tables as long as the radius list, so
// that a plan whose thread was never laid cannot leave them out of step.
void sync_tables(Cobweb& web) {
  // Extra entries are cut. A missing entry takes the radius's outer end node, or -1 for an empty
  // radius. New sector entries have no anchor thread and are not anchored, and anchor indices past
  // the frame list go back to -1.
  const std::size_t n = web.radii.size();
  auto fit_nodes = [&](std::vector<std::int32_t>& table) {
    if (table.size() > n) table.resize(n);
    while (table.size() < n) {
      const WebThread& r = web.radii[table.size()];
      table.push_back(r.nodes.empty() ? -1 : r.nodes.back());
    }
  };
  fit_nodes(web.radius_next_side_node);
  fit_nodes(web.radius_prev_side_node);
  web.sector_anchor_thread.resize(n, -1);
  web.sector_anchored.resize(n, 0);
  for (std::int32_t& k : web.sector_anchor_thread)
    if (k >= static_cast<std::int32_t>(web.frame_threads.size())) k = -1;
}

// Position of a side node, or the radius's end when the table names none.
Vec3 side_position(const Cobweb& web, std::int32_t node, const WebThread& radius) {
  if (node >= 0 && at(node) < web.nodes.size()) return web.nodes[at(node)].position;
  return web.nodes[at(radius.nodes.back())].position;
}

}  // namespace

// Counts the threads laid in all three roles; a plan that adds none leaves this count unchanged.
std::size_t Spider::thread_count() const {
  return web->frame_threads.size() + web->radii.size() + web->spiral_threads.size();
}

// Zero in threads_at_last_plan means no plan is waiting to be judged. Otherwise consecutive plans
// that left the thread count unchanged are tallied, and the stored count is cleared so each plan
// is judged once. Returns true after kMaxPlansWithoutProgress fruitless plans.
bool Spider::plan_made_no_progress() {
  if (threads_at_last_plan == 0) return false;
  if (thread_count() == threads_at_last_plan)
    ++fruitless_plans;
  else
    fruitless_plans = 0;
  threads_at_last_plan = 0;
  return fruitless_plans >= kMaxPlansWithoutProgress;
}

// Plans one thread per call and returns kTaskStays so that the task runs again after the lay;
// kTaskDone ends the radius phase. The order is the first thread, its cut into two radii, radii
// into the widest sectors, anchor threads into wide unanchored sectors, and finally a smaller
// threshold.
int Spider::run_plan_radius() {
  if (web->frame_threads.empty() || body_link() < 0) return kTaskDone;
  if (plan_made_no_progress() || web->radii.size() >= kMaxRadii) return kTaskDone;
  const float threshold = radius_angle;
  // Taken before the threshold shrinks at the end; it decides whether another round is worth
  // trying.
  const float ratio = radius_angle / min_radius_angle;
  Vec3 hub = web->centre;
  // Once the first thread is cut, every radius starts at the hub node, which is radii[0]'s first
  // node.
  if (web->radii.size() >= 2 && !web->radii[0].nodes.empty())
    hub = web->nodes[at(web->radii[0].nodes.front())].position;

  if (web->radii.empty()) {
    // The first thread: from the frame point above the centre to the frame
    // point on the opposite side.
    Vec3 p1;
    std::int32_t k1 = -1;
    const Vec3 none(0.0f, 0.0f, 0.0f);
    // A negative t means that no frame point was found.
    float t1 = web->find_attach_point_in_list(hub, Vec3(0.0f, 0.0f, 1.0f), none, none,
                                              web->frame_threads, p1, k1);
    if (t1 < 0.0f) return kTaskDone;
    // A jitter of about ±0.05 along the frame thread. It is mirrored when it would leave [0, 1]
    // and dropped when both signs would: t1 = 0.98 with j = 0.04 becomes 0.94.
    float j = static_cast<float>(random_int(0, 100) - 50) / 1000.0f;
    if (t1 + j < 0.0f || t1 + j > 1.0f) j = -j;
    if (t1 + j < 0.0f || t1 + j > 1.0f) j = 0.0f;
    t1 += j;
    Vec3 p2;
    std::int32_t k2 = -1;
    // Searching along hub − p1 puts the second end on the far side of the hub from the first.
    const float t2 =
        web->find_attach_point_in_list(hub, hub - p1, none, none, web->frame_threads, p2, k2);
    if (t2 < 0.0f) return kTaskDone;
    plan_lay(ThreadRef{&web->frame_threads, k1}, t1, ThreadRef{&web->frame_threads, k2}, t2,
             &web->radii, 0, kRadiusSlack);
    threads_at_last_plan = thread_count();
    return kTaskStays;
  }

  if (web->radii.size() == 1) {
    // Cut the first thread at the hub, where the centre projects onto it.
    WebThread& first = web->radii[0];
    if (first.nodes.size() < 2) return kTaskDone;
    const Vec3 a = web->nodes[at(first.nodes.front())].position;
    const Vec3 b = web->nodes[at(first.nodes.back())].position;
    const float len = vec_distance(a, b);
    // The hub's projection as a fraction of the thread: ends 10 apart with the hub projecting 3
    // from a give 0.3. Anything outside [0.1, 0.9] becomes 0.5.
    float f = len > 0.0f ? projection_length(hub - a, b - a) / len : 0.5f;
    // Near either end (or beyond it) there is no hub worth the name.
    if (!(f >= 0.1f && f <= 0.9f)) f = 0.5f;
    Vec3 point;
    const std::int32_t node = web->split_thread_at(first, f, point);
    const auto it = std::find(first.nodes.begin(), first.nodes.end(), node);
    // The split node must lie strictly inside the thread, so that each half keeps at least one
    // link.
    if (node < 0 || it == first.nodes.begin() || it == first.nodes.end() || it + 1 == first.nodes.end())
      return kTaskDone;
    const auto p = static_cast<std::size_t>(it - first.nodes.begin());
    WebThread upper;  // hub back to the first node
    // Both halves start at the hub. With nodes [n0, n1, H, n3, n4] and p = 2, upper gets [H, n1,
    // n0] with the links reversed, and first keeps [H, n3, n4].
    upper.nodes.assign(first.nodes.rend() - static_cast<std::ptrdiff_t>(p + 1), first.nodes.rend());
    upper.links.assign(first.links.rend() - static_cast<std::ptrdiff_t>(p), first.links.rend());
    upper.fixed = 0;
    first.nodes.erase(first.nodes.begin(), first.nodes.begin() + static_cast<std::ptrdiff_t>(p));
    first.links.erase(first.links.begin(), first.links.begin() + static_cast<std::ptrdiff_t>(p));
    // The side-node tables start at each radius's outer end node.
    web->radius_next_side_node.resize(1, first.nodes.back());
    web->radius_prev_side_node.resize(1, first.nodes.back());
    web->radius_next_side_node.push_back(upper.nodes.back());
    web->radius_prev_side_node.push_back(upper.nodes.back());
    web->radii.push_back(std::move(upper));
    // Two sectors, one on each side of the cut thread, neither with an anchor thread.
    web->sector_anchor_thread.assign(2, -1);
    web->sector_anchored.assign(2, 0);
  }
  sync_tables(*web);

  // Sectors, widest first.
  const std::size_t count = web->radii.size();
  float shortest = 1000.0f;
  sector_angle_.resize(count);
  sector_order_.resize(count);
  // Sector i lies between radius i and radius i + 1, wrapping to 0, and is measured between their
  // directions at the hub.
  for (std::size_t i = 0; i < count; ++i) {
    sector_angle_[i] = angle_between_directions(web->thread_start_direction(web->radii[i]),
                                                web->thread_start_direction(web->radii[(i + 1) % count]));
    shortest = std::min(shortest, web->thread_length(web->radii[i]));
    sector_order_[i] = static_cast<std::int32_t>(i);
  }
  // Insertion sort: stable, and no scratch allocation.
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t k = i; k > 0 && sector_angle_[at(sector_order_[k])] > sector_angle_[at(sector_order_[k - 1])]; --k)
      std::swap(sector_order_[k], sector_order_[k - 1]);

  // A new radius into the widest sector that has a frame point far enough
  // from both neighbours.
  for (const std::int32_t si : sector_order_) {
    const std::size_t i = at(si);
    const float a = sector_angle_[i];
    // Sectors come widest first, so the first sector under the threshold ends the search.
    if (a < threshold) break;
    const Vec3 u = web->thread_start_direction(web->radii[i]);
    const Vec3 o = web->thread_start_direction(web->radii[(i + 1) % count]);
    // The bisector is flipped when u × o makes more than a right angle with the web normal. For
    // radii within 0.01 of opposite, u turned a right angle about the normal is used instead.
    Vec3 wanted = u + o;
    if (kPi - a >= 0.01f) {
      if (angle_between_directions(vec_cross(u, o), web->normal) > kHalfPi) wanted = -wanted;
    } else {
      wanted = u;
      rotate_about_axis(wanted, kHalfPi, web->normal);
    }
    const std::int32_t anchor = web->sector_anchor_thread[i];
    Vec3 q;
    std::int32_t k = anchor;
    float t;
    // A sector that has an anchor thread looks for its frame point on that thread only.
    if (anchor < 0)
      t = web->find_attach_point_in_list(hub, wanted, u, o, web->frame_threads, q, k);
    else
      t = web->find_attach_point(hub, wanted, u, o, web->frame_threads[at(anchor)], q);
    // The point must be more than threshold from both bounding radii: with a threshold of 0.5, a
    // point 0.3 rad from u is refused.
    if (t > -1.0f && k >= 0 &&
        std::min(angle_between_directions(q - hub, u), angle_between_directions(q - hub, o)) > threshold) {
      // The new radius runs from the hub (radii[0] at 0) to the frame point and is inserted at i +
      // 1, splitting sector i. The sector tables grow at i, so both halves keep the anchor thread,
      // and the half at i starts unanchored.
      plan_lay(ThreadRef{&web->radii, 0}, 0.0f, ThreadRef{&web->frame_threads, k}, t, &web->radii,
               static_cast<std::int32_t>(i + 1), kRadiusSlack);
      web->sector_anchor_thread.insert(web->sector_anchor_thread.begin() + static_cast<std::ptrdiff_t>(i),
                                       anchor < 0 ? -1 : anchor);
      web->sector_anchored.insert(web->sector_anchored.begin() + static_cast<std::ptrdiff_t>(i), 0);
      threads_at_last_plan = thread_count();
      return kTaskStays;
    }
  }

  // An anchor thread across a wide sector, to give its next radius a hold.
  for (const std::int32_t si : sector_order_) {
    const std::size_t i = at(si);
    const float a = sector_angle_[i];
    const bool has_anchor = web->sector_anchor_thread[i] >= 0;
    if (a < threshold * (has_anchor ? kAnchoredFactor : kNoAnchorFactor) || web->sector_anchored[i] != 0)
      continue;
    const std::size_t j = (i + 1) % count;
    const Vec3 u = web->thread_start_direction(web->radii[i]);
    const Vec3 o = web->thread_start_direction(web->radii[j]);
    const Vec3 bis = vec_normalized(u + o);
    const Vec3 n = vec_normalized(vec_cross(u, o));
    // The anchor thread crosses the bisector at g, at the mean length of the two radii pulled
    // towards the shortest radius: lengths 10 and 14 with a shortest of 8 give 12 − 4/1.9 ≈ 9.89.
    float r = (web->thread_length(web->radii[i]) + web->thread_length(web->radii[j])) / 2.0f;
    if (r > shortest) r = r - (r - shortest) / 1.9f;
    const Vec3 g = hub + bis * r;

    // Start side, towards radius i.
    const Vec3 x = side_position(*web, web->radius_next_side_node[i], web->radii[i]) - g;
    // x aims from g at radius i's outermost used node. The start is fixed on radius i when that
    // node lies within the sector of h1 and −bis; otherwise it goes at radius i's outer end.
    Vec3 h1 = bis;
    rotate_about_axis(h1, -kHalfPi, n);
    ThreadRef start{&web->radii, static_cast<std::int32_t>(i)};
    Vec3 start_point;
    float ta;
    if (within_sector(h1, x, -bis)) {
      ta = web->find_attach_point(g, h1, x, -bis, web->radii[i], start_point);
    } else {
      ta = 1.0f;
      web->locate_on_thread(web->radii[i], 1.0f, start_point);
    }
    // A frame point replaces the radius point when it lies inside sector u–o and is closer in
    // angle to h1, or when the radius search failed.
    if (within_sector(h1, x, bis)) {
      Vec3 q;
      std::int32_t k = web->sector_anchor_thread[i];
      float w;
      if (k < 0)
        w = web->find_attach_point_in_list(g, h1, x, bis, web->frame_threads, q, k);
      else
        w = web->find_attach_point(hub, h1, x, bis, web->frame_threads[at(k)], q);
      if (w > -1.0f && k >= 0 && within_sector(q - hub, u, o) &&
          (ta < 0.0f || angle_between_directions(q - g, h1) < angle_between_directions(start_point - g, h1))) {
        start = ThreadRef{&web->frame_threads, k};
        ta = w;
      }
    }
    // Marks radius i, so that run_finish_thread moves its next-side node to the laid thread's
    // first node.
    if (start.list == &web->radii && ta >= 0.0f) lay_start_radius = static_cast<std::int32_t>(i);
    if (ta < 0.0f) ta = 1.0f;

    // End side, towards radius j.
    const Vec3 y = side_position(*web, web->radius_prev_side_node[j], web->radii[j]) - g;
    // h2 is h1 turned by pi about the web normal, the opposite way across the sector; the end side
    // mirrors the start side towards radius j.
    Vec3 h2 = h1;
    rotate_about_axis(h2, kPi, web->normal);
    ThreadRef end{&web->radii, static_cast<std::int32_t>(j)};
    Vec3 end_point;
    float tb;
    if (within_sector(h2, y, -bis)) {
      tb = web->find_attach_point(g, h2, y, -bis, web->radii[j], end_point);
    } else {
      tb = 1.0f;
      web->locate_on_thread(web->radii[j], 1.0f, end_point);
    }
    if (within_sector(h2, bis, y)) {
      Vec3 q;
      std::int32_t k = web->sector_anchor_thread[i];
      float w;
      if (k < 0)
        w = web->find_attach_point_in_list(g, h2, bis, y, web->frame_threads, q, k);
      else
        w = web->find_attach_point(hub, h2, bis, y, web->frame_threads[at(k)], q);
      if (w > -1.0f && k >= 0 && within_sector(q - hub, u, o) &&
          (tb < 0.0f || angle_between_directions(q - g, h2) < angle_between_directions(end_point - g, h2))) {
        end = ThreadRef{&web->frame_threads, k};
        tb = w;
      }
    }
    // Marks radius j, so that run_finish_thread moves its previous-side node to the laid thread's
    // last node.
    if (end.list == &web->radii && tb >= 0.0f) lay_end_radius = static_cast<std::int32_t>(j);
    if (tb < 0.0f) tb = 1.0f;

    // An anchored sector whose ends both fell back to radius tips gets no new thread. The new
    // index appends to frame_threads and is stored as the sector's anchor before the lay, so the
    // next radius in this sector searches that thread.
    if ((ta != 1.0f || tb != 1.0f || !has_anchor) &&
        !anchor_conflicts(start, ta, end, tb, web->frame_threads)) {
      const auto index = static_cast<std::int32_t>(web->frame_threads.size());
      web->sector_anchor_thread[i] = index;
      plan_lay(start, ta, end, tb, &web->frame_threads, index, kAnchorSlack);
      web->sector_anchored[i] = 1;
      threads_at_last_plan = thread_count();
      return kTaskStays;
    }
    // A refused candidate must not leave radius marks behind for the next lay.
    lay_start_radius = -1;
    lay_end_radius = -1;
  }

  // Nothing fits: try again with a smaller threshold, down to the minimum.
  radius_angle = std::max(radius_angle / 1.3f, min_radius_angle);
  // Example: a radius_angle of 0.6 with a minimum of 0.5 gives a ratio of 1.2, so the angle drops
  // to 0.5 and the task stays. The next fruitless round has a ratio of 1.0 and ends the phase.
  return ratio > 1.1f ? kTaskStays : kTaskDone;
}

// Plans spiral segment c from radius c mod d to the next radius. Its distance from the hub grows
// by step per segment from inner = shortest/6, so six turns of d segments reach the shortest
// radius. Example: shortest 12 and 8 radii give inner 2 and step 10/48 ≈ 0.21, so segment 0 runs
// from 2 on radius 0 to about 2.21 on radius 1.
int Spider::run_plan_spiral() {
  if (body_link() < 0 || web->radii.size() < 2) return kTaskDone;
  if (plan_made_no_progress()) return kTaskDone;
  float shortest = 100000.0f;
  for (const WebThread& r : web->radii) shortest = std::min(shortest, web->thread_length(r));
  if (!(shortest > 0.0f)) return kTaskDone;
  const std::size_t c = web->spiral_threads.size();
  const std::size_t d = web->radii.size();
  const std::size_t f = c % d;
  const std::size_t e = (f + 1) % d;
  const float g = web->thread_length(web->radii[f]);
  const float h = web->thread_length(web->radii[e]);
  const float inner = shortest / 6.0f;
  const float step = (shortest - inner) / static_cast<float>(d) / 6.0f;
  const float t = inner + step * static_cast<float>(c + 1);
  // Past the shortest radius the spiral is complete: the spider waits and then walks back to the
  // hub.
  if (shortest < t) {
    push_wait(2.0f);
    walk_to(ThreadRef{&web->radii, 0}, 0.0f);
    return kTaskDone;
  }
  const ThreadRef to{&web->radii, static_cast<std::int32_t>(e)};
  const float to_t = h > 0.0f ? t / h : 1.0f;
  // After the first segment, each segment starts at the previous segment's far end, which keeps
  // the spiral continuous.
  if (c > 0)
    plan_lay(ThreadRef{&web->spiral_threads, static_cast<std::int32_t>(c - 1)}, 1.0f, to, to_t,
             &web->spiral_threads, static_cast<std::int32_t>(c), kSpiralSlack);
  else
    plan_lay(ThreadRef{&web->radii, static_cast<std::int32_t>(f)},
             g > 0.0f ? (inner + step * static_cast<float>(c)) / g : 0.0f, to, to_t,
             &web->spiral_threads, static_cast<std::int32_t>(c), kSpiralSlack);
  threads_at_last_plan = thread_count();
  return kTaskStays;
}

// True when the planned ends cannot be found, or when an existing thread lies across the same
// sector at nearly the same distance from the centre. A link counts when both its ends fall
// between the new ends as seen from the centre, or when it spans both. It conflicts when one of
// its ends is more than a body size from both new ends yet within a body size of r, the nearer new
// end's distance from the centre.
bool Spider::anchor_conflicts(const ThreadRef& ra, float ta, const ThreadRef& rb, float tb,
                              const WebThreadList& list) {
  const WebThread* thread_a = resolve(ra);
  const WebThread* thread_b = resolve(rb);
  if (thread_a == nullptr || thread_b == nullptr) return true;
  Vec3 pa;
  Vec3 pb;
  if (web->locate_on_thread(*thread_a, ta, pa) < 0 || web->locate_on_thread(*thread_b, tb, pb) < 0)
    return true;
  const float s = display_radius;
  const Vec3 c = web->centre;
  const Vec3 a = pa - c;
  const Vec3 b = pb - c;
  const float r = std::min(vec_length(a), vec_length(b));
  for (const WebThread& thread : list)
    for (const std::int32_t index : thread.links) {
      if (index < 0 || at(index) >= web->links.size()) continue;
      const WebLink& link = web->links[at(index)];
      const Vec3& l = web->nodes[at(link.a)].position;
      const Vec3& k = web->nodes[at(link.b)].position;
      const Vec3 v = l - c;
      const Vec3 w = k - c;
      if (!((within_sector(v, a, b) && within_sector(w, a, b)) ||
            (within_sector(a, v, w) && within_sector(b, v, w))))
        continue;
      if (vec_distance(l, pa) > s && vec_distance(l, pb) > s && std::fabs(vec_length(v) - r) < s) return true;
      if (vec_distance(k, pa) > s && vec_distance(k, pb) > s && std::fabs(vec_length(w) - r) < s) return true;
    }
  return false;
}

}  // namespace mossvale
