// Which forest subsets can never show a pixel under the forest's alpha test.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "device/image.h"
#include "scene/forest_layers.h"

namespace mossvale {
namespace {

// A 16 x 16 picture, transparent but for one opaque texel at (10, 10).
Image picture_with_one_opaque_texel(std::uint8_t clear_alpha = 0) {
  // Every texel's alpha (byte 3 of each 4-byte RGBA texel) is set to clear_alpha.
  Image picture(16, 16);
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) picture.rgba[i + 3] = clear_alpha;
  // Texel (10, 10) is at byte (10 * 16 + 10) * 4 + 3 = 1043.
  picture.rgba[(10 * 16 + 10) * 4 + 3] = 255;
  return picture;
}

// One subset of two triangles whose four corners read the given spots.
ModelMesh mesh_reading(std::vector<std::pair<float, float>> uvs, std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_TEX1) {
  // The four vertices sit at the corners (0,0), (1,0), (0,1) and (1,1) of a unit square.
  ModelMesh out;
  Mesh& m = out.skin.mesh;
  m.fvf = fvf;
  m.stride = mesh_vertex_stride(fvf);
  m.vertex_count = 4;
  m.vertices.assign(std::size_t{m.stride} * 4, 0);
  for (std::uint32_t v = 0; v < 4; ++v) {
    const float position[3] = {static_cast<float>(v & 1), static_cast<float>(v >> 1), 0.0f};
    std::memcpy(&m.vertices[v * m.stride], position, sizeof position);
    // A negative texcoord offset means the format has no texture coordinates, so the vertex bytes
    // after the position stay zero.
    if (vertex_layout(fvf).texcoord >= 0) {
      // The spots cycle through uvs. One pair sets all four corners, and with three pairs the
      // fourth corner reuses the first. uvs must not be empty.
      const float uv[2] = {uvs[v % uvs.size()].first, uvs[v % uvs.size()].second};
      std::memcpy(&m.vertices[v * m.stride + static_cast<std::size_t>(vertex_layout(fvf).texcoord)], uv, sizeof uv);
    }
  }
  // Two triangles sharing the edge from vertex 1 to vertex 2.
  const std::uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
  set_mesh_indices(m, indices);
  m.face_count = 2;
  m.attributes = {0, 0};
  // One table row: subset 0, covering both faces and all four vertices.
  m.attribute_table = {AttributeRange{0, 0, 2, 0, 4}};
  out.attribute_group_count = 1;
  return out;
}

TEST(SubsetNeverShows, OnlyWhenNoTexelAFilteredReadCanTouchIsOpaqueEnough) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> uvs;
    std::uint8_t clear_alpha;
    bool never_shows;
  };
  // One texel of the 16-wide picture is 0.0625 in texture space. The opaque texel spans 10 to 11
  // texels on each axis.
  const float texel = 1.0f / 16.0f;
  const Case cases[] = {
      {"every corner on one transparent spot", {{0.1f, 0.1f}}, 0, true},
      {"corners spread over transparent texels only", {{0.05f, 0.05f}, {0.3f, 0.05f}, {0.05f, 0.3f}}, 0, true},
      {"the subset's area crosses the opaque texel", {{0.1f, 0.1f}, {0.9f, 0.9f}}, 0, false},
      {"the opaque texel within a filter's reach", {{8.6f * texel, 10.5f * texel}}, 0, false},
      {"the spot wraps round to the opaque texel", {{1.0f + 10.5f * texel, -1.0f + 10.5f * texel}}, 0, false},
      {"the rest nearly as opaque as the reference", {{0.1f, 0.1f}}, 160, false},
      {"the rest well below the reference", {{0.1f, 0.1f}}, 120, true},
      {"a coordinate that is not a number", {{0.1f, 0.1f}, {std::numeric_limits<float>::quiet_NaN(), 0.1f}}, 0, false},
  };
  // Each case gets a fresh mesh and picture, so cases cannot affect one another.
  for (const Case& c : cases) {
    const ModelMesh mesh = mesh_reading(c.uvs);
    EXPECT_EQ(subset_never_shows(mesh, 0, picture_with_one_opaque_texel(c.clear_alpha)), c.never_shows) << c.what;
  }
}

TEST(SubsetNeverShows, WithoutAPictureOrTextureCoordinatesASubsetShows) {
  // An empty Image counts as no picture, and such a subset is never called hidden.
  EXPECT_FALSE(subset_never_shows(mesh_reading({{0.1f, 0.1f}}), 0, Image{}));
  // The format has no texture coordinates, so the opaque texel cannot be ruled out.
  EXPECT_FALSE(subset_never_shows(mesh_reading({{0.1f, 0.1f}}, D3DFVF_XYZ), 0, picture_with_one_opaque_texel()));
  // A subset the attribute table does not list is not known to be hidden.
  EXPECT_FALSE(subset_never_shows(mesh_reading({{0.1f, 0.1f}}), 5, picture_with_one_opaque_texel()));
}

}  // namespace
}  // namespace mossvale
