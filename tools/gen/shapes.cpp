/*
 * Builds triangle meshes for the generator: ellipsoids, tubes swept along a spine, leaf blades,
 * boxes and two-row ribbons, plus the Catmull-Rom and quadratic Bezier samplers that produce spine
 * points. Each builder appends vertices through add_vertex and then fills faces with indices into
 * those vertices, so face indices depend on the exact order in which vertices were added. The leaf
 * and ribbon builders finish by calling compute_normals, which replaces their placeholder normals
 * with area-weighted smooth normals derived from face winding.
 */
#include "tools/gen/shapes.h"

#include <cmath>

namespace mossvale::gen {

// Grid of (slices+1)×(stacks+1) vertices with a duplicated seam column so u can reach 1; for
// example slices=4, stacks=2 gives 15 vertices and 8 faces, because the degenerate pole triangles
// are skipped.
Mesh make_ellipsoid(Vec3 c, Vec3 r, int slices, int stacks) {
  Mesh m;
  for (int j = 0; j <= stacks; ++j) {
    float v = float(j) / stacks;
    float phi = v * kPi;
    for (int i = 0; i <= slices; ++i) {
      float u = float(i) / slices;
      float th = u * 2 * kPi;
      Vec3 unit{std::sin(phi) * std::cos(th), std::sin(phi) * std::sin(th), std::cos(phi)};
      Vec3 p{c.x + r.x * unit.x, c.y + r.y * unit.y, c.z + r.z * unit.z};
      // Dividing the unit direction by the semi-axes gives the gradient direction of the implicit
      // ellipsoid, which is the true surface normal; reusing p would be wrong for unequal radii.
      Vec3 n = normalize({unit.x / r.x, unit.y / r.y, unit.z / r.z});
      m.add_vertex(p, n, {u, v});
    }
  }
  int row = slices + 1;
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      int a = j * row + i, b = a + 1, cc = a + row, d = cc + 1;
      // Row 0 is the +z pole, where a and b coincide, so this triangle is only emitted below the
      // first row.
      if (j > 0) m.faces.push_back({a, b, cc});
      // The bottom row sits at the -z pole, where cc and d coincide, so the second triangle is
      // dropped on the last stack.
      if (j < stacks - 1) m.faces.push_back({b, d, cc});
    }
  return m;
}

