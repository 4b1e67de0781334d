/*
 * Works out the vertex layouts of flexible vertex formats and reads and writes a mesh's packed
 * buffers. Parts follow the 12-byte position in a fixed order: blend weights, normal, diffuse
 * colour, one texture coordinate pair; index entries are 2 or 4 bytes as the 32-bit option says.
 */
#include "models/mesh.h"

#include <cstring>

namespace mossvale {

std::uint32_t fvf_blend_weights(std::uint32_t fvf) {
  // Only the position bits decide; any value other than the five blended formats gives 0.
  switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZB1: return 1;
    case FVF_XYZB2: return 2;
    case FVF_XYZB3: return 3;
    case FVF_XYZB4: return 4;
    case FVF_XYZB5: return 5;
    default: return 0;
  }
}

VertexLayout vertex_layout(std::uint32_t fvf) {
  VertexLayout l;
  // With FVF_XYZB2, a normal and one texture: weights at 12, normal at 20, texcoord at 32, stride
  // 40.
  std::uint32_t offset = 12;
  const std::uint32_t weights = fvf_blend_weights(fvf);
  if (weights > 0) {
    l.weights = static_cast<int>(offset);
    offset += 4 * weights;
  }
  if (fvf & FVF_NORMAL) {
    l.normal = static_cast<int>(offset);
    offset += 12;
  }
  if (fvf & FVF_DIFFUSE) {
    l.diffuse = static_cast<int>(offset);
    offset += 4;
  }
  if (fvf & FVF_TEX1) {
    l.texcoord = static_cast<int>(offset);
    offset += 8;
  }
  l.stride = offset;
  return l;
}

std::uint32_t mesh_vertex_stride(std::uint32_t fvf) { return vertex_layout(fvf).stride; }

std::uint32_t Mesh::index(std::size_t i) const {
  if (uses_32bit_indices()) {
    std::uint32_t v;
    std::memcpy(&v, &indices[4 * i], 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, &indices[2 * i], 2);
  return v;
}

Vec3 Mesh::position(std::uint32_t vertex) const {
  Vec3 p;
  std::memcpy(&p, &vertices[static_cast<std::size_t>(vertex) * stride], sizeof p);
  return p;
}

const AttributeRange* Mesh::find_subset(std::uint32_t attrib) const {
  for (const AttributeRange& r : attribute_table)
    if (r.attrib_id == attrib) return &r;
  return nullptr;
}

void set_mesh_indices(Mesh& mesh, std::span<const std::uint32_t> indices) {
  const std::size_t size = mesh.uses_32bit_indices() ? 4 : 2;
  mesh.indices.resize(indices.size() * size);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (size == 4) {
      std::memcpy(&mesh.indices[4 * i], &indices[i], 4);
    } else {
      // In 16-bit mode only the low 16 bits are kept, so 70000 becomes 4464.
      const std::uint16_t v = static_cast<std::uint16_t>(indices[i]);
      std::memcpy(&mesh.indices[2 * i], &v, 2);
    }
  }
}

}  // namespace mossvale
