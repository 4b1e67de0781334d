// Drawing through a recording device: one draw per attribute group with its
// material and texture, untextured materials whose texture is missing, the
// world transform restored, and skinned meshes regenerated after a release.
#include <gtest/gtest.h>

#include <map>

#include "device/math/matrix_builders.h"
#include "device/null_device.h"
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

}  // namespace
}  // namespace mossvale
