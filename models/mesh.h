#pragma once
// Our counterpart of the kit's mesh: vertex data in a flexible vertex format,
// triangle indices (16-bit, or 32-bit with kMesh32Bit), one attribute (material
// id) per face and the attribute table that groups faces and vertices by
// attribute so that each group is drawn as one subset.
#include <cstdint>
#include <span>
#include <vector>

#include "device/math/fvf.h"
#include "device/math/vec3.h"

namespace mossvale {

inline constexpr std::uint32_t kMesh32Bit = 0x001;  // 32-bit indices

// Position formats with blend weights (non-indexed vertex blending): XYZBn
// carries n floats after the position.
inline constexpr std::uint32_t FVF_POSITION_MASK = 0x00E;
inline constexpr std::uint32_t FVF_XYZB1 = 0x006;
inline constexpr std::uint32_t FVF_XYZB2 = 0x008;
inline constexpr std::uint32_t FVF_XYZB3 = 0x00A;
inline constexpr std::uint32_t FVF_XYZB4 = 0x00C;
inline constexpr std::uint32_t FVF_XYZB5 = 0x00E;

// Number of blend weights in a position format (0 for FVF_XYZ).
std::uint32_t fvf_blend_weights(std::uint32_t fvf);
// Bytes per vertex including blend weights.
std::uint32_t mesh_vertex_stride(std::uint32_t fvf);

struct AttributeRange {
  std::uint32_t attrib_id = 0;
  std::uint32_t face_start = 0;
  std::uint32_t face_count = 0;
  std::uint32_t vertex_start = 0;
  std::uint32_t vertex_count = 0;
};

// Byte offsets of the parts of one vertex of a format (-1 when absent).
struct VertexLayout {
  std::uint32_t stride = 0;
  int weights = -1;
  int normal = -1;
  int diffuse = -1;
  int texcoord = -1;
};
VertexLayout vertex_layout(std::uint32_t fvf);

struct Mesh {
  std::uint32_t fvf = FVF_XYZ;
  std::uint32_t options = 0;
  std::uint32_t stride = 12;
  std::uint32_t vertex_count = 0;
  std::uint32_t face_count = 0;
  std::vector<std::uint8_t> vertices;        // vertex_count * stride bytes
  std::vector<std::uint8_t> indices;         // 3 per face, 2 or 4 bytes each
  std::vector<std::uint32_t> attributes;     // one per face
  std::vector<AttributeRange> attribute_table;

  bool uses_32bit_indices() const { return (options & kMesh32Bit) != 0; }
  // Read-only views of the buffers.
  std::span<const std::uint8_t> lock_vertices() const { return vertices; }
  std::span<const std::uint8_t> lock_indices() const { return indices; }
  std::uint32_t index(std::size_t i) const;
  Vec3 position(std::uint32_t vertex) const;
  std::uint32_t subset_count() const { return static_cast<std::uint32_t>(attribute_table.size()); }
  // The attribute table entry of attribute id `attrib`, or null.
  const AttributeRange* find_subset(std::uint32_t attrib) const;
};

// Fills mesh.indices from 32-bit values in the mesh's index size.
void set_mesh_indices(Mesh& mesh, std::span<const std::uint32_t> indices);

}  // namespace mossvale
