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

// How wide threads are drawn on the screen. A thread's own half width comes
// from the web (Cobweb::ribbon_width); in a small picture that is a fraction
// of a pixel and the thread breaks up into faint dots. min_half_width (web
// units, from the view: see kMinThreadPixels) keeps every ribbon a few pixels
// wide, and a widened ribbon is drawn dimmer by drawn_brightness so that the
// thread shows about as much light as before, only readably.
struct ThreadLook {
  float min_half_width = 0.0f;
};

// Ribbons are never narrower on the screen than this many pixels: the
// threads' pictures put their bright core in the middle third of the ribbon.
inline constexpr float kMinThreadPixels = 3.0f;

// The half width a ribbon is built with.
float drawn_half_width(float half_width, const ThreadLook& look);

// The factor for a thread's colour when its ribbon is drawn at
// drawn_half_width: threads are blended with their own colour as the blend
// factor, so the light they add goes with the square of the colour, and a
// ribbon widened by f keeps its light with the colour times 1 / sqrt(f).
float drawn_brightness(float half_width, const ThreadLook& look);

// The ribbons of the three thread lists, and how wide they are drawn.
struct WebRibbons {
  RibbonBuffer radii;
  RibbonBuffer frame;
  RibbonBuffer spiral;
  ThreadLook look;
};

// Half widths of the radii (and frame threads) and of the spiral: the spiral
// is half as wide again.
float radius_half_width(const Cobweb& web);
float spiral_half_width(const Cobweb& web);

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
// again, each widened to ribbons.look's minimum. Runs once per frame after
// everything on the web has moved.
void rebuild_geometry(const Cobweb& web, WebRibbons& ribbons);

}  // namespace mossvale
