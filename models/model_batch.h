#pragma once
// Posed models gathered into a few draws. A creature model is a dozen small
// meshes on frames of their own (legs, antennae, wings), each a draw of its
// own when drawn frame by frame; on a software OpenGL every draw costs far
// more than the few hundred vertices in it. The batch takes each mesh's
// vertices into world space here (its frame's matrix, or the bones' for a
// skinned mesh) and keeps one vertex list per look: the vertex format, the
// material and the texture. Drawing is then one draw per look, under an
// identity world matrix, for every model and individual added since clear().
// The lists only grow: a warm batch adds and draws without allocating.
#include <cstdint>
#include <vector>

#include "device/device.h"
#include "device/math/matrix4.h"
#include "models/mesh.h"
#include "platform/status.h"

namespace mossvale {

class ModelBatch {
 public:
  // Forgets what was added (keeps the memory).
  void clear();
  // Adds the faces of mesh subset `attrib` with vertices taken through `world`
  // (positions as points, normals by the matrix's inverse transpose, as the
  // device lights a mesh drawn under that world matrix), drawn later with
  // this material and texture. Subsets the mesh does not have add nothing.
  void add_subset(const Mesh& mesh, std::uint32_t attrib, const Matrix4& world, const Material& material,
                  const TexturePtr& texture);
  // Adds vertices already in world space (vertex_count of them, in `fvf`
  // without blend weights) with triangles indexing them from 0.
  void add_world_vertices(std::uint32_t fvf, const std::uint8_t* vertices, std::uint32_t vertex_count,
                          const Mesh& mesh, const AttributeRange& faces, const Material& material,
                          const TexturePtr& texture);
  // One draw per look under an identity world matrix. The device's world
  // matrix is put back afterwards; its material and texture are the last
  // look's.
  Status draw(Device& device) const;

  // For inspection (tests, tools): how many looks hold faces, and how many
  // faces in all.
  std::size_t look_count() const;
  std::size_t face_count() const;

 private:
  struct Look {
    std::uint32_t fvf = 0;
    std::uint32_t stride = 0;
    Material material;
    TexturePtr texture;
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint32_t> indices;
    std::uint32_t vertex_count = 0;
    std::size_t index_count = 0;
  };
  Look& look_for(std::uint32_t fvf, const Material& material, const TexturePtr& texture);
  void add_faces(Look& look, const Mesh& mesh, const AttributeRange& faces, std::uint32_t first_vertex);

  std::vector<Look> looks_;
  std::size_t used_ = 0;
};

}  // namespace mossvale
