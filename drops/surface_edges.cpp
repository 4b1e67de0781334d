/*
 * Counts the edges of a triangle list that are not shared by exactly two triangles, matching end
 * points by their exact coordinates.
 */
#include "drops/surface_edges.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mossvale {

std::size_t count_open_edges(const std::vector<SurfaceVertex>& triangles) {
  using Point = std::array<float, 3>;
  std::vector<std::pair<Point, Point>> edges;
  edges.reserve(triangles.size());
  // Trailing vertices that make no whole triangle are skipped.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const Vec3& a = triangles[t + static_cast<std::size_t>(e)].position;
      const Vec3& b = triangles[t + static_cast<std::size_t>((e + 1) % 3)].position;
      Point pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z};
      if (pa == pb) continue;
      // Ordering the end points makes an edge and its reverse compare equal, so two neighbours
      // walking the edge in opposite directions match.
      if (pb < pa) std::swap(pa, pb);
      edges.emplace_back(pa, pb);
    }
  }
  std::sort(edges.begin(), edges.end());
  std::size_t open = 0;
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i;
    while (j < edges.size() && edges[j] == edges[i]) ++j;
    // Each run of equal edges counts once when its length is not two, so a run of three adds one,
    // not three.
    open += j - i != 2;
    i = j;
  }
  return open;
}

}  // namespace mossvale
