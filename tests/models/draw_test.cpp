// Drawing through a recording device: one draw per attribute group with its
// material and texture, untextured materials whose texture is missing, the
// world transform restored, skinned meshes regenerated after a release;
// batches of posed models, and the coarse twin a file may carry.
#include <gtest/gtest.h>

#include <map>

#include "device/math/matrix_builders.h"
#include "device/null_device.h"
#include "models/model_batch.h"
#include "tests/models/test_support.h"
#include "tests/models/xfile_writer.h"
#include "tools/gen/image_io.h"

namespace mossvale {
namespace {

std::vector<std::uint8_t> small_jpeg() {
  gen::Image image(8, 8, gen::rgb8(200, 120, 40));
  return gen::encode_jpeg(image);
}

struct Draw {
  PrimitiveType type;
  std::uint32_t count;
  std::uint32_t fvf;
  bool textured;
  bool operator==(const Draw&) const = default;
};

std::vector<Draw> draws_of(const NullDevice& device) {
  std::vector<Draw> out;
  for (const RecordedDraw& d : device.draws) out.push_back({d.type, d.primitive_count, d.fvf, d.texture0 != nullptr});
  return out;
}

TEST(ModelDraw, EachMaterialGroupDrawsOnceAndAMissingTextureLeavesItUntextured) {
  NullDevice device;
  const std::map<std::string, std::vector<std::uint8_t>> files{{"box.jpg", small_jpeg()}};
  const TextureSource source = [&](const std::string& name, std::vector<std::uint8_t>& bytes) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  };
  Model model("box.x");
  ASSERT_EQ(model.load_from_memory(testing::bytes_of(testing::read_fixture("box.x")), &device, source), S_OK);
  const ModelMesh& mesh = *model.find_frame("Box")->meshes.front();
  ASSERT_EQ(mesh.textures.size(), 3u);
  EXPECT_EQ(mesh.textures[0], nullptr);  // no texture named
  EXPECT_NE(mesh.textures[1], nullptr);  // box.jpg
  EXPECT_EQ(mesh.textures[2], nullptr);  // missing.jpg is not there
  const Matrix4 world = matrix_translation(1, 2, 3);
  device.set_transform(D3DTS_WORLD, world);
  ASSERT_EQ(model.draw(), S_OK);
  const std::uint32_t fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;
  EXPECT_EQ(draws_of(device), (std::vector<Draw>{{D3DPT_TRIANGLELIST, 4, fvf, false},
                                                 {D3DPT_TRIANGLELIST, 4, fvf, true},
                                                 {D3DPT_TRIANGLELIST, 4, fvf, false}}));
  Matrix4 after;
  device.get_transform(D3DTS_WORLD, after);
  EXPECT_EQ(after, world);
  Material last;
  device.get_material(last);
  EXPECT_EQ(last.diffuse, (ColorValue{0.1f, 0.3f, 0.9f, 1.0f}));
}

TEST(ModelDraw, MeshesWithoutBonesDrawTheSameAfterReleaseMeshes) {
  NullDevice device;
  Model model("box.x");
  ASSERT_EQ(model.load_from_memory(testing::bytes_of(testing::read_fixture("box.x")), &device, {}), S_OK);
  model.draw();
  const auto before = draws_of(device);
  device.draws.clear();
  model.release_meshes();
  model.draw();
  EXPECT_EQ(draws_of(device), before);
}

TEST(ModelDraw, SkinnedMeshesBlendOnTheDeviceOrInSoftwareAndRegenerateAfterARelease) {
  struct Case {
    const char* what;
    std::uint32_t device_matrices;
    std::uint32_t drawn_fvf;
  };
  const Case cases[] = {
      {"the device blends two matrices", 2, FVF_XYZB1 | FVF_NORMAL},
      {"the device blends one matrix only: blended here", 1, FVF_XYZ | FVF_NORMAL},
  };
  for (const Case& c : cases) {
    NullDevice device;
    device.caps.max_vertex_blend_matrices = c.device_matrices;
    Model model("arm.x");
    ASSERT_EQ(model.load_from_memory(testing::bytes_of(testing::read_fixture("arm.x")), &device, {}), S_OK);
    const Matrix4 world = matrix_translation(0, 0, 5);
    device.set_transform(D3DTS_WORLD, world);
    ASSERT_EQ(model.draw(), S_OK) << c.what;
    const auto before = draws_of(device);
    ASSERT_EQ(before.size(), 1u) << c.what;
    EXPECT_EQ(before[0].count, 8u) << c.what;
    EXPECT_EQ(before[0].fvf, c.drawn_fvf) << c.what;
    std::uint32_t blend = 99;
    device.get_render_state(D3DRS_VERTEXBLEND, blend);
    EXPECT_EQ(blend, 0u) << c.what;
    Matrix4 after;
    device.get_transform(D3DTS_WORLD, after);
    EXPECT_EQ(after, world) << c.what;
    if (c.device_matrices == 2) {
      // Slot 1 holds Bone2's offset times its combined matrix.
      const ModelMesh& mesh = *model.find_frame("Arm")->meshes.front();
      Matrix4 slot1;
      device.get_transform(D3DTS_WORLDMATRIX(1), slot1);
      EXPECT_EQ(slot1, mesh.bone_offsets[1] * model.find_frame("Bone2")->combined);
    }
    model.release_meshes();
    device.draws.clear();
    model.draw();
    EXPECT_EQ(draws_of(device), before) << c.what;
    EXPECT_EQ(model.find_frame("Arm")->meshes.front()->generated_for, model.skinning_method());
  }
}

// A body with a leg on a frame of its own, both of one material naming the
// same picture; with `far` the body also carries a coarse twin, larger than
// the body itself, which neither the bounding sphere nor close drawing use.
std::string two_part_model(bool far) {
  auto mesh = [](const char* name, float size) {
    const std::string s = std::to_string(size);
    return std::string(" Mesh ") + name + " {\n  3;\n  1;1;1;,\n  " + s + ";1;1;,\n  1;" + s +
           ";1;;\n  1;\n  3;0,1,2;;\n  MeshMaterialList {\n   1;\n   1;\n   0;;\n   Material {\n"
           "    0.5;0.5;0.5;1.0;;\n    4.0;\n    0.0;0.0;0.0;;\n    0.0;0.0;0.0;;\n"
           "    TextureFilename {\n     \"skin.jpg\";\n    }\n   }\n  }\n }\n";
  };
  return std::string("xof 0303txt 0032\nFrame Body {\n") + mesh("BodyMesh", 3.0f) +
         (far ? mesh("far_Body_0", 30.0f) : "") +
         " Frame Leg {\n  FrameTransformMatrix {\n   1,0,0,0,0,1,0,0,0,0,1,0,2,0,0,1;;\n  }\n" + mesh("LegMesh", 2.0f) +
         " }\n}\n";
}

TEST(ModelBatchDraw, IndividualsOfOneMaterialDrawOnceAndTheFarTwinOnlyWhenAskedFor) {
  NullDevice device;
  const std::vector<std::uint8_t> picture = small_jpeg();
  int decoded = 0;
  const TextureSource source = [&](const std::string&, std::vector<std::uint8_t>& bytes) {
    ++decoded;
    bytes = picture;
    return true;
  };
  Model model("body.x");
  ASSERT_EQ(model.load_from_memory(testing::bytes_of(two_part_model(true)), &device, source), S_OK);
  EXPECT_EQ(decoded, 1);  // both parts name skin.jpg: one texture
  EXPECT_TRUE(model.has_far_meshes());
  Model plain("plain.x");
  ASSERT_EQ(plain.load_from_memory(testing::bytes_of(two_part_model(false)), &device, source), S_OK);
  EXPECT_FALSE(plain.has_far_meshes());
  EXPECT_EQ(model.bounding_radius(), plain.bounding_radius());
  EXPECT_EQ(model.bounding_centre(), plain.bounding_centre());

  // Drawn frame by frame: the body and the leg, not the twin.
  ASSERT_EQ(model.draw(), S_OK);
  ASSERT_EQ(draws_of(device).size(), 2u);
  const std::uint32_t fvf = draws_of(device)[0].fvf;

  struct Case {
    const char* what;
    bool far;
    std::size_t faces_each;  // per individual
  };
  for (const Case& c : {Case{"close: body and leg", false, 2}, Case{"far: the twin alone", true, 1}}) {
    device.draws.clear();
    const Matrix4 world = matrix_translation(5, 0, 0);
    device.set_transform(D3DTS_WORLD, world);
    ModelBatch batch;
    for (int round = 0; round < 2; ++round) {  // a warm batch starts again from clear()
      batch.clear();
      for (float x : {0.0f, 10.0f, 20.0f}) ASSERT_EQ(model.add_to_batch(batch, matrix_translation(x, 0, 0), c.far), S_OK);
    }
    EXPECT_EQ(batch.look_count(), 1u) << c.what;
    EXPECT_EQ(batch.face_count(), 3 * c.faces_each) << c.what;
    ASSERT_EQ(batch.draw(device), S_OK);
    EXPECT_EQ(draws_of(device), (std::vector<Draw>{{D3DPT_TRIANGLELIST, static_cast<std::uint32_t>(3 * c.faces_each),
                                                    fvf, true}}))
        << c.what;
    Matrix4 after;
    device.get_transform(D3DTS_WORLD, after);
    EXPECT_EQ(after, world) << c.what;
  }
  // A model without a twin draws in full when asked for far.
  ModelBatch batch;
  ASSERT_EQ(plain.add_to_batch(batch, Matrix4{}, true), S_OK);
  EXPECT_EQ(batch.face_count(), 2u);
}

}  // namespace
}  // namespace mossvale
