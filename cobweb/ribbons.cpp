/*
 * Turns the web's thread lists into triangle-list ribbons. build_ribbons first sums each thread's
 * current length, then writes one four-vertex quad per link whose ends are inside the node array,
 * spreading v along the thread by length. Vertex and index arrays only grow, and the index pattern
 * is written once per quad slot, so per-frame rebuilds reuse the same storage. build_laying_ribbon
 * draws the thread being laid as two quads, and rebuild_geometry builds the three lists with
 * widths raised to the look's minimum.
 */
#include "cobweb/ribbons.h"

#include <algorithm>
#include <cmath>

namespace mossvale {

namespace {

bool valid_node(const Cobweb& web, std::int32_t n) {
  return n >= 0 && static_cast<std::size_t>(n) < web.nodes.size();
}

// The two ends of a link, or false when the link or an end is outside the
// arrays (the end the spider is still dragging, for one).
bool link_ends(const Cobweb& web, std::int32_t link, Vec3& a, Vec3& b, std::int32_t& kind) {
  if (link < 0 || static_cast<std::size_t>(link) >= web.links.size()) return false;
  const WebLink& l = web.links[static_cast<std::size_t>(link)];
  if (!valid_node(web, l.a) || !valid_node(web, l.b)) return false;
  a = web.nodes[static_cast<std::size_t>(l.a)].position;
  b = web.nodes[static_cast<std::size_t>(l.b)].position;
  kind = l.kind;
  return true;
}

// Offset from the thread to one edge of its ribbon: across the link, in the web plane.
Vec3 ribbon_side(const Vec3& normal, const Vec3& a, const Vec3& b, float half_width) {
  // cross(normal, direction) is perpendicular to both the link and the web normal, so the offset
  // lies in the web plane.
  return vec_normalized(vec_cross(normal, vec_normalized(b - a))) * half_width;
}

void put_vertex(RibbonVertex& v, const Vec3& p, const Vec3& normal, float u, float tv) {
  v.position = p;
  v.normal = normal;
  v.u = u;
  v.v = tv;
}

// Indices of quads 0 .. quads-1 (two triangles each), written only when the
// index list has to grow: the pattern never changes.
void ensure_indices(RibbonBuffer& buffer, std::size_t quads) {
  // Counts the quads already indexed. Quad q uses vertices 4q..4q+3 as triangles (0,1,2) and
  // (1,3,2), so q = 1 gives 4, 5, 6, 5, 7, 6. With at most 16384 quads the highest index is 65535,
  // which fits in 16 bits.
  const std::size_t from = buffer.indices.size() / 6;
  if (from >= quads) return;
  buffer.indices.resize(quads * 6);
  for (std::size_t q = from; q < quads; ++q) {
    const auto base = static_cast<std::uint16_t>(q * 4);
    std::uint16_t* i = &buffer.indices[q * 6];
    i[0] = base;
    i[1] = static_cast<std::uint16_t>(base + 1);
    i[2] = static_cast<std::uint16_t>(base + 2);
    i[3] = static_cast<std::uint16_t>(base + 1);
    i[4] = static_cast<std::uint16_t>(base + 3);
    i[5] = static_cast<std::uint16_t>(base + 2);
  }
}

void ensure_vertices(RibbonBuffer& buffer, std::size_t quads) {
  if (buffer.vertices.size() < quads * 4) buffer.vertices.resize(quads * 4);
}

}  // namespace

void build_ribbons(const Cobweb& web, const WebThreadList& list, RibbonBuffer& buffer,
                   float half_width) {
  std::size_t total = 0;
  for (const WebThread& thread : list) total += thread.links.size();
  // total counts every link, including those with invalid ends, so the buffers may hold more slots
  // than are written; q counts the quads actually written.
  total = std::min(total, kMaxRibbonQuads);
  ensure_vertices(buffer, total);
  ensure_indices(buffer, total);

  std::size_t q = 0;
  for (const WebThread& thread : list) {
    if (q >= total) break;
    Vec3 a, b;
    std::int32_t kind = 0;
    float length = 0.0f;
    // A first pass finds the thread's whole length so that v can run from 0 to 1. Skipped links
    // add to neither the length nor v. Example: links of length 2 and 6 get v 0..0.25 and 0.25..1.
    for (const std::int32_t link : thread.links)
      if (link_ends(web, link, a, b, kind)) length += vec_distance(a, b);
    float acc = 0.0f;
    for (const std::int32_t link : thread.links) {
      if (q >= total) break;
      if (!link_ends(web, link, a, b, kind)) continue;
      // Frame links get a zero offset: their quad collapses to a line but still takes a slot.
      const Vec3 side = kind == FrameLink ? Vec3(0.0f, 0.0f, 0.0f)
                                          : ribbon_side(web.normal, a, b, half_width);
      // A thread of length 0 has nothing to spread v over.
      const float vs = length > 0.0f ? acc / length : 0.0f;
      acc += vec_distance(a, b);
      const float ve = length > 0.0f ? acc / length : 0.0f;
      RibbonVertex* v = &buffer.vertices[q * 4];
      put_vertex(v[0], a + side, web.normal, 1.0f, vs);
      put_vertex(v[1], a - side, web.normal, 0.0f, vs);
      put_vertex(v[2], b + side, web.normal, 1.0f, ve);
      put_vertex(v[3], b - side, web.normal, 0.0f, ve);
      ++q;
    }
  }
  buffer.quad_count = q;
}

void build_laying_ribbon(const Cobweb& web, const WebThread& thread, RibbonBuffer& buffer,
                         float half_width) {
  // Cleared first so that a thread without two valid end nodes draws nothing.
  buffer.quad_count = 0;
  if (thread.nodes.size() < 2 || !valid_node(web, thread.nodes.front()) ||
      !valid_node(web, thread.nodes.back()))
    return;
  const Vec3 a = web.nodes[static_cast<std::size_t>(thread.nodes.front())].position;
  const Vec3 b = web.nodes[static_cast<std::size_t>(thread.nodes.back())].position;
  ensure_vertices(buffer, 2);
  ensure_indices(buffer, 2);
  const Vec3 side = ribbon_side(web.normal, a, b, half_width);
  const Vec3 m = (a + b) / 2.0f;
  RibbonVertex* v = buffer.vertices.data();
  put_vertex(v[0], a + side, web.normal, 1.0f, 0.0f);
  put_vertex(v[1], a - side, web.normal, 0.0f, 0.0f);
  // The middle vertices are written twice, once for each quad, because quads never share vertices.
  put_vertex(v[2], m + side, web.normal, 1.0f, 0.5f);
  put_vertex(v[3], m - side, web.normal, 0.0f, 0.5f);
  put_vertex(v[4], m + side, web.normal, 1.0f, 0.5f);
  put_vertex(v[5], m - side, web.normal, 0.0f, 0.5f);
  put_vertex(v[6], b + side, web.normal, 1.0f, 1.0f);
  put_vertex(v[7], b - side, web.normal, 0.0f, 1.0f);
  buffer.quad_count = 2;
}

float drawn_half_width(float half_width, const ThreadLook& look) {
  return half_width < look.min_half_width ? look.min_half_width : half_width;
}

float drawn_brightness(float half_width, const ThreadLook& look) {
  const float drawn = drawn_half_width(half_width, look);
  // Ribbons that were not widened, and zero, negative or NaN widths, keep full brightness. A half
  // width of 0.5 drawn at 2 gives sqrt(0.25) = 0.5.
  if (!(half_width > 0.0f) || !(drawn > half_width)) return 1.0f;
  return std::sqrt(half_width / drawn);
}

// ribbon_width itself is used as the half width.
float radius_half_width(const Cobweb& web) { return web.ribbon_width; }
float spiral_half_width(const Cobweb& web) { return web.ribbon_width * 1.5f; }

void rebuild_geometry(const Cobweb& web, WebRibbons& ribbons) {
  const float radius = drawn_half_width(radius_half_width(web), ribbons.look);
  build_ribbons(web, web.radii, ribbons.radii, radius);
  build_ribbons(web, web.frame_threads, ribbons.frame, radius);
  build_ribbons(web, web.spiral_threads, ribbons.spiral, drawn_half_width(spiral_half_width(web), ribbons.look));
}

}  // namespace mossvale
