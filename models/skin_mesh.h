#pragma once
// Our counterparts of the kit's mesh loading from a .X Mesh data object (with
// its materials, texture file names, bone names and offset matrices) and of the
// conversion of a skinned mesh to a blended mesh for non-indexed vertex
// blending with its bone-combination table.
#include <cstdint>
#include <string>
#include <vector>

#include "device/d3d_types.h"
#include "device/math/matrix4.h"
#include "models/mesh.h"
#include "models/xfile.h"
#include "platform/status.h"

namespace mossvale {

// The material record (diffuse, ambient, specular, emissive, power) and its
// texture file name, as the file gives them.
struct ExtendedMaterial {
  Material material;
  std::string texture_filename;  // empty: no texture
};

struct SkinBone {
  std::string name;
  Matrix4 offset;
  std::vector<std::uint32_t> vertices;  // indices into the file's vertex list
  std::vector<float> weights;
};

// What the loader returns for one Mesh object.
struct SkinMesh {
  Mesh mesh;                                   // unskinned, faces sorted by attribute
  std::vector<std::uint32_t> original_vertex;  // per mesh vertex: its vertex in the file
  std::vector<std::uint32_t> adjacency;        // 3 per face; 0xFFFFFFFF = no neighbour
  std::vector<ExtendedMaterial> materials;     // as listed by the file (may be empty)
  std::vector<SkinBone> bones;
  bool has_bones() const { return !bones.empty(); }
};

// Builds a SkinMesh from a Mesh data object: polygons are triangulated as fans,
// a vertex used with different normals is duplicated, per-vertex texture
// coordinates and colours are taken over, faces are sorted by material and the
// attribute table is built. options may hold kMesh32Bit; meshes with more than
// 65535 vertices always get 32-bit indices. Malformed data (indices beyond the
// vertex, normal or material counts, count mismatches) fails with E_INVALIDARG.
Status load_skin_mesh(const XObject& mesh_object, std::uint32_t options, SkinMesh& out,
                      std::string* error = nullptr);

// One attribute group of a blended mesh.
struct BoneCombination {
  std::uint32_t attrib_id = 0;  // material
  std::uint32_t face_start = 0;
  std::uint32_t face_count = 0;
  std::uint32_t vertex_start = 0;
  std::uint32_t vertex_count = 0;
  std::vector<std::int32_t> bone_ids;  // max_face_influences entries, -1 = empty slot
};

// Bones one face may be blended with (the position format then holds five weights).
inline constexpr std::uint32_t kMaxBlendInfluences = 6;

struct BlendedMesh {
  Mesh mesh;  // position format XYZ (one influence) or XYZBn (n + 1 influences)
  std::vector<BoneCombination> combinations;  // subset g of mesh = combination g
  std::uint32_t max_face_influences = 1;
};

// Groups the faces of a skinned mesh into bone combinations of at most
// max_face_influences bones (the largest number of distinct bones touching one
// face) and writes each vertex's weights for its group's bones. Vertex weights
// are normalised to sum to 1. A face touched by more than kMaxBlendInfluences
// bones keeps the kMaxBlendInfluences with the largest total weight over its
// three corners; the corners' weights are normalised again without the others.
Status convert_to_blended_mesh(const SkinMesh& skin, BlendedMesh& out, std::string* error = nullptr);

// Software vertex blending of subset `group` of a blended mesh: positions and
// normals of the group's vertices blended by bone_matrices[slot] (one matrix
// per influence slot of the group; for an empty slot any matrix, its weight is
// 0). Writes vertices in the format without blend weights into out
// (group.vertex_count vertices).
void blend_vertices(const BlendedMesh& blended, const BoneCombination& group,
                    const Matrix4* slot_matrices, std::vector<std::uint8_t>& out);

}  // namespace mossvale
