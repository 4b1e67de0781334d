// Model loading from bytes: the frame tree and its child order, lookups,
// bounding sphere and recentring, materials, bone binding, matrices and the
// release of device-dependent meshes.
#include <gtest/gtest.h>

#include "device/math/matrix_builders.h"
#include "models/model_info.h"
#include "tests/models/test_support.h"

namespace mossvale {
namespace {

using testing::kHeader;
using testing::loaded;

// Writes a FrameTransformMatrix that is the identity with the translation in its fourth row, so a
// frame built with matrix_text(2, 0, 0) reads back local(3, 0) == 2.
std::string matrix_text(float tx, float ty, float tz) {
  return "FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, " + std::to_string(tx) + "," +
         std::to_string(ty) + "," + std::to_string(tz) + ",1.0;; }\n";
}

// Writes one mesh with three vertices on the unit axes and a single face 0,1,2. Called without a
// name, it writes an unnamed mesh, which is why meshes[0] in the substring test has no name.
std::string triangle(const char* name = "") {
  return std::string("Mesh ") + name + " { 3; 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;; 1; 3;0,1,2;; }\n";
}

// The children of one parent, loaded as 1, 2, 3, are chained as 1, 3, 2. The first loaded child
// stays first, and each later child is placed right after it, so the newest comes second.
TEST(ModelFrames, ChildrenLoadedInOrderABCAreVisitedInOrderACB) {
  // Three frames named alike, told apart by their translations 1, 2, 3.
  std::string text = kHeader;
  text += "Frame P {\n";
  for (int i = 1; i <= 3; ++i) text += " Frame X {\n  " + matrix_text(float(i), 0, 0) + "  " + triangle() + " }\n";
  text += "}\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  ModelFrame* first = model->find_frame("X");
  ASSERT_NE(first, nullptr);
  // find_frame answers the first match along that chain, which is the frame with translation 1.
  EXPECT_EQ(first->local(3, 0), 1.0f);
  std::vector<float> order;
  for (ModelFrame* f = model->find_frame("P")->first_child.get(); f; f = f->next_sibling.get())
    order.push_back(f->local(3, 0));
  EXPECT_EQ(order, (std::vector<float>{1, 3, 2}));
  std::vector<ModelMesh*> meshes;
  std::vector<const Matrix4*> matrices;
  model->update_frame_matrices(Matrix4{});
  // update_frame_matrices fills each frame's combined matrix, and collect then points at those
  // matrices. The pointers come back in chain order 1, 3, 2, and the two comparisons below check
  // this through the frames' translations.
  model->collect_frames_containing("X", meshes, matrices);
  ASSERT_EQ(matrices.size(), 3u);
  // The root recentres by -centre; compare the frames' own translations.
  EXPECT_LT((*matrices[0])(3, 0), (*matrices[2])(3, 0));
  EXPECT_LT((*matrices[2])(3, 0), (*matrices[1])(3, 0));
}

TEST(ModelFrames, CollectMatchesSubstringsAndSkipsFramesWithoutMesh) {
  // There are four root frames. A has an unnamed mesh, B has BranchMesh, C has only a matrix, and
  // D's name lacks tree_branch01. Only A and B both match the name and hold a mesh, so two results
  // are expected.
  const std::string text = std::string(kHeader) + "Frame tree_branch01 { " + triangle() + " }\n" +
                           "Frame big_tree_branch01_a { " + triangle("BranchMesh") + " }\n" +
                           "Frame tree_branch01_empty { " + matrix_text(1, 2, 3) + " }\n" +
                           "Frame tree_branch02 { " + triangle() + " }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  std::vector<ModelMesh*> meshes;
  std::vector<const Matrix4*> matrices;
  model->collect_frames_containing("tree_branch01", meshes, matrices);
  ASSERT_EQ(meshes.size(), 2u);
  ASSERT_EQ(matrices.size(), 2u);
  // Root children A, B, C, D are visited A, D, C, B.
  EXPECT_FALSE(meshes[0]->name.has_value());
  EXPECT_EQ(meshes[1]->name, "BranchMesh");
  // The collected matrices are the addresses of each frame's combined member, not values taken at
  // collection time.
  EXPECT_EQ(matrices[0], &model->find_frame("tree_branch01")->combined);
  // A start frame limits the search to it, its children and its siblings.
  meshes.clear();
  matrices.clear();
  // In the chain A, D, C, B the start frame B comes last. So although A and D also hold meshes in
  // frames whose names contain "branch", only B's own mesh is counted.
  model->collect_frames_containing("branch", meshes, matrices, model->find_frame("big_tree_branch01_a"));
  EXPECT_EQ(meshes.size(), 1u);
}

TEST(ModelFrames, FindMeshAnswersTheNewestMeshOfTheFrameOrNone) {
  const std::string text = std::string(kHeader) + "Frame Two { " + triangle("Old") +
                           "Mesh New { 4; 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;, 1.0;1.0;1.0;; 1; 3;0,1,2;; }\n }\n" +
                           "Frame Empty { " + matrix_text(0, 0, 0) + " }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  // Frame Two holds Old with 3 vertices and then New with 4. The 4-vertex answer shows that
  // find_mesh returns the mesh loaded last.
  const Mesh* mesh = model->find_mesh("Two");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertex_count, 4u);
  // Both a frame holding no mesh and a name that matches no frame give nullptr.
  EXPECT_EQ(model->find_mesh("Empty"), nullptr);
  EXPECT_EQ(model->find_mesh("Nowhere"), nullptr);
  EXPECT_EQ(model->find_frame("two"), nullptr);  // names compare case-sensitively
}

TEST(ModelBounds, VertexAtTheOriginDoesNotCountAndTheRootRecentres) {
  const std::string text = std::string(kHeader) +
                           "Frame F { Mesh { 3; 0.0;0.0;0.0;, 2.0;0.0;0.0;, 4.0;0.0;0.0;; 1; 3;0,1,2;; } }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  // Of the vertices at x = 0, 2 and 4, the one at the origin is left out. The mean of 2 and 4 is
  // 3, and the farthest remaining vertex lies 1 away from it.
  EXPECT_EQ(model->bounding_centre(), Vec3(3, 0, 0));
  EXPECT_EQ(model->bounding_radius(), 1.0f);
  const ModelFrame& root = *model->current_file()->root;
  // The root frame takes the opposite of the centre as its translation, which puts the model's
  // centre at the origin. Its initial matrix is set to the same value.
  EXPECT_EQ(root.local, matrix_translation(-3, 0, 0));
  EXPECT_EQ(root.initial, root.local);
}

TEST(ModelBounds, FrameMatricesPlaceTheVerticesAndNoVertexGivesZero) {
  const std::string text = std::string(kHeader) + "Frame F { " + matrix_text(10, 0, 0) +
                           " Frame G { " + matrix_text(0, 5, 0) + triangle() + " } }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  const Vec3 c = model->bounding_centre();
  // After G's and F's translations the triangle lands at (11,5,0), (10,6,0) and (10,5,1). Their
  // mean x is 10 + 1/3, not the box midpoint 10.5, so the centre is the mean of the vertices.
  EXPECT_NEAR(c.x, 10.0f + 1.0f / 3, 1e-5f);
  EXPECT_NEAR(c.y, 5.0f + 1.0f / 3, 1e-5f);
  auto empty = loaded(std::string(kHeader) + "Frame F { " + matrix_text(1, 2, 3) + " }\n");
  ASSERT_NE(empty, nullptr);
  // A frame with a matrix but no mesh contributes no vertices, so both the centre and the radius
  // stay zero.
  EXPECT_EQ(empty->bounding_centre(), Vec3());
  EXPECT_EQ(empty->bounding_radius(), 0.0f);
}

TEST(ModelLoad, LoadingTwiceKeepsOneFileAndAFailedLoadKeepsWhatWasThere) {
  Model model("twice.x");
  const std::string text = std::string(kHeader) + "Frame F { " + triangle() + " }\n";
  ASSERT_EQ(testing::load_text(model, text), S_OK);
  // Loading the same bytes a second time still leaves one file, not two.
  ASSERT_EQ(testing::load_text(model, text), S_OK);
  EXPECT_EQ(model.file_count(), 1u);
  // Text that stops inside Frame F's braces fails as a parse error. The file from the earlier load
  // stays, together with its frame F.
  EXPECT_EQ(testing::load_text(model, std::string(kHeader) + "Frame F {"), E_INVALIDARG);
  EXPECT_EQ(model.file_count(), 1u);
  EXPECT_NE(model.find_frame("F"), nullptr);
}

TEST(ModelLoad, FailedFirstLoadLeavesAnEmptyModel) {
  Model model("broken.x");
  // Text without the xof header fails before any file is added, so every query answers as it would
  // for an empty model.
  EXPECT_EQ(testing::load_text(model, "not a model"), E_INVALIDARG);
  EXPECT_EQ(model.file_count(), 0u);
  EXPECT_EQ(model.find_frame("F"), nullptr);
  EXPECT_EQ(model.bounding_radius(), 0.0f);
  EXPECT_EQ(model.bounding_centre(), Vec3());
  Model unnamed("x");
  // This text parses, yet the load still fails, and it returns E_FAIL rather than the parse error
  // E_INVALIDARG.
  EXPECT_EQ(testing::load_text(unnamed, std::string(kHeader) + "Frame F {}\n"), E_FAIL);
}

TEST(ModelLoad, HeaderLooseMaterialsAndFrameReferencesAreSkipped) {
  // A top-level Header, a Material outside any mesh, and the braced references to A and Loose
  // inside B all load without error. None of them adds a child frame to B.
  const std::string text = std::string(kHeader) + "Header { 1; 0; 1; }\n" +
                           "Material Loose { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n" +
                           "Frame A { " + triangle() + " }\nFrame B { { A } { Loose } }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->find_frame("B")->first_child, nullptr);
}

TEST(ModelMaterials, MeshWithoutMaterialsIsDrawnWithTheGreyDefault) {
  auto model = loaded(std::string(kHeader) + "Frame F { " + triangle() + " }\n");
  ASSERT_NE(model, nullptr);
  // A mesh with no MeshMaterialList still gets exactly one material slot, one texture slot and one
  // attribute group.
  const ModelMesh& mesh = *model->find_frame("F")->meshes.front();
  ASSERT_EQ(mesh.materials.size(), 1u);
  EXPECT_EQ(mesh.materials[0].diffuse, (ColorValue{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(mesh.materials[0].specular, (ColorValue{0.5f, 0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(mesh.materials[0].ambient, ColorValue{});
  EXPECT_EQ(mesh.materials[0].power, 0.0f);
  EXPECT_EQ(mesh.textures[0], nullptr);
  EXPECT_EQ(mesh.attribute_group_count, 1u);
}

TEST(ModelBones, BonesBindToFramesAndABoneNamingNoFrameFollowsTheMeshFrame) {
  std::string text = testing::read_fixture("arm.x");
  // Rename Bone2's weights to a frame that does not exist.
  const std::size_t at = text.find("\"Bone2\"");
  ASSERT_NE(at, std::string::npos);
  auto good = loaded(testing::read_fixture("arm.x"));
  // Both strings are 7 bytes counting their quotes, so the replacement keeps the fixture's length
  // and every later offset unchanged.
  text.replace(at, 7, "\"Ghost\"");
  auto ghost = loaded(text);
  ASSERT_NE(good, nullptr);
  ASSERT_NE(ghost, nullptr);
  const ModelMesh& bound = *good->find_frame("Arm")->meshes.front();
  ASSERT_EQ(bound.bone_matrices.size(), 2u);
  EXPECT_EQ(bound.bone_matrices[0], &good->find_frame("Bone1")->combined);
  EXPECT_EQ(bound.bone_matrices[1], &good->find_frame("Bone2")->combined);
  const ModelMesh& unbound = *ghost->find_frame("Arm")->meshes.front();
  // A bone whose name matches no frame takes the combined matrix of Arm, the frame that holds the
  // mesh. Its offset is reset, while bone 0 keeps the offset it has in the good model.
  EXPECT_EQ(unbound.bone_matrices[1], &ghost->find_frame("Arm")->combined);
  EXPECT_EQ(unbound.bone_offsets[1], Matrix4{});
  EXPECT_EQ(unbound.bone_offsets[0], bound.bone_offsets[0]);
}

TEST(ModelMatrices, CombinedIsLocalTimesParentTimesPost) {
  const std::string text = std::string(kHeader) + "Frame A { " + matrix_text(1, 0, 0) + " Frame B { " +
                           matrix_text(0, 2, 0) + triangle() + " } }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  ModelFrame* b = model->find_frame("B");
  // post is the last factor of B's combined matrix, so this scaling applies after the whole parent
  // chain.
  b->post = matrix_scaling(2, 2, 2);
  const Matrix4 world = matrix_rotation_y(0.5f);
  model->update_frame_matrices(world);
  // The root's local matrix carries the recentring translation, so it is the first factor applied
  // under world. A's combined matrix builds on the root's, and B's builds on A's.
  const Matrix4 root = model->current_file()->root->local * world;
  const Matrix4 a = model->find_frame("A")->local * root;
  EXPECT_EQ(b->combined, b->local * a * b->post);
}

TEST(ModelRelease, ReleaseMeshesDropsOnlyTheSkinnedDrawables) {
  const std::string text = testing::read_fixture("arm.x") + "Frame Plain { " + triangle() + " }\n";
  auto model = loaded(text);
  ASSERT_NE(model, nullptr);
  ModelMesh& skinned = *model->find_frame("Arm")->meshes.front();
  // Even though the model is loaded without a device, the skinned mesh has a drawable, tagged with
  // the model's skinning method.
  ASSERT_NE(skinned.drawable(), nullptr);
  EXPECT_EQ(skinned.generated_for, model->skinning_method());
  const Mesh* plain = model->find_mesh("Plain");
  // release_meshes drops only the skinned drawable and marks it as not generated. The mesh of
  // frame Plain, which has no bones, keeps the same address.
  model->release_meshes();
  EXPECT_EQ(skinned.drawable(), nullptr);
  EXPECT_EQ(skinned.generated_for, kSkinningNotGenerated);
  EXPECT_EQ(model->find_mesh("Plain"), plain);
  // release_device_resources goes further and drops the file, its frames and its animations.
  model->release_device_resources();
  EXPECT_EQ(model->file_count(), 0u);
  EXPECT_EQ(model->find_frame("Arm"), nullptr);
  EXPECT_EQ(model->animation_count(), 0);
}

TEST(ModelInfo, DescriptionOfASkinnedModelWithSeveralSetsGivesTheCounts) {
  auto model = loaded(testing::read_fixture("arm.x"));
  ASSERT_NE(model, nullptr);
  // In the expected lines, 2400 ticks at 0.5 s and 9600 ticks at 2 s both give the fixture's rate
  // of 4800 ticks per second.
  const std::string info = describe_model(*model);
  for (const char* line : {
           "bounding sphere centre (2, 0, 0) radius 2.06155",
           "mesh \"ArmSkin\": 10 vertices, 8 faces, fvf 0x016 (XYZB1|NORMAL), 16-bit indices, 1 attribute groups",
           "bones 2: \"Bone1\" \"Bone2\"",
           "max influences per face 2",
           "frame \"Bone2\" local [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 2 0 0 1]",
           "animation \"BendBone2\" target \"Bone2\": 3 rotation, 0 scale, 0 position, 0 matrix keys",
           "animation sets: 2",
           "0 \"wave\" length 2400 ticks (0.5 s), 2 animations, targets: \"Bone1\" \"Bone2\"",
           "1 \"bend\" length 9600 ticks (2 s), 1 animations, targets: \"Bone2\"",
       })
    EXPECT_NE(info.find(line), std::string::npos) << line << "\nin:\n" << info;
}

}  // namespace
}  // namespace mossvale
