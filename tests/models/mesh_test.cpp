// Meshes built from .X Mesh objects: triangulation, per-vertex normals and
// texture coordinates, the attribute table, index sizes, and the skinned
// mesh's conversion to a blended mesh with software blending.
#include <gtest/gtest.h>

#include <cstring>

#include "device/math/elementary.h"
#include "device/math/matrix_builders.h"
#include "models/skin_mesh.h"
#include "models/xfile.h"
#include "tests/models/test_support.h"
#include "tests/models/xfile_writer.h"

namespace mossvale {
namespace {

using testing::bytes_of;
using testing::kHeader;

// The first Mesh object found depth-first in the file.
const XObject* find_mesh_object(const std::vector<XObject>& objects) {
  for (const XObject& o : objects) {
    if (o.type == "Mesh") return &o;
    if (const XObject* m = find_mesh_object(o.children)) return m;
  }
  return nullptr;
}

struct LoadedMesh {
  XDocument doc;
  SkinMesh skin;
  Status status = E_FAIL;
};

std::unique_ptr<LoadedMesh> load_mesh(const std::string& text, std::uint32_t options = 0) {
  auto out = std::make_unique<LoadedMesh>();
  if (failed(parse_xfile(bytes_of(text), out->doc))) return out;
  const XObject* mesh = find_mesh_object(out->doc.objects);
  if (mesh) out->status = load_skin_mesh(*mesh, options, out->skin);
  return out;
}

Vec3 normal_of(const Mesh& m, std::uint32_t v) {
  Vec3 n;
  std::memcpy(&n, &m.vertices[v * m.stride + vertex_layout(m.fvf).normal], 12);
  return n;
}

TEST(MeshBuild, QuadsAreTriangulatedAndCornersWithOtherNormalsGetTheirOwnVertices) {
  auto box = load_mesh(testing::read_fixture("box.x"));
  ASSERT_EQ(box->status, S_OK);
  const Mesh& m = box->skin.mesh;
  EXPECT_EQ(m.face_count, 12u);
  EXPECT_EQ(m.fvf, FVF_XYZ | FVF_NORMAL | FVF_TEX1);
  EXPECT_EQ(m.stride, 32u);
  // Every box corner meets three sides with three normals: 8 + 16 duplicates.
  EXPECT_EQ(m.vertex_count, 24u);
  // The file's vertices keep their places (paths read vertices in file order).
  EXPECT_EQ(m.position(0), Vec3(-1, -1, -1));
  EXPECT_EQ(m.position(6), Vec3(1, 1, 1));
  // Each corner of each triangle carries its side's normal.
  for (std::uint32_t f = 0; f < m.face_count; ++f) {
    const Vec3 n0 = normal_of(m, m.index(f * 3));
    for (int k = 1; k < 3; ++k) EXPECT_EQ(normal_of(m, m.index(f * 3 + k)), n0) << f;
  }
  // Duplicates copy position and texture coordinates of their file vertex.
  for (std::uint32_t v = 8; v < 24; ++v)
    EXPECT_EQ(m.position(v), m.position(box->skin.original_vertex[v])) << v;
}

TEST(MeshBuild, FacesAreSortedByMaterialKeepingFileOrderWithinOne) {
  auto box = load_mesh(testing::read_fixture("box.x"));
  ASSERT_EQ(box->status, S_OK);
  const Mesh& m = box->skin.mesh;
  // Quad materials in the file: 1, 0, 2, 1, 0, 2.
  ASSERT_EQ(m.attribute_table.size(), 3u);
  for (std::uint32_t a = 0; a < 3; ++a) {
    EXPECT_EQ(m.attribute_table[a].attrib_id, a);
    EXPECT_EQ(m.attribute_table[a].face_start, 4 * a);
    EXPECT_EQ(m.attribute_table[a].face_count, 4u);
  }
  for (std::uint32_t f = 0; f < 12; ++f) EXPECT_EQ(m.attributes[f], f / 4);
  // Material 0's first triangle is the fan start of quad 1 (6, 7, 4).
  EXPECT_EQ(m.position(m.index(0)), Vec3(1, 1, 1));
  EXPECT_EQ(m.position(m.index(1)), Vec3(-1, 1, 1));
  EXPECT_EQ(m.position(m.index(2)), Vec3(-1, -1, 1));
  // Vertex ranges cover every index of their faces.
  for (const AttributeRange& r : m.attribute_table)
    for (std::uint32_t i = r.face_start * 3; i < (r.face_start + r.face_count) * 3; ++i) {
      EXPECT_GE(m.index(i), r.vertex_start);
      EXPECT_LT(m.index(i), r.vertex_start + r.vertex_count);
    }
  ASSERT_EQ(box->skin.materials.size(), 3u);
  EXPECT_EQ(box->skin.materials[0].material.diffuse.r, 0.9f);  // from the referenced top-level material
  EXPECT_EQ(box->skin.materials[1].texture_filename, "box.jpg");
  EXPECT_EQ(box->skin.materials[2].texture_filename, "missing.jpg");
}

TEST(MeshBuild, IndicesAre16BitUnlessAskedOrNeeded) {
  const std::string text = testing::read_fixture("box.x");
  auto small = load_mesh(text);
  auto wide = load_mesh(text, kMesh32Bit);
  ASSERT_EQ(wide->status, S_OK);
  EXPECT_FALSE(small->skin.mesh.uses_32bit_indices());
  EXPECT_EQ(small->skin.mesh.indices.size(), 12u * 3 * 2);
  EXPECT_TRUE(wide->skin.mesh.uses_32bit_indices());
  EXPECT_EQ(wide->skin.mesh.indices.size(), 12u * 3 * 4);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(wide->skin.mesh.index(i), small->skin.mesh.index(i));

  std::string big = std::string(kHeader) + "Mesh {\n 70000;\n";
  for (int i = 0; i < 70000; ++i) big += "0.5;0.5;0.5;" + std::string(i < 69999 ? "," : ";");
  big += "\n 1;\n 3;0,1,69999;;\n}\n";
  auto many = load_mesh(big);
  ASSERT_EQ(many->status, S_OK);
  EXPECT_TRUE(many->skin.mesh.uses_32bit_indices());
  EXPECT_EQ(many->skin.mesh.index(2), 69999u);
}

TEST(MeshBuild, ShortMaterialListRepeatsItsLastEntry) {
  auto m = load_mesh(std::string(kHeader) +
                     "Mesh {\n 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;\n"
                     " 3; 3;0,1,2;, 3;0,2,3;, 3;1,2,3;;\n"
                     " MeshMaterialList { 2; 2; 1, 0;;\n"
                     "  Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
                     "  Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n }\n}\n");
  ASSERT_EQ(m->status, S_OK);
  ASSERT_EQ(m->skin.mesh.attribute_table.size(), 2u);
  EXPECT_EQ(m->skin.mesh.attribute_table[0].face_count, 2u);  // faces 2 and 3 take material 0
  EXPECT_EQ(m->skin.mesh.attribute_table[1].face_count, 1u);
}

TEST(MeshBuild, VertexColoursBecomeThePackedDiffuseOfTheirVertices) {
  auto m = load_mesh(std::string(kHeader) +
                     "Mesh {\n 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1; 3;0,1,2;;\n"
                     " MeshVertexColors { 2; 2; 1.0;0.5;0.0;1.0;;, 0; 0.0;0.0;1.0;0.25;;; }\n}\n");
  ASSERT_EQ(m->status, S_OK);
  const Mesh& mesh = m->skin.mesh;
  EXPECT_EQ(mesh.fvf, FVF_XYZ | FVF_DIFFUSE);
  auto color = [&](std::uint32_t v) {
    std::uint32_t c;
    std::memcpy(&c, &mesh.vertices[v * mesh.stride + 12], 4);
    return c;
  };
  EXPECT_EQ(color(0), 0x400000FFu);
  EXPECT_EQ(color(1), 0xFFFFFFFFu);  // no colour given: white
  EXPECT_EQ(color(2), 0xFFFF8000u);
}

std::unique_ptr<LoadedMesh> arm() { return load_mesh(testing::read_fixture("arm.x")); }

float weight_of(const BlendedMesh& b, std::uint32_t v) {
  float w;
  std::memcpy(&w, &b.mesh.vertices[v * b.mesh.stride + 12], 4);
  return w;
}

TEST(BlendedMesh, TwoBonesPerFaceGiveOneWeightPerVertexAndOneGroup) {
  auto a = arm();
  ASSERT_EQ(a->status, S_OK);
  ASSERT_EQ(a->skin.bones.size(), 2u);
  EXPECT_EQ(a->skin.bones[1].name, "Bone2");
  EXPECT_EQ(a->skin.bones[1].offset(3, 0), -2.0f);
  BlendedMesh b;
  ASSERT_EQ(convert_to_blended_mesh(a->skin, b), S_OK);
  EXPECT_EQ(b.max_face_influences, 2u);
  EXPECT_EQ(b.mesh.fvf, FVF_XYZB1 | FVF_NORMAL);
  EXPECT_EQ(b.mesh.stride, 28u);
  ASSERT_EQ(b.combinations.size(), 1u);
  EXPECT_EQ(b.combinations[0].bone_ids, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(b.combinations[0].face_count, 8u);
  // Slot 0 holds Bone1's weight; Bone2's is the implicit remainder.
  for (std::uint32_t v = 0; v < b.mesh.vertex_count; ++v) {
    const float x = b.mesh.position(v).x;
    const float expected = x < 1.5f ? 1.0f : x < 2.5f ? 0.5f : 0.0f;
    EXPECT_EQ(weight_of(b, v), expected) << x;
  }
}

TEST(BlendedMesh, FacesWhoseBonesDoNotFitTogetherGoToSeparateGroups) {
  // Two triangles: the first touches bones A and B, the second B and C.
  const std::string text = std::string(kHeader) +
                           "Mesh {\n 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 2.0;1.0;0.0;;\n"
                           " 2; 3;0,1,2;, 3;1,3,2;;\n"
                           " SkinWeights { \"A\"; 1; 0; 1.0; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
                           " SkinWeights { \"B\"; 2; 1,2; 1.0,1.0; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
                           " SkinWeights { \"C\"; 1; 3; 1.0; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
                           "}\n";
  auto m = load_mesh(text);
  ASSERT_EQ(m->status, S_OK);
  BlendedMesh b;
  ASSERT_EQ(convert_to_blended_mesh(m->skin, b), S_OK);
  EXPECT_EQ(b.max_face_influences, 2u);
  ASSERT_EQ(b.combinations.size(), 2u);
  EXPECT_EQ(b.combinations[0].bone_ids, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(b.combinations[1].bone_ids, (std::vector<std::int32_t>{1, 2}));
  // The shared vertices (1 and 2) appear once in each group.
  EXPECT_EQ(b.combinations[0].vertex_count, 3u);
  EXPECT_EQ(b.combinations[1].vertex_count, 3u);
  EXPECT_EQ(b.mesh.vertex_count, 6u);
  // Vertex 1 (bone B only) weighs 0 in slot 0 (A) of group 0 and 1 in slot 0 (B) of group 1.
  for (std::uint32_t v = 0; v < 6; ++v) {
    if (b.mesh.position(v) != Vec3(1, 0, 0)) continue;
    EXPECT_EQ(weight_of(b, v), v < 3 ? 0.0f : 1.0f);
  }
}

TEST(BlendedMesh, SoftwareBlendingMovesEachVertexByItsWeightedBones) {
  auto a = arm();
  BlendedMesh b;
  ASSERT_EQ(convert_to_blended_mesh(a->skin, b), S_OK);
  // Bone1 stays; Bone2 (offset -2 then a quarter turn about z at x = 2).
  const Matrix4 bone2_world = matrix_rotation_z(kHalfPi) * matrix_translation(2, 0, 0);
  const Matrix4 slots[2] = {a->skin.bones[0].offset * Matrix4{}, a->skin.bones[1].offset * bone2_world};
  std::vector<std::uint8_t> out;
  blend_vertices(b, b.combinations[0], slots, out);
  const std::uint32_t stride = 24;  // XYZ|NORMAL
  ASSERT_EQ(out.size(), b.mesh.vertex_count * stride);
  for (std::uint32_t v = 0; v < b.mesh.vertex_count; ++v) {
    const Vec3 rest = b.mesh.position(v);
    Vec3 p;
    std::memcpy(&p, &out[v * stride], 12);
    Vec3 expected = rest;
    if (rest.x > 2.5f) expected = Vec3(2.0f - rest.y, rest.x - 2.0f, 0.0f);              // fully on Bone2
    else if (rest.x > 1.5f) expected = (rest + Vec3(2.0f - rest.y, 0.0f, 0.0f)) * 0.5f;  // half and half
    EXPECT_NEAR(p.x, expected.x, 1e-5f) << v;
    EXPECT_NEAR(p.y, expected.y, 1e-5f) << v;
    Vec3 n;
    std::memcpy(&n, &out[v * stride + 12], 12);
    EXPECT_NEAR(n.z, -1.0f, 1e-5f);  // rotation about z keeps the normal
  }
}

// Eight bones on one face, equal raw weights: corners 0 and 1 carry three
// bones (a third each), corner 2 two (a half each). The two weakest of the
// equal ones (the later bones, 6 and 7) go; corners 0 and 1 share out again.
TEST(BlendedMesh, MoreBonesOnOneFaceThanCanBeBlendedKeepsTheStrongestSix) {
  std::string text = std::string(kHeader) + "Mesh {\n 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1; 3;0,1,2;;\n";
  for (int bone = 0; bone < 8; ++bone)
    text += " SkinWeights { \"B" + std::to_string(bone) + "\"; 1; " + std::to_string(bone % 3) +
            "; 1.0; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n";
  text += "}\n";
  auto m = load_mesh(text);
  ASSERT_EQ(m->status, S_OK);
  BlendedMesh b;
  ASSERT_EQ(convert_to_blended_mesh(m->skin, b), S_OK);
  EXPECT_EQ(b.max_face_influences, 6u);
  ASSERT_EQ(b.combinations.size(), 1u);
  EXPECT_EQ(b.combinations[0].bone_ids, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  // Slots: bones 0..5; a corner's weights for slots 0..4 are stored, slot 5's is the rest.
  const float expected[3][5] = {{0.5f, 0, 0, 0.5f, 0}, {0, 0.5f, 0, 0, 0.5f}, {0, 0, 0.5f, 0, 0}};
  for (std::uint32_t v = 0; v < b.mesh.vertex_count; ++v) {
    const Vec3 p = b.mesh.position(v);
    const int corner = p.x > 0.5f ? 1 : p.y > 0.5f ? 2 : 0;
    for (int slot = 0; slot < 5; ++slot) {
      float w;
      std::memcpy(&w, &b.mesh.vertices[v * b.mesh.stride + 12 + 4 * slot], 4);
      EXPECT_NEAR(w, expected[corner][slot], 1e-6f) << "corner " << corner << " slot " << slot;
    }
  }
}

}  // namespace
}  // namespace mossvale
