#pragma once
// Mesh building blocks: ellipsoids, generalised cylinders along curves, lofted
// leaf blades, boxes and ribbon meshes that carry polylines.
#include <functional>
#include <vector>

#include "tools/gen/model.h"

namespace mossvale::gen {

// Ellipsoid centred at c with semi-axes r; u runs around z, v from +z to -z.
Mesh make_ellipsoid(Vec3 c, Vec3 r, int slices, int stacks);

// A sample of a generalised cylinder's spine.
struct SpinePoint {
  Vec3 position;
  float radius;
};

struct TubeOptions {
  int sides = 8;
  float u_repeat = 1.0f;         // texture repeats around the tube
  float v_per_unit = 0.05f;      // texture v per unit of length along the spine
  bool cap_start = false;
  bool cap_end = true;           // closes the end with a point
  // When non-zero, each ring starts (u = 0) at the side facing this direction,
  // so that a texture can put moss on the upper side; otherwise the rings are
  // oriented by parallel transport.
  Vec3 reference{0, 0, 0};
  // Optional bumpiness of the radius, given (angle 0..2pi, length along the spine).
  std::function<float(float, float)> radius_scale;
};

// Generalised cylinder: rings around the spine oriented by parallel transport.
Mesh make_tube(const std::vector<SpinePoint>& spine, const TubeOptions& options);

// Smooth curve through control points (Catmull-Rom), n samples including ends.
std::vector<Vec3> catmull_rom(const std::vector<Vec3>& controls, int samples);

// Quadratic Bezier arc from a to c through the control b.
std::vector<Vec3> bezier(Vec3 a, Vec3 b, Vec3 c, int samples);

// Leaf blade in the xy plane (normal +z), stem at (0, 0), tip at (0, length):
// width(t) gives the half width at t in 0..1 along the blade, bend curls it.
Mesh make_leaf_blade(float length, const std::function<float(float)>& half_width, int rows, float bend);

// Axis-aligned box.
Mesh make_box(Vec3 lo, Vec3 hi);

// A thin ribbon whose first half of vertices is exactly the given polyline and
// whose second half is the same polyline shifted by offset.
Mesh make_polyline_ribbon(const std::vector<Vec3>& points, Vec3 offset);

// Recomputes smooth vertex normals from the faces.
void compute_normals(Mesh& mesh);

}  // namespace mossvale::gen
