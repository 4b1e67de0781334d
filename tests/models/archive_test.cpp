// Models loaded from the embedded asset archive, with their textures, as the
// scene loads them.
#include <gtest/gtest.h>

#include "device/null_device.h"
#include "models/model.h"
#include "resources/resources.h"

namespace mossvale {
namespace {

TEST(ModelArchive, EveryModelOfTheAssetArchiveLoadsWithItsTextures) {
  ensure_resources_linked();
  for (const char* name : {"forest.x", "spider.x", "ant.x", "bug.x", "ladybird.x"}) {
    NullDevice device;
    Model model(name);
    ASSERT_EQ(model.load(device), S_OK) << name;
    EXPECT_EQ(model.file_count(), 1u) << name;
    EXPECT_GT(model.bounding_radius(), 0.0f) << name;
    // Every material that names a texture found it in the archive.
    std::vector<ModelMesh*> meshes;
    std::vector<const Matrix4*> matrices;
    model.collect_frames_containing("", meshes, matrices);
    int textured = 0;
    for (const ModelMesh* mesh : meshes)
      for (std::size_t i = 0; i < mesh->texture_names.size(); ++i)
        if (!mesh->texture_names[i].empty()) {
          EXPECT_NE(mesh->textures[i], nullptr) << name << ": " << mesh->texture_names[i];
          ++textured;
        }
    EXPECT_GT(textured, 0) << name;
    EXPECT_EQ(model.draw(), S_OK) << name;
  }
}

TEST(ModelArchive, EntryMissingFromTheArchiveFails) {
  ensure_resources_linked();
  NullDevice device;
  Model model("no_such_model.x");
  EXPECT_TRUE(failed(model.load(device)));
  EXPECT_EQ(model.file_count(), 0u);
}

}  // namespace
}  // namespace mossvale