// With fewer than two spine points it returns an empty mesh. Otherwise it builds one ring of
// sides+1 vertices per point, joins consecutive rings with quads and optionally closes either end
// with a cone to a tip vertex.
Mesh make_tube(const std::vector<SpinePoint>& spine, const TubeOptions& o) {
  Mesh m;
  const size_t n = spine.size();
  if (n < 2) return m;
  // Tangents and a parallel-transported normal.
  std::vector<Vec3> tangent(n), normal(n), binormal(n);
  for (size_t i = 0; i < n; ++i) {
    // Uses the central difference inside the spine and a one-sided difference at each end, where
    // the index is clamped to itself.
    Vec3 a = spine[i == 0 ? 0 : i - 1].position, b = spine[i + 1 < n ? i + 1 : n - 1].position;
    tangent[i] = normalize(b - a);
  }
  normal[0] = perpendicular(tangent[0]);
  for (size_t i = 1; i < n; ++i) {
    Vec3 prev = normal[i - 1];
    // Removes the component along the new tangent so the frame turns as little as possible from
    // ring to ring.
    Vec3 projected = prev - tangent[i] * dot(prev, tangent[i]);
    // If the previous normal lies almost along the new tangent, the projection vanishes, so it
    // restarts from any perpendicular.
    normal[i] = length(projected) > 1e-6f ? normalize(projected) : perpendicular(tangent[i]);
  }
  if (length(o.reference) > 0) {
    for (size_t i = 0; i < n; ++i) {
      Vec3 projected = o.reference - tangent[i] * dot(o.reference, tangent[i]);
      // The reference is used only when its projection is long enough (0.2) to give a stable
      // direction; otherwise the previous ring's normal is carried over, and at i=0 the
      // transported normal is kept.
      if (length(projected) > 0.2f) normal[i] = normalize(projected);
      else if (i > 0) normal[i] = normalize(normal[i - 1] - tangent[i] * dot(normal[i - 1], tangent[i]));
    }
  }
  for (size_t i = 0; i < n; ++i) binormal[i] = cross(tangent[i], normal[i]);

  float along = 0;
  const int ring = o.sides + 1;
  for (size_t i = 0; i < n; ++i) {
    // Accumulated arc length drives both v and the radius_scale bumps, so the texture does not
    // stretch when points are unevenly spaced.
    if (i > 0) along += length(spine[i].position - spine[i - 1].position);
    for (int s = 0; s <= o.sides; ++s) {
      // s=sides repeats the angle of s=0 (2π) at the same position, but with u=u_repeat, which
      // avoids a wrap of u across the seam.
      float a = 2 * kPi * s / o.sides;
      Vec3 dir = normal[i] * std::cos(a) + binormal[i] * std::sin(a);
      float r = spine[i].radius;
      if (o.radius_scale) r *= o.radius_scale(a, along);
      m.add_vertex(spine[i].position + dir * r, dir, {o.u_repeat * s / o.sides, along * o.v_per_unit});
    }
  }
  for (size_t i = 0; i + 1 < n; ++i)
    for (int s = 0; s < o.sides; ++s) {
      // Ring i starts at vertex i*ring; for example, with 8 sides, ring is 9, so the quad at i=1,
      // s=2 uses 11, 12, 20 and 21.
      int a = int(i) * ring + s, b = a + 1, c = a + ring, d = c + 1;
      m.faces.push_back({a, c, b});
      m.faces.push_back({b, c, d});
    }
  auto cap = [&](size_t i, bool at_end) {
    Vec3 dir = at_end ? tangent[i] : -tangent[i];
    // The tip stands out 0.6 radius beyond the end point along the outward tangent, giving a blunt
    // point.
    Vec3 tip = spine[i].position + dir * (spine[i].radius * 0.6f);
    int centre = m.add_vertex(tip, dir, {0.5f, along * o.v_per_unit});
    for (int s = 0; s < o.sides; ++s) {
      // Reuses the ring vertices of spine point i, so it must run before any other vertices are
      // added, or i*ring would no longer index that ring.
      int a = int(i) * ring + s, b = a + 1;
      // The winding is reversed between the two ends because the caps face opposite ways.
      if (at_end)
        m.faces.push_back({b, a, centre});
      else
        m.faces.push_back({a, b, centre});
    }
  };
  if (o.cap_start) cap(0, false);
  if (o.cap_end) cap(n - 1, true);
  return m;
}

std::vector<Vec3> catmull_rom(const std::vector<Vec3>& c, int samples) {
  std::vector<Vec3> out;
  if (c.size() < 2) return c;
  const int segments = int(c.size()) - 1;
  for (int k = 0; k < samples; ++k) {
    // Spreads samples evenly over all segments; for 3 controls and 5 samples, k=4 gives t=2, which
    // the clamp below maps to i=1, f=1, so the last sample is exactly the last control.
    float t = float(k) / (samples - 1) * segments;
    int i = std::min(int(t), segments - 1);
    float f = t - i;
    // Missing neighbours at the ends are replaced by the end point itself.
    Vec3 p0 = c[i == 0 ? 0 : i - 1], p1 = c[i], p2 = c[i + 1], p3 = c[i + 2 < int(c.size()) ? i + 2 : i + 1];
    float f2 = f * f, f3 = f2 * f;
    out.push_back((p1 * 2 + (p2 - p0) * f + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * f2 + (p1 * 3 - p0 - p2 * 3 + p3) * f3) *
                  0.5f);
  }
  return out;
}

