// The Cobweb's network operations: nodes, link geometry, locating and
// splitting threads, adding threads, and the adjacency lists.
#include "cobweb/cobweb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "device/math/geometry.h"

namespace mossvale {

namespace {

// Index conversion for the arrays; it does no range check, so a negative index would wrap.
std::size_t at(std::int32_t index) { return static_cast<std::size_t>(index); }

}  // namespace

// Example: dt = 0.05 gives ceil(2.5 - 0.0001) = 3 sub-steps. A dt of 0.02 or less, or NaN, gives
// 1, and anything past 0.06 is counted as 0.06, so the count is at most 3.
int Cobweb::sub_steps(float dt) {
  if (!(dt > kMaxWebSubStep)) return 1;
  if (dt > kMaxWebStep) dt = kMaxWebStep;
  // A small tolerance so that 0.04 or 0.06 (not exact in float) are 2 or 3.
  return std::max(1, static_cast<int>(std::ceil(dt / kMaxWebSubStep - 1e-4f)));
}

void Cobweb::step(float dt) {
  if (!(dt >= 0.0f)) dt = 0.0f;  // negative or NaN frame times never run the clock backwards
  if (dt > kMaxWebStep) dt = kMaxWebStep;
  const int n = sub_steps(dt);
  // With dt = 0.05 and n = 3, each sub-step is about 0.0167 s; forces are recomputed from the
  // current positions before each integration pass.
  const float sub = n == 1 ? dt : dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    force_pass();
    integration_pass(sub);
  }
}

std::int32_t Cobweb::add_node(const Vec3& position, float mass, std::int32_t fixed) {
  const Vec3 p = position;  // may refer into the array that grows here
  nodes.emplace_back(p, mass, fixed);
  return static_cast<std::int32_t>(nodes.size() - 1);
}

// The reference points into nodes, so it is invalidated when add_node grows the array; the thread
// builders copy positions before adding nodes.
const Vec3& Cobweb::node_position(std::int32_t node) const { return nodes[at(node)].position; }

// Current distance between the link's ends, not its rest length.
float Cobweb::link_length(std::int32_t link) const {
  const WebLink& l = links[at(link)];
  return vec_distance(node_position(l.a), node_position(l.b));
}

Vec3 Cobweb::link_direction(std::int32_t link) const {
  const WebLink& l = links[at(link)];
  return vec_normalized(node_position(l.b) - node_position(l.a));
}

Vec3 Cobweb::point_on_link(std::int32_t link, float t) const {
  const WebLink& l = links[at(link)];
  return node_position(l.a) + link_direction(link) * link_length(link) * t;
}

float Cobweb::thread_length(const WebThread& thread) const {
  float sum = 0.0f;
  for (const std::int32_t l : thread.links) sum += link_length(l);
  return sum;
}

Vec3 Cobweb::thread_start_direction(const WebThread& thread) const {
  if (thread.nodes.size() < 2) return Vec3(0.0f, 0.0f, 0.0f);
  return vec_normalized(node_position(thread.nodes[1]) - node_position(thread.nodes[0]));
}

// Sums current link lengths and stops at the first link whose running total reaches length *
// fraction. Example: links of 2 and 3 with fraction 0.5 give a target of 2.5; the total of 2 falls
// short and 5 reaches it, so this returns k = 1 with local 0.5 and local_t 0.5 / 3. A fraction
// past 1, a NaN target or a thread without links returns -1.
std::int32_t Cobweb::locate_position(const WebThread& thread, float fraction, Vec3& point,
                                     float* local_t) {
  const float target = thread_length(thread) * fraction;
  float acc = 0.0f;
  for (std::size_t k = 0; k < thread.links.size(); ++k) {
    const std::int32_t index = thread.links[k];
    float d = link_length(index);
    acc += d;
    if (!(acc >= target)) continue;
    WebLink& l = links[at(index)];
    // Applies when the thread's k-th node is the link's b end; after the swap, end a is that node,
    // so local counts from where the thread enters the link.
    if (k < thread.nodes.size() && thread.nodes[k] != l.a && thread.nodes[k] == l.b) {
      // Keep the link oriented along the thread. Nodes bound to the link keep
      // their place: their parameter is measured from the other end now.
      std::swap(l.a, l.b);
      for (WebAttachment& a : attachments)
        if (a.link == index) a.t = 1.0f - a.t;
    }
    const float local = target - (acc - d);
    point = node_position(l.a) + link_direction(index) * local;
    // A zero-length link gets a huge divisor, so local_t comes out near 0 instead of dividing by
    // zero.
    if (d == 0.0f) d = 10000000.0f;
    if (local_t != nullptr) *local_t = local / d;
    return static_cast<std::int32_t>(k);
  }
  return -1;
}

