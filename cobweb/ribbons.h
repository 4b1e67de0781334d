#pragma once
// Threads drawn as flat ribbons in the plane of the web: every link becomes a
// quad whose long edges run along the link, offset to both sides by the half
// width along the web plane. The u coordinate runs across the ribbon, v once
// from 0 to 1 along the whole thread by length. Building fills plain arrays
// only; drawing them is the drawing code's business (cobweb/web_draw.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cobweb/cobweb.h"
#include "device/math/vec3.h"

namespace mossvale {

// Vertex format 0x152: position, normal, diffuse (never read: vertex colour
// is off in the scene), u, v.
struct RibbonVertex {
  Vec3 position;
  Vec3 normal;
  std::uint32_t diffuse = 0xFFFFFFFFu;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(RibbonVertex) == 36, "ribbon vertices are 36 bytes");

inline constexpr std::uint32_t kRibbonFvf = 0x152;
// 16-bit indices address 65 536 vertices: 16 384 quads per buffer.
inline constexpr std::size_t kMaxRibbonQuads = 16384;

// A triangle list with 16-bit indices. Both arrays only grow (no allocation
// per frame once grown); quad_count says how many quads the latest build
// wrote, and only those are drawn.
struct RibbonBuffer {
  std::vector<RibbonVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::size_t quad_count = 0;

  std::size_t vertex_count() const { return quad_count * 4; }
  std::size_t index_count() const { return quad_count * 6; }
};

// The ribbons of the three thread lists.
struct WebRibbons {
  RibbonBuffer radii;
  RibbonBuffer frame;
  RibbonBuffer spiral;
};

// One quad per link of every thread of the list. Frame links get zero width
// (the frame chain is invisible); anchor threads in the frame list do not.
// Links beyond kMaxRibbonQuads are left out.
void build_ribbons(const Cobweb& web, const WebThreadList& list, RibbonBuffer& buffer,
                   float half_width);

// The thread being laid (one link from its first to its last node) as two
// quads, first node to the middle and the middle to the last node.
void build_laying_ribbon(const Cobweb& web, const WebThread& thread, RibbonBuffer& buffer,
                         float half_width);

// Radii and frame threads at the web's ribbon width, the spiral half as wide
// again. Runs once per frame after everything on the web has moved.
void rebuild_geometry(const Cobweb& web, WebRibbons& ribbons);

}  // namespace mossvale
