// Paths from named frames: the walk, flight and drop paths of a small forest.
#include <gtest/gtest.h>

#include "device/math/geometry.h"
#include "scene/scene_paths.h"
#include "tests/scene/scene_fixture.h"

namespace mossvale {
namespace {

std::unique_ptr<Model> fixture_model() {
  auto model = std::make_unique<Model>("forest.x");
  const std::string text = testing::fixture_forest();
  std::string error;
  EXPECT_EQ(model->load_from_memory(std::vector<std::uint8_t>(text.begin(), text.end()), nullptr, {}, &error), S_OK)
      << error;
  return model;
}

TEST(ScenePaths, TheSearchStopsAtTheFirstMissingNumberAndShortPathsAreDropped) {
  auto model = fixture_model();
  std::vector<FramePath> walk, fly;
  // path00 and path01 exist, path02 does not: path03 is never reached.
  EXPECT_EQ(build_paths(*model, walk, fly), 2);
  ASSERT_EQ(walk.size(), 2u);
  // Five vertices give two points, six give three.
  EXPECT_EQ(walk[0].points.size(), 2u);
  EXPECT_FLOAT_EQ(walk[0].length, 1.0f);
  EXPECT_EQ(walk[1].points.size(), 3u);
  EXPECT_FLOAT_EQ(walk[1].length, 4.0f);
  // fly_path01 has three vertices, so one point: dropped; fly_path02 follows it.
  ASSERT_EQ(fly.size(), 2u);
  EXPECT_FLOAT_EQ(fly[0].length, 6.0f);
  EXPECT_FLOAT_EQ(fly[1].length, 2.0f);
  for (const FramePath& p : walk) {
    EXPECT_EQ(p.normals.size(), p.points.size());
    EXPECT_NE(p.frame_matrix, nullptr);
  }
}

TEST(ScenePaths, DropPathsShareTheNodeWhereTheyMeet) {
  auto model = fixture_model();
  model->update_frame_matrices(Matrix4{});
  Cobweb web;
  Matrix4 placing;
  web.placing_matrix = &placing;
  web.add_node(Vec3(1, 2, 3), 1.0f, 0);  // what the web had before keeps its place
  EXPECT_EQ(attach_drop_paths(*model, web), 4);
  ASSERT_EQ(web.nodes.size(), 1u + 5u);  // 3 + 3 points, one shared
  ASSERT_EQ(web.links.size(), 4u);
  for (const WebLink& l : web.links) {
    EXPECT_EQ(l.kind, DropPathLink);
    EXPECT_GE(l.a, 1);
    EXPECT_GE(l.b, 1);
    EXPECT_FLOAT_EQ(l.rest_length, 1.0f);
    EXPECT_FLOAT_EQ(l.stiffness, 5.0f);
  }
  // The second path starts on the node where the first one ends.
  EXPECT_EQ(web.links[1].b, web.links[2].a);
  for (std::size_t n = 1; n < web.nodes.size(); ++n) {
    EXPECT_EQ(web.nodes[n].fixed, 1);
    EXPECT_FLOAT_EQ(web.nodes[n].mass, 1.0f);
    // Normals come from the branch mesh (all (0, 0, 1)).
    EXPECT_NEAR(web.nodes[n].normal.z, 1.0f, 1e-5f);
  }
  EXPECT_EQ(web.nodes[0].links.size(), 0u);
  EXPECT_EQ(web.nodes[web.links[1].b].links.size(), 2u);  // adjacency rebuilt
}

TEST(ScenePaths, DropPathsGoIntoWebSpace) {
  auto model = fixture_model();
  model->update_frame_matrices(Matrix4{});
  Cobweb web;
  Matrix4 placing;
  placing(3, 0) = 100.0f;  // the web sits 100 along x
  web.placing_matrix = &placing;
  attach_drop_paths(*model, web);
  const ModelFrame* frame = model->find_frame("drops_path00");
  ASSERT_NE(frame, nullptr);
  FramePath path;
  build_path_from_frame(frame, path);
  const Vec3 world = transform_point(path.points[0], frame->combined);
  EXPECT_NEAR(web.nodes[0].position.x, world.x - 100.0f, 1e-4f);
}

TEST(ScenePaths, NoPlacingMatrixNoDropPaths) {
  auto model = fixture_model();
  Cobweb web;
  EXPECT_EQ(attach_drop_paths(*model, web), 0);
  EXPECT_TRUE(web.nodes.empty());
}

}  // namespace
}  // namespace mossvale