std::int32_t Cobweb::locate_on_thread(const WebThread& thread, float fraction, Vec3& point,
                                      float* local_t) {
  const std::int32_t k = locate_position(thread, fraction, point, local_t);
  return k < 0 ? -1 : thread.links[at(k)];
}

std::int32_t Cobweb::split_thread_at(WebThread& thread, float fraction, Vec3& point) {
  float u = 0.0f;
  const std::int32_t pos = locate_position(thread, fraction, point, &u);
  if (pos < 0) return -1;
  const std::int32_t k = thread.links[at(pos)];
  const std::int32_t a = links[at(k)].a;
  const std::int32_t b = links[at(k)].b;
  // Within 0.02 of either link end nothing is split: the existing end node is returned, and only a
  // reorientation by locate_position may have changed the arrays.
  if (u < 0.02f) return a;
  if (1.0f - u < 0.02f) return b;

  // The new node takes end a's mass and the thread's fixed flag; the second half copies the whole
  // link, so it keeps its stiffness, damping and kind.
  const std::int32_t added = add_node(point, nodes[at(a)].mass, thread.fixed);
  WebLink second = links[at(k)];
  const auto second_index = static_cast<std::int32_t>(links.size());

  // Attachments keep their place in space. Example with u = 0.4: one at t = 0.7 moves to the
  // second half at (0.7 - 0.4) / 0.6 = 0.5, and one at t = 0.2 stays on the first half at 0.2 /
  // 0.4 = 0.5.
  for (WebAttachment& att : attachments) {
    if (att.link != k) continue;
    if (att.t > u) {
      att.link = second_index;
      att.t = (att.t - u) / (1.0f - u);
    } else {
      att.t = att.t / u;
    }
  }

  // Taken after add_node and last used before links.push_back, which may reallocate links. The two
  // rest lengths split in the ratio u and still sum to the original.
  WebLink& first = links[at(k)];
  first.b = added;
  first.rest_length *= u;
  second.a = added;
  second.rest_length -= first.rest_length;
  links.push_back(second);

  // The new node goes between a and b in the thread's node list.
  std::size_t ia = at(pos);
  // Normally a sits at index pos in the node list; otherwise its actual place is searched for,
  // falling back to pos clamped to the list's end.
  if (ia >= thread.nodes.size() || thread.nodes[ia] != a) {
    const auto found = std::find(thread.nodes.begin(), thread.nodes.end(), a);
    ia = found == thread.nodes.end() ? std::min(at(pos), thread.nodes.size())
                                     : static_cast<std::size_t>(found - thread.nodes.begin());
  }
  // If b follows a, the new node goes after a; otherwise it goes into a's slot, which puts it
  // between them when the list runs b then a.
  if (ia + 1 < thread.nodes.size() && thread.nodes[ia + 1] == b)
    thread.nodes.insert(thread.nodes.begin() + static_cast<std::ptrdiff_t>(ia + 1), added);
  else
    thread.nodes.insert(thread.nodes.begin() + static_cast<std::ptrdiff_t>(ia), added);
  thread.links.insert(thread.links.begin() + pos + 1, second_index);

  // A node and a link were added, so every node's link list is recomputed.
  rebuild_adjacency();
  return added;
}

void Cobweb::add_thread_between_points(WebThread& thread, const Vec3& from, const Vec3& to,
                                       std::int32_t segments, float mass, float stiffness,
                                       float damping, std::int32_t fixed, float slack) {
  const Vec3 p = from;  // copies: the arguments may be positions of nodes in the growing array
  const Vec3 q = to;
  const std::int32_t segs = std::max(segments, 0);
  const Vec3 step = (q - p) / static_cast<float>(segs + 1);
  const float rest = vec_length(step) * slack;
  // New nodes are appended after any the thread already has and are not linked to its old last
  // node.
  const std::size_t first = thread.nodes.size();
  // There are segments interior nodes plus both ends: segments = 2 from (0,0,0) to (3,0,0) gives
  // nodes at x = 0, 1, 2, 3 and three links of rest length 1 * slack. The last node is placed at q
  // exactly, and negative segments act as 0.
  for (std::int32_t k = 0; k <= segs + 1; ++k) {
    const Vec3 position = k == segs + 1 ? q : p + step * static_cast<float>(k);
    thread.nodes.push_back(add_node(position, mass, fixed));
  }
  for (std::int32_t k = 0; k <= segs; ++k) {
    WebLink l;
    l.a = thread.nodes[first + at(k)];
    l.b = thread.nodes[first + at(k) + 1];
    l.rest_length = rest;
    l.stiffness = stiffness;
    l.damping = damping;
    l.kind = ThreadLink;
    links.push_back(l);
    thread.links.push_back(static_cast<std::int32_t>(links.size() - 1));
  }
}

