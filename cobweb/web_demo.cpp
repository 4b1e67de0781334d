// Growing demonstration webs without the spider (tools, tests, benchmarks).
#include "cobweb/web_demo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "device/math/elementary.h"
#include "device/math/geometry.h"

namespace mossvale::webdemo {

namespace {

// Stiffness and damping are shared by every radius and spiral segment laid here; only the mass
// separates the radii from the lighter spiral.
constexpr float kThreadStiffness = 80.0f;
constexpr float kThreadDamping = 2.1f;
constexpr float kRadiusMass = 0.2f;
constexpr float kSpiralMass = 0.05f;

// There is no bounds check here; callers pass node indices taken from threads.
const Vec3& pos(const Cobweb& web, std::int32_t node) {
  return web.nodes[static_cast<std::size_t>(node)].position;
}

// The angle of d in the x-z plane, from -pi to pi, with 0 along +x and pi/2 along +z. Radii are
// kept sorted by this value.
float angle_in_plane(const Vec3& d) { return std::atan2(d.z, d.x); }

// Keeps web.radii in angular order and the per-radius and per-sector tables
// in step with it.
void insert_radius(Cobweb& web, WebThread thread) {
  const float angle = angle_in_plane(web.thread_start_direction(thread));
  std::size_t index = 0;
  while (index < web.radii.size() &&
         angle_in_plane(web.thread_start_direction(web.radii[index])) < angle)
    ++index;
  // The new radius goes before the first radius whose angle is not smaller. Every parallel table
  // gets an entry at the same index, so index k still means radius k everywhere; both side nodes
  // start at the outer node, and each sector starts unanchored.
  const auto off = static_cast<std::ptrdiff_t>(index);
  // The outer node is read before the thread is moved into the list.
  const std::int32_t outer = thread.nodes.back();
  web.radii.insert(web.radii.begin() + off, std::move(thread));
  web.radius_next_side_node.insert(web.radius_next_side_node.begin() + off, outer);
  web.radius_prev_side_node.insert(web.radius_prev_side_node.begin() + off, outer);
  web.sector_anchor_thread.insert(web.sector_anchor_thread.begin() + off, -1);
  web.sector_anchored.insert(web.sector_anchored.begin() + off, 0);
}

}  // namespace

std::vector<Vec3> proto_vertices_from_polygon(const std::vector<Vec3>& polygon) {
  std::vector<Vec3> closed = polygon;
  // For 7 points, the closed list has 8 and the vertices 16. The frame chain reads the first half,
  // points 0 to 7, where point 7 repeats point 0 and so closes the loop.
  if (!polygon.empty()) closed.push_back(polygon.front());
  std::vector<Vec3> vertices = closed;
  // The second half is never read as frame; mirror the first so the mesh looks whole.
  vertices.insert(vertices.end(), closed.rbegin(), closed.rend());
  return vertices;
}

std::vector<Vec3> default_polygon() {
  return {Vec3(-55.0f, 0.0f, 52.0f), Vec3(8.0f, 0.0f, 70.0f),   Vec3(58.0f, 0.0f, 44.0f),
          Vec3(70.0f, 0.0f, -18.0f), Vec3(30.0f, 0.0f, -60.0f), Vec3(-36.0f, 0.0f, -56.0f),
          Vec3(-68.0f, 0.0f, -4.0f)};
}

bool lay_thread(Cobweb& web, WebThread& from, float from_t, WebThread& to, float to_t, float mass,
                float slack, WebThread& out) {
  Vec3 target;
  // A negative result means no point was found at to_t, and nothing is laid.
  if (web.locate_on_thread(to, to_t, target) < 0) return false;
  ThreadToPoint request;
  request.thread = &out;
  request.source = &from;
  request.source_fraction = from_t;
  request.target = target;
  request.segments = 0;
  request.mass = mass;
  request.stiffness = kThreadStiffness;
  request.damping = kThreadDamping;
  request.fixed = 0;
  request.slack = slack;
  // out is cleared so that the empty-links check below reflects this call only.
  out = WebThread{};
  web.add_thread_to_point(request);
  if (out.links.empty()) return false;
  // As the spider does when it fixes a thread: the dragged free end goes, the
  // thread ends at the split point of the target thread instead.
  web.nodes.pop_back();
  Vec3 p;
  std::int32_t end = web.split_thread_at(to, to_t, p);
  // When the target thread cannot be split, a new free node at the target point ends the thread
  // instead.
  if (end < 0) end = web.add_node(target, mass, 0);
  web.links[static_cast<std::size_t>(out.links.back())].b = end;
  out.nodes.back() = end;
  // The adjacency is rebuilt because the last link's end changed, and move_sliding_node walks each
  // node's link list.
  web.rebuild_adjacency();
  return true;
}

float frame_fraction_towards(Cobweb& web, const WebThread& frame, const Vec3& dir) {
  const float total = web.thread_length(frame);
  if (total <= 0.0f) return -1.0f;
  const Vec3 c = web.centre;
  float best_s = INFINITY;
  float best_fraction = -1.0f;
  float acc = 0.0f;
  for (std::size_t k = 0; k < frame.links.size() && k + 1 < frame.nodes.size(); ++k) {
    const Vec3 p0 = pos(web, frame.nodes[k]);
    const Vec3 p1 = pos(web, frame.nodes[k + 1]);
    const float len = web.link_length(frame.links[k]);
    // c + dir * s = p0 + (p1 - p0) * u in the x-z plane.
    const float ex = p1.x - p0.x, ez = p1.z - p0.z;
    const float den = dir.x * ez - dir.z * ex;
    if (den != 0.0f) {
      const float wx = p0.x - c.x, wz = p0.z - c.z;
      // Cramer's rule: s is the distance along the ray and u the position on the link. Parallel
      // links, where den is zero, are skipped.
      const float s = (wx * ez - wz * ex) / den;
      const float u = (wx * dir.z - wz * dir.x) / den;
      if (s > 0.0f && u >= 0.0f && u <= 1.0f && s < best_s) {
        best_s = s;
        // The nearest hit ahead of the centre wins, and the lengths of the earlier links are added
        // to it. With links of 10, 20 and 30 and a hit halfway along the second, the fraction is
        // (10 + 10)/60 ≈ 0.33.
        best_fraction = (acc + u * len) / total;
      }
    }
    acc += len;
  }
  return std::clamp(best_fraction, -1.0f, 1.0f);
}

bool lay_first_radii(Cobweb& web) {
  if (web.frame_threads.empty()) return false;
  const float up = frame_fraction_towards(web, web.frame_threads[0], Vec3(0.0f, 0.0f, 1.0f));
  const float down = frame_fraction_towards(web, web.frame_threads[0], Vec3(0.0f, 0.0f, -1.0f));
  if (up < 0.0f || down < 0.0f) return false;
  WebThread across;
  if (!lay_thread(web, web.frame_threads[0], up, web.frame_threads[0], down, kRadiusMass, 0.98f, across))
    return false;
  // Cut at the hub, where the centre projects onto the thread.
  const Vec3 a = pos(web, across.nodes.front());
  const Vec3 b = pos(web, across.nodes.back());
  // f is where the centre projects onto the new thread, as a fraction of its length; below 0.1 the
  // hub falls back to the middle.
  float f = projection_length(web.centre - a, b - a) / vec_length(b - a);
  if (f < 0.1f) f = 0.5f;
  Vec3 hub_point;
  const std::int32_t hub = web.split_thread_at(across, f, hub_point);
  const auto it = std::find(across.nodes.begin(), across.nodes.end(), hub);
  // A hub at the first node, or one not in the thread, leaves no two halves to form radii.
  if (it == across.nodes.begin() || it == across.nodes.end()) return false;
  const auto p = static_cast<std::size_t>(it - across.nodes.begin());
  WebThread upper;  // hub up to the top, the reversed first part
  // With nodes 0 to 4 and the hub at p = 2, upper gets nodes 2, 1, 0 and links 1, 0, while lower
  // gets nodes 2, 3, 4 and links 2, 3.
  upper.nodes.assign(across.nodes.rbegin() + static_cast<std::ptrdiff_t>(across.nodes.size() - p - 1),
                     across.nodes.rend());
  upper.links.assign(across.links.rbegin() + static_cast<std::ptrdiff_t>(across.links.size() - p),
                     across.links.rend());
  WebThread lower;  // hub down to the bottom
  lower.nodes.assign(across.nodes.begin() + static_cast<std::ptrdiff_t>(p), across.nodes.end());
  lower.links.assign(across.links.begin() + static_cast<std::ptrdiff_t>(p), across.links.end());
  insert_radius(web, std::move(lower));
  insert_radius(web, std::move(upper));
  return true;
}

bool add_radius(Cobweb& web, float angle) {
  if (web.frame_threads.empty() || web.radii.empty()) return false;
  const Vec3 dir(std::cos(angle), 0.0f, std::sin(angle));
  const float f = frame_fraction_towards(web, web.frame_threads[0], dir);
  if (f < 0.0f) return false;
  WebThread radius;
  // Each new radius starts at fraction 0 of radius 0, its hub end, and ends on the frame.
  if (!lay_thread(web, web.radii[0], 0.0f, web.frame_threads[0], f, kRadiusMass, 0.98f, radius))
    return false;
  insert_radius(web, std::move(radius));
  return true;
}

void add_radii(Cobweb& web, int count) {
  if (web.radii.empty() && !lay_first_radii(web)) return;
  // At least two radii are asked for.
  count = std::max(count, 2);
  // Angles from straight down (radius 0 of the cut); the one at or just past
  // straight up is the upper half of the first thread, which exists already.
  for (int k = 1; k < count; ++k) {
    // For count 12 the angles are -pi/2 + k·pi/6, and k = 6 gives pi/2, straight up. For count 5,
    // k = 3 is skipped.
    if (k == (count + 1) / 2) continue;
    add_radius(web, -kHalfPi + 2.0f * kPi * static_cast<float>(k) / static_cast<float>(count));
  }
}

void lay_spiral(Cobweb& web, int turns) {
  if (turns <= 0 || web.radii.size() < 2) return;
  const std::size_t d = web.radii.size();
  // The guard caps the loop at d·turns + 2 segments, even if the length test never stops it.
  const std::size_t limit = d * static_cast<std::size_t>(turns) + 2;
  for (std::size_t guard = 0; guard < limit; ++guard) {
    float m = 100000.0f;
    for (const WebThread& r : web.radii) m = std::min(m, web.thread_length(r));
    const std::size_t c = web.spiral_threads.size();
    const std::size_t f = c % d;
    const std::size_t e = (f + 1) % d;
    const float g = web.thread_length(web.radii[f]);
    const float h = web.thread_length(web.radii[e]);
    const float inner = m / 6.0f;
    const float step = (m - inner) / static_cast<float>(d) / static_cast<float>(turns);
    // Segment c runs from radius c mod d to the next radius, at a distance from the hub rising by
    // step per segment from m/6. With m = 60, d = 12 and turns = 4, inner is 10 and step ≈ 1.04,
    // so segment 0 runs from 10 on radius 0 to about 11.04 on radius 1.
    const float t = inner + step * static_cast<float>(c + 1);
    if (m < t) return;
    WebThread segment;
    bool laid;
    // After the first segment, each one starts at the end (fraction 1) of the previous one, so the
    // spiral is a single connected chain.
    if (c > 0)
      laid = lay_thread(web, web.spiral_threads.back(), 1.0f, web.radii[e], t / h, kSpiralMass,
                        0.999f, segment);
    else
      laid = lay_thread(web, web.radii[f], (inner + step * static_cast<float>(c)) / g, web.radii[e],
                        t / h, kSpiralMass, 0.999f, segment);
    if (!laid) return;
    web.spiral_threads.push_back(std::move(segment));
  }
}

std::int32_t add_drop(Cobweb& web, WebThread& thread, float fraction, float mass, float size) {
  Vec3 p;
  float t = 0.0f;
  const std::int32_t link = web.locate_on_thread(thread, fraction, p, &t);
  if (link < 0) return -1;
  // The upper node carries two thirds of the mass and slides on the thread's link at t. The lower
  // node carries one third and sits size away along -y.
  const std::int32_t a = web.add_node(p, mass * 2.0f / 3.0f, 0);
  const std::int32_t b = web.add_node(p + Vec3(0.0f, -size, 0.0f), mass / 3.0f, 0);
  WebLink l;
  l.a = a;
  l.b = b;
  l.rest_length = size;
  l.stiffness = 10.0f;
  l.damping = 0.5f;
  l.kind = DropLink;
  web.links.push_back(l);
  WebAttachment at;
  at.link = link;
  at.t = t;
  at.node = a;
  at.rigid = 0;
  // With slide_factor 0.2, force_pass keeps only a fifth of the along-thread force on the upper
  // node.
  at.slide_factor = 0.2f;
  web.attachments.push_back(at);
  web.rebuild_adjacency();
  return static_cast<std::int32_t>(web.attachments.size() - 1);
}

void add_leaf_net(Cobweb& web, const Vec3& origin, int rows, int cols, float spacing) {
  if (rows <= 0 || cols <= 0) return;
  const auto first = static_cast<std::int32_t>(web.nodes.size());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      web.add_node(origin + Vec3(static_cast<float>(c) * spacing, 0.0f, static_cast<float>(r) * spacing),
                   1.0f, 1);
  auto edge = [&](std::int32_t a, std::int32_t b) {
    WebLink l;
    l.a = a;
    l.b = b;
    l.rest_length = 1.0f;
    l.stiffness = 5.0f;
    l.damping = 0.1f;
    l.kind = LeafLink;
    web.links.push_back(l);
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Node (r, c) is first + r·cols + c, and each node links to its right and lower neighbours.
      // A 2 by 3 net has 6 nodes and 2·2 + 3·1 = 7 links.
      const std::int32_t n = first + r * cols + c;
      if (c + 1 < cols) edge(n, n + 1);
      if (r + 1 < rows) edge(n, n + cols);
    }
  web.rebuild_adjacency();
}

void build_demo_web(Cobweb& web, PlainProtoFrame& frame, const DemoOptions& options) {
  frame.vertices = proto_vertices_from_polygon(options.polygon.empty() ? default_polygon() : options.polygon);
  frame.mesh_present = true;
  web.set_placing_frame(frame);
  add_radii(web, options.radii);
  // Without radii there is no spiral and there are no drops.
  if (web.radii.empty()) return;
  lay_spiral(web, options.spiral_turns);
  const std::size_t radii = web.radii.size();
  for (int i = 0; i < options.drops && radii > 0; ++i) {
    // Drop i hangs on radius (i·radii/drops + 1) mod radii. With 12 radii and 4 drops, that is
    // radii 1, 4, 7 and 10, at fractions 0.55, 0.65, 0.75 and 0.55.
    WebThread& r = web.radii[(static_cast<std::size_t>(i) * radii / static_cast<std::size_t>(options.drops) + 1) % radii];
    add_drop(web, r, 0.55f + 0.1f * static_cast<float>(i % 3), 2.1f, 1.0f);
  }
}

}  // namespace mossvale::webdemo
