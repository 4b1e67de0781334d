#pragma once
// Checks a polygonised surface for holes: on a closed surface every edge is
// shared by exactly two triangles. Edges are matched by their end points'
// exact positions (neighbouring cubes compute a shared point bit for bit).
#include <cstddef>
#include <vector>

#include "drops/metaball_surface.h"

namespace mossvale {

// Edges of the triangle list (three vertices a triangle) that do not belong
// to exactly two triangles; edges collapsed to a point are not counted.
std::size_t count_open_edges(const std::vector<SurfaceVertex>& triangles);

}  // namespace mossvale
