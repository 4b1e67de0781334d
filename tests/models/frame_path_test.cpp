// Path normals taken from the nearest vertex of a reference mesh, for vertex
// formats with and without a normal.
#include <gtest/gtest.h>

#include <cstring>

#include "device/d3d_types.h"
#include "device/math/matrix4.h"
#include "models/frame_path.h"
#include "models/mesh.h"

namespace mossvale {
namespace {

// Two vertices at (0, 0, 0) and (10, 0, 0), each followed (when the format
// has one) by its normal; the buffer holds exactly the vertices, so a read
// past the last one is caught by the address checker.
Mesh two_vertex_mesh(std::uint32_t fvf) {
  Mesh mesh;
  mesh.fvf = fvf;
  mesh.stride = vertex_layout(fvf).stride;
  mesh.vertex_count = 2;
  const float data[2][6] = {{0, 0, 0, 0, 0, 1}, {10, 0, 0, 0, 1, 0}};
  mesh.vertices = std::vector<std::uint8_t>(2 * mesh.stride);
  for (int v = 0; v < 2; ++v) std::memcpy(mesh.vertices.data() + v * mesh.stride, data[v], mesh.stride);
  return mesh;
}

TEST(PathNormals, TakenFromTheNearestVertexOnlyWhenItsFormatHasANormal) {
  struct Case {
    const char* name;
    std::uint32_t fvf;
    Vec3 expected;  // for a point nearest the second vertex
  };
  const Case cases[] = {
      {"position and normal", D3DFVF_XYZ | D3DFVF_NORMAL, {0, 1, 0}},
      {"position only", D3DFVF_XYZ, {0, 0, 0}},
      {"position and colour", D3DFVF_XYZ | D3DFVF_DIFFUSE, {0, 0, 0}},
  };
  const Matrix4 identity = matrix_identity();
  for (const Case& c : cases) {
    const Mesh mesh = two_vertex_mesh(c.fvf);
    std::vector<FramePath> paths(1);
    paths[0].frame_matrix = &identity;
    paths[0].points = {{9, 0, 0}, {11, 1, 0}};
    compute_path_normals(paths, {{&mesh, &identity}});
    ASSERT_EQ(paths[0].normals.size(), 2u) << c.name;
    for (const Vec3& n : paths[0].normals) {
      EXPECT_FLOAT_EQ(n.x, c.expected.x) << c.name;
      EXPECT_FLOAT_EQ(n.y, c.expected.y) << c.name;
      EXPECT_FLOAT_EQ(n.z, c.expected.z) << c.name;
    }
  }
}

}  // namespace
}  // namespace mossvale