std::vector<Vec3> bezier(Vec3 a, Vec3 b, Vec3 c, int samples) {
  std::vector<Vec3> out;
  for (int k = 0; k < samples; ++k) {
    // Samples include both ends: t runs from 0 to 1.
    float t = float(k) / (samples - 1);
    out.push_back(a * ((1 - t) * (1 - t)) + b * (2 * t * (1 - t)) + c * (t * t));
  }
  return out;
}

Mesh make_leaf_blade(float len, const std::function<float(float)>& half_width, int rows, float bend) {
  Mesh m;
  // Five vertices per row span s = -1, -0.5, 0, 0.5, 1.
  const int cols = 4;  // vertices across: two per side plus the midrib
  for (int j = 0; j <= rows; ++j) {
    float t = float(j) / rows;
    float w = half_width(t);
    for (int i = 0; i <= cols; ++i) {
      float s = float(i) / cols * 2 - 1;  // -1..1 across
      float x = s * w;
      // A gentle fold along the midrib and a curl along the length.
      float z = bend * (t * t * len * 0.25f) - std::fabs(s) * w * 0.15f;
      // The +z normal is only a placeholder; compute_normals below replaces it once the bend and
      // fold are in.
      m.add_vertex({x, t * len, z}, {0, 0, 1}, {0.5f + s * 0.5f, 1 - t});
    }
  }
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      int a = j * (cols + 1) + i, b = a + 1, c = a + cols + 1, d = c + 1;
      m.faces.push_back({a, c, b});
      m.faces.push_back({b, c, d});
    }
  compute_normals(m);
  return m;
}

Mesh make_box(Vec3 lo, Vec3 hi) {
  Mesh m;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // Each face gets its own four vertices, so normals are not shared across the box's edges and
    // the box shades flat.
    Vec3 u = perpendicular(n), v = cross(n, u);
    Vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
    auto corner = [&](float su, float sv) {
      Vec3 d = n + u * su + v * sv;
      return Vec3{c.x + d.x * h.x, c.y + d.y * h.y, c.z + d.z * h.z};
    };
    int a = m.add_vertex(corner(-1, -1), n, {0, 0});
    int b = m.add_vertex(corner(1, -1), n, {1, 0});
    int cc = m.add_vertex(corner(1, 1), n, {1, 1});
    int d = m.add_vertex(corner(-1, 1), n, {0, 1});
    m.faces.push_back({a, cc, b});
    m.faces.push_back({a, d, cc});
  }
  return m;
}

Mesh make_polyline_ribbon(const std::vector<Vec3>& points, Vec3 offset) {
  Mesh m;
  const int n = int(points.size());
  // std::max keeps a single point from dividing by zero; vertices 0..n-1 are the polyline and
  // n..2n-1 are its offset copy.
  for (int i = 0; i < n; ++i) m.add_vertex(points[i], {0, 0, 1}, {float(i) / std::max(1, n - 1), 0});
  for (int i = 0; i < n; ++i) m.add_vertex(points[i] + offset, {0, 0, 1}, {float(i) / std::max(1, n - 1), 1});
  for (int i = 0; i + 1 < n; ++i) {
    m.faces.push_back({i, i + n, i + 1});
    m.faces.push_back({i + 1, i + n, i + n + 1});
  }
  compute_normals(m);
  return m;
}

void compute_normals(Mesh& mesh) {
  std::vector<Vec3> acc(mesh.positions.size());
  for (const auto& f : mesh.faces) {
    Vec3 a = mesh.positions[f[0]], b = mesh.positions[f[1]], c = mesh.positions[f[2]];
    // Faces run clockwise seen from the front (the Direct3D convention).
    Vec3 n = cross(c - a, b - a);
    for (int k : f) acc[k] += n;
  }
  mesh.normals.resize(mesh.positions.size());
  for (size_t i = 0; i < acc.size(); ++i) mesh.normals[i] = normalize(acc[i]);
}

}  // namespace mossvale::gen
