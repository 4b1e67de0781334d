// Leaves and branches in the wind, on a small hand-written forest: the leaf
// nets built into the web, the wind, the leaf springs and the branch sway.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "device/math/geometry.h"
#include "models/model.h"
#include "models/model_frame.h"
#include "scene/leaves.h"

namespace mossvale {
namespace {


std::string frame(const std::string& name, const std::string& body, const std::string& offset = "0.0,0.0,0.0") {
  return "Frame " + name + " {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, " +
         offset + ",1.0;; }\n" + body + "}\n";
}

// The net: a strip of four vertices whose last one lies 0.005 from the third
// (a short edge that merges it away). Faces (0 1 2) and (1 2 3) give the
// edges 0-1, 1-2, 1-2, 2-3; the closing edges are not threads.
const char* kLeafNet =
    " Mesh { 4; 0.0;0.0;0.0;, 2.0;0.0;0.0;, 2.0;4.0;0.0;, 2.0;4.005;0.0;;\n"
    "  2; 3;0,1,2;, 3;1,2,3;; }\n";
// The leaf surface: one triangle in the z = 0 plane facing +z.
const char* kLeafSurface = " Mesh { 3; -5.0;-5.0;0.0;, 5.0;-5.0;0.0;, 0.0;5.0;0.0;; 1; 3;0,1,2;; }\n";
const char* kTinyMesh = " Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";

std::string forest_text(bool with_leaves) {
  std::string text = "xof 0303txt 0032\n";
  text += frame("tree_root", frame("Branch00", kTinyMesh) + frame("Branch02", kTinyMesh) +
                                 frame("Leaves00", kTinyMesh, "10.0,0.0,0.0") +
                                 frame("Leaves03", kTinyMesh, "-10.0,0.0,0.0"));
  if (with_leaves) text += frame("leaf_path", kLeafNet) + frame("leaf_triangles", kLeafSurface);
  return text;
}

class Leaves : public ::testing::Test {
 protected:
  void load(bool with_leaves) {
    const std::string text = forest_text(with_leaves);
    std::string error;
    ASSERT_EQ(forest.load_from_memory(std::vector<std::uint8_t>(text.begin(), text.end()), nullptr, {}, &error), S_OK)
        << error;
    forest.update_frame_matrices(Matrix4{});
    web.placing_matrix = &placing;
  }
  Model forest{"forest.x"};
  Cobweb web;
  Matrix4 placing;
  LeafGeometry geometry;
  LeafList leaves;
  BranchList branches;
};

TEST_F(Leaves, WithoutALeafPathThereAreNoLeavesButBranchesStillSway) {
  load(false);
  EXPECT_EQ(build_leaves(forest, web, geometry, leaves), 0);
  EXPECT_TRUE(leaves.empty());
  EXPECT_TRUE(web.nodes.empty());
  EXPECT_TRUE(geometry.leaf_triangles.empty());
  ASSERT_EQ(build_branches(forest, branches), 2);
  const Matrix4 rest = branches[0].rest_matrix;
  update_leaves_and_branches({1.0f / 60.0f, 3.0f, wind_at(3.0f), {}}, forest, web, geometry, leaves, branches);
  EXPECT_NE(*branches[0].local_matrix, rest);
  EXPECT_EQ(*branches[0].local_matrix, *branches[1].local_matrix);  // one common angle
}

TEST_F(Leaves, NetsJoinTheWebWithTheShortEdgeMergedAway) {
  load(true);
  ASSERT_EQ(build_leaves(forest, web, geometry, leaves), 2);
  EXPECT_EQ(leaves[0].name, "Leaves00");
  EXPECT_EQ(leaves[1].name, "Leaves03");
  // The fourth vertex merged into the third: three net vertices, and of the
  // edges only those not touching it.
  ASSERT_EQ(geometry.leaf_vertices.size(), 3u);
  EXPECT_EQ(geometry.edges, (std::vector<std::array<std::int32_t, 2>>{{0, 1}, {1, 2}, {1, 2}}));
  ASSERT_EQ(web.nodes.size(), 6u);
  ASSERT_EQ(web.links.size(), 6u);
  for (const Leaf& leaf : leaves) {
    ASSERT_EQ(leaf.attached_nodes.size(), 3u);
    ASSERT_EQ(leaf.attached_links.size(), 3u);
    for (std::int32_t n : leaf.attached_nodes) EXPECT_EQ(web.nodes[n].fixed, 1);
    for (std::int32_t l : leaf.attached_links) {
      EXPECT_EQ(web.links[l].kind, LeafLink);
      EXPECT_FLOAT_EQ(web.links[l].stiffness, 5.0f);
    }
  }
  // The second leaf's links join its own nodes.
  EXPECT_EQ(web.links[leaves[1].attached_links[0]].a, leaves[1].attached_nodes[0]);
  // Net vertices take the normal of the nearest leaf-surface triangle.
  for (const Vec3& n : geometry.leaf_vertex_normals) EXPECT_EQ(n, Vec3(0.0f, 0.0f, 1.0f));
  // Leaves are 20 units apart, and so are their nets.
  EXPECT_NEAR(vec_distance(web.nodes[leaves[0].attached_nodes[0]].position,
                           web.nodes[leaves[1].attached_nodes[0]].position),
              20.0f, 1e-3f);
}

TEST_F(Leaves, RebuildRelinksWithoutNewNets) {
  load(true);
  ASSERT_EQ(build_leaves(forest, web, geometry, leaves), 2);
  leaves[0].velocity = Vec3(1.0f, 2.0f, 3.0f);
  leaves[0].direction = Vec3(0.5f, 0.5f, 0.0f);
  EXPECT_EQ(build_leaves(forest, web, geometry, leaves), 2);
  EXPECT_EQ(web.nodes.size(), 6u);
  EXPECT_EQ(leaves[0].velocity, Vec3());
  EXPECT_EQ(leaves[0].direction, Vec3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(leaves[0].frame, forest.find_frame("Leaves00"));
}

TEST(Wind, StillAtTimeZeroAndNeverReversed) {
  EXPECT_EQ(wind_at(0.0f), Vec3());
  float strongest = 0.0f;
  bool calm_seen = false;
  for (float t = 0.0f; t < 600.0f; t += 0.37f) {
    const Vec3 w = wind_at(t);
    // The direction stays within a radian of -x, so x never turns positive.
    EXPECT_LE(w.x, 0.0f) << t;
    EXPECT_EQ(w.z, 0.0f);
    strongest = std::max(strongest, vec_length(w));
    calm_seen = calm_seen || vec_length(w) == 0.0f;
  }
  EXPECT_LE(strongest, 80.0f + 1e-3f);
  EXPECT_GT(strongest, 40.0f);
  EXPECT_TRUE(calm_seen);  // the negative part of the strength is calm, not reversed wind
}

TEST(Wind, BranchesStartAtRest) {
  EXPECT_EQ(branch_angle_at(0.0f), 0.0f);
  for (float t = 0.0f; t < 100.0f; t += 0.5f) EXPECT_LE(std::fabs(branch_angle_at(t)), 0.0315f);
}

TEST_F(Leaves, NetsFollowTheirLeafOnlyNearADrop) {
  load(true);
  ASSERT_EQ(build_leaves(forest, web, geometry, leaves), 2);
  build_branches(forest, branches);
  std::vector<Vec3> before;
  for (const WebNode& n : web.nodes) before.push_back(n.position);
  // A blow near the tip of the first leaf.
  leaves[0].impulse = Vec3(0.0f, 0.0f, 500.0f);
  leaves[0].hit_point = Vec3(10.0f, 4.0f, 0.0f);
  const Matrix4 rest = leaves[0].rest_matrix;
  LeavesStep step{1.0f / 60.0f, 1.0f, Vec3(), {}};
  for (int i = 0; i < 30; ++i) update_leaves_and_branches(step, forest, web, geometry, leaves, branches);
  EXPECT_EQ(leaves[0].impulse, Vec3());  // consumed
  EXPECT_NE(*leaves[0].local_matrix, rest);  // the leaf swings
  for (std::size_t i = 0; i < web.nodes.size(); ++i) EXPECT_EQ(web.nodes[i].position, before[i]) << i;

  // A drop beside the first leaf (within 30): its net follows, the other's does not.
  const std::vector<Vec3> drops{Vec3(12.0f, 0.0f, 0.0f)};
  step.drop_centres = drops;
  update_leaves_and_branches(step, forest, web, geometry, leaves, branches);
  bool moved = false;
  for (std::int32_t n : leaves[0].attached_nodes) moved = moved || web.nodes[n].position != before[n];
  EXPECT_TRUE(moved);
  for (std::int32_t n : leaves[1].attached_nodes) EXPECT_EQ(web.nodes[n].position, before[n]);
}

TEST_F(Leaves, StaleNetIndicesAreSkipped) {
  load(true);
  ASSERT_EQ(build_leaves(forest, web, geometry, leaves), 2);
  leaves[0].attached_nodes = {-1, 999, 0};
  const std::vector<Vec3> drops{Vec3(10.0f, 0.0f, 0.0f)};
  update_leaves_and_branches({0.02f, 1.0f, Vec3(), drops}, forest, web, geometry, leaves, branches);
  SUCCEED();
}

}  // namespace
}  // namespace mossvale
