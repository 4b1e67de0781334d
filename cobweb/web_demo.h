#pragma once
// Grows webs without the spider, for the web tool, the tests and the
// benchmarks: a frame from a polygon, radii from a hub, a spiral laid radius
// to radius, dew drops hung on threads and fixed leaf nets. Threads are laid
// the way the spider lays them (one link from a split point on one thread to
// a split point on another) so the resulting network has the same shape.
#include <cstdint>
#include <vector>

#include "cobweb/cobweb.h"
#include "cobweb/proto_frame.h"

namespace mossvale::webdemo {

// Proto-mesh vertices whose first half is the closed polygon (the first point
// repeated at the end), the frame chain the web builds from a mesh.
std::vector<Vec3> proto_vertices_from_polygon(const std::vector<Vec3>& polygon);

// A default irregular frame polygon about 120 units across in the x-z plane.
std::vector<Vec3> default_polygon();

// Lays one thread from `from` at from_t to `to` at to_t, splitting both, and
// returns it (not yet in any role list). False when either point is missing.
bool lay_thread(Cobweb& web, WebThread& from, float from_t, WebThread& to, float to_t, float mass,
                float slack, WebThread& out);

// Fraction along the frame thread where the ray from the web centre in
// direction dir (in the x-z plane) meets it; -1 when it misses.
float frame_fraction_towards(Cobweb& web, const WebThread& frame, const Vec3& dir);

// First thread across the frame, cut at the hub into two radii (down, up).
bool lay_first_radii(Cobweb& web);
// A radius from the hub towards angle (radians in the x-z plane, 0 = +x,
// pi/2 = +z), kept in angular order in web.radii. False when no frame point.
bool add_radius(Cobweb& web, float angle);
// The first two radii when there are none, then radii spread evenly from
// straight down so that there are `count` in all.
void add_radii(Cobweb& web, int count);
// Spiral segments from the hub outwards, `turns` turns up to the shortest radius.
void lay_spiral(Cobweb& web, int turns);

// A dew drop as the drops add them: two nodes, a drop link and a sliding
// attachment on the thread's link at the fraction. Returns the attachment index.
std::int32_t add_drop(Cobweb& web, WebThread& thread, float fraction, float mass, float size);

// A fixed rectangular net of leaf links (rows x cols nodes) at origin.
void add_leaf_net(Cobweb& web, const Vec3& origin, int rows, int cols, float spacing);

struct DemoOptions {
  std::vector<Vec3> polygon;  // empty: default_polygon()
  int radii = 12;
  int spiral_turns = 4;
  int drops = 4;
};

// Frame, radii, spiral and drops. The frame object must outlive the web
// (the web keeps a pointer to its matrix).
void build_demo_web(Cobweb& web, PlainProtoFrame& frame, const DemoOptions& options);

}  // namespace mossvale::webdemo