void Cobweb::extend_thread_to_point(WebThread& thread, const Vec3& to, std::int32_t segments,
                                    float mass, float stiffness, float damping,
                                    std::int32_t fixed) {
  // An empty thread has no end to extend from, so nothing is added.
  if (thread.nodes.empty()) return;
  const Vec3 q = to;  // may be the position of a node in the growing array
  const std::int32_t segs = std::max(segments, 0);
  // Copied by value before add_node grows the node array. The new links get their spacing as rest
  // length, without slack.
  const Vec3 p = node_position(thread.nodes.back());
  const Vec3 step = (q - p) / static_cast<float>(segs + 1);
  const float rest = vec_length(step);
  for (std::int32_t k = 1; k <= segs + 1; ++k) {
    const Vec3 position = k == segs + 1 ? q : p + step * static_cast<float>(k);
    const std::int32_t node = add_node(position, mass, fixed);
    WebLink l;
    l.a = thread.nodes.back();
    l.b = node;
    l.rest_length = rest;
    l.stiffness = stiffness;
    l.damping = damping;
    l.kind = ThreadLink;
    links.push_back(l);
    thread.nodes.push_back(node);
    thread.links.push_back(static_cast<std::int32_t>(links.size() - 1));
  }
}

void Cobweb::add_thread_to_point(const ThreadToPoint& record) {
  if (record.thread == nullptr || record.source == nullptr) return;
  Vec3 point;
  // The new thread starts at this split node, which it shares with the source thread; if the split
  // fails, record.thread is left as it was.
  const std::int32_t s = split_thread_at(*record.source, record.source_fraction, point);
  if (s < 0) return;
  WebThread& thread = *record.thread;
  thread.fixed = record.fixed != 0 ? 1 : 0;
  thread.nodes.clear();
  thread.links.clear();
  const std::int32_t segs = std::max(record.segments, 0);
  // Copied because add_node below may reallocate the array that node_position refers into.
  const Vec3 start = node_position(s);
  const Vec3 step = (record.target - start) / static_cast<float>(segs + 1);
  const float rest = vec_length(step) * record.slack;
  thread.nodes.push_back(s);
  for (std::int32_t k = 1; k <= segs + 1; ++k) {
    const Vec3 position = k == segs + 1 ? record.target : start + step * static_cast<float>(k);
    thread.nodes.push_back(add_node(position, record.mass, record.fixed));
  }
  for (std::int32_t k = 0; k <= segs; ++k) {
    WebLink l;
    l.a = thread.nodes[at(k)];
    l.b = thread.nodes[at(k) + 1];
    l.rest_length = rest;
    l.stiffness = record.stiffness;
    l.damping = record.damping;
    l.kind = ThreadLink;
    links.push_back(l);
    thread.links.push_back(static_cast<std::int32_t>(links.size() - 1));
  }
}

// The lists are rebuilt from scratch in ascending link order; a link whose ends are the same node
// appears twice in that node's list.
void Cobweb::rebuild_adjacency() {
  for (WebNode& n : nodes) n.links.clear();
  const std::size_t count = nodes.size();
  for (std::size_t k = 0; k < links.size(); ++k) {
    const WebLink& l = links[k];
    // A link end outside the array (the spider's dragged end while it is being
    // fixed) is skipped rather than followed.
    if (l.a >= 0 && at(l.a) < count) nodes[at(l.a)].links.push_back(static_cast<std::int32_t>(k));
    if (l.b >= 0 && at(l.b) < count) nodes[at(l.b)].links.push_back(static_cast<std::int32_t>(k));
  }
}

}  // namespace mossvale
