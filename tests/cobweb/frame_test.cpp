// Building the frame from the proto frame's mesh and the values derived from it.
#include <gtest/gtest.h>

#include <cmath>

#include "cobweb/cobweb.h"

namespace mossvale {
namespace {

// Only the vertex list is filled in. Tests that never set mesh_present still get a frame, so its
// default lets one be built.
PlainProtoFrame frame_with(std::vector<Vec3> vertices) {
  PlainProtoFrame f;
  f.vertices = std::move(vertices);
  return f;
}

// Nodes come from the first half of the vertex list, in order: ten vertices give nodes 0 to 4.
// Neighbouring nodes are chained by one frame link each, so five nodes give four links.
TEST(ProtoFrame, TenVerticesGiveFiveFixedNodesAndFourFrameLinks) {
  std::vector<Vec3> v;
  for (int i = 0; i < 10; ++i) v.emplace_back(static_cast<float>(i), 0.0f, static_cast<float>(i % 2));
  PlainProtoFrame frame = frame_with(v);
  Cobweb web;
  web.set_placing_frame(frame);
  // The web keeps the address of the frame's matrix, not a copy, so the frame has to outlive the
  // web's use of it.
  EXPECT_EQ(web.placing_matrix, &frame.matrix);
  ASSERT_EQ(web.frame_threads.size(), 1u);
  const WebThread& t = web.frame_threads[0];
  EXPECT_EQ(t.nodes, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(t.links, (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(t.fixed, 1);
  ASSERT_EQ(web.nodes.size(), 5u);
  ASSERT_EQ(web.links.size(), 4u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(web.nodes[i].position, v[i]);
    EXPECT_EQ(web.nodes[i].fixed, 1);
    EXPECT_EQ(web.nodes[i].mass, 1.0f);
  }
  for (const WebLink& l : web.links) {
    EXPECT_EQ(l.kind, FrameLink);
    EXPECT_EQ(l.stiffness, 50.0f);
    EXPECT_EQ(l.damping, 1.2f);
    // Rest length equals the starting distance between the ends, so every frame link begins
    // unstretched.
    EXPECT_FLOAT_EQ(l.rest_length, vec_distance(web.nodes[static_cast<std::size_t>(l.a)].position,
                                                web.nodes[static_cast<std::size_t>(l.b)].position));
  }
  // The middle node lies on the link from node 1 and the link to node 3, so set_placing_frame
  // fills the node adjacency itself.
  EXPECT_EQ(web.nodes[2].links, (std::vector<std::int32_t>{1, 2}));
}

TEST(ProtoFrame, CentreWidthNormalAndFrameNormals) {
  // A square in the x-z plane walked x then z: mean (0, 0, 0), top 8.
  PlainProtoFrame frame = frame_with({Vec3(-8, 0, -8), Vec3(8, 0, -8), Vec3(8, 0, 8), Vec3(-8, 0, 8),
                                      Vec3(), Vec3(), Vec3(), Vec3()});
  Cobweb web;
  web.set_placing_frame(frame);
  EXPECT_EQ(web.centre, Vec3(0, 0, 2));  // raised a quarter of the way to the top
  EXPECT_FLOAT_EQ(web.ribbon_width, 6.0f / 160.0f);
  EXPECT_NEAR(web.normal.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(web.normal.y), 1.0f, 1e-6f);
  EXPECT_NEAR(web.normal.z, 0.0f, 1e-6f);
  // cross((-8,0,-10), (8,0,-10)) = (0, -160, 0): the sense of the walk decides the sign.
  EXPECT_LT(web.normal.y, 0.0f);
  // Each node normal is the unit direction from the raised centre to that node. For the corner (8,
  // 0, -8) that is (8, 0, -10) scaled to length one.
  for (const WebNode& n : web.nodes) {
    EXPECT_NEAR(vec_length(n.normal), 1.0f, 1e-6f);
    EXPECT_NEAR(vec_dot(n.normal, vec_normalized(n.position - web.centre)), 1.0f, 1e-6f);
  }
}

// The second call keeps the nodes, thread and centre built from the first frame (two nodes from
// four vertices) and only repoints placing_matrix.
TEST(ProtoFrame, IsBuiltOnceAndLaterCallsOnlyRefreshTheMatrix) {
  PlainProtoFrame first = frame_with({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 1), Vec3(3, 0, 0)});
  PlainProtoFrame second = frame_with({Vec3(5, 5, 5), Vec3(6, 5, 5), Vec3(7, 5, 5), Vec3(8, 5, 5)});
  Cobweb web;
  web.set_placing_frame(first);
  const Vec3 centre = web.centre;
  web.set_placing_frame(second);
  EXPECT_EQ(web.placing_matrix, &second.matrix);
  EXPECT_EQ(web.frame_threads.size(), 1u);
  EXPECT_EQ(web.nodes.size(), 2u);
  EXPECT_EQ(web.centre, centre);
}

// A cleared mesh flag, an empty list or a single vertex each leave no nodes and an untouched
// centre and ribbon_width, yet the matrix pointer is still taken.
TEST(ProtoFrame, NoUsableMeshLeavesTheWebWithoutFrame) {
  struct Case {
    bool mesh;
    std::vector<Vec3> vertices;
  };
  const Case cases[] = {{false, {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(3, 0, 0)}},
                        {true, {}},
                        {true, {Vec3(1, 1, 1)}}};
  for (const Case& c : cases) {
    PlainProtoFrame frame = frame_with(c.vertices);
    frame.mesh_present = c.mesh;
    Cobweb web;
    web.centre = Vec3(1, 2, 3);
    web.set_placing_frame(frame);
    EXPECT_EQ(web.placing_matrix, &frame.matrix);
    EXPECT_TRUE(web.frame_threads.empty());
    EXPECT_TRUE(web.nodes.empty());
    EXPECT_EQ(web.centre, Vec3(1, 2, 3));
    EXPECT_EQ(web.ribbon_width, 50.1f);
  }
}

// Halving two or three vertices gives one, yet the first two vertices still become two nodes
// joined by one link.
TEST(ProtoFrame, TwoOrThreeVerticesStillJoinTheFirstTwo) {
  for (std::size_t n : {2u, 3u}) {
    std::vector<Vec3> v = {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(9, 0, 9)};
    v.resize(n);
    PlainProtoFrame frame = frame_with(v);
    Cobweb web;
    web.set_placing_frame(frame);
    ASSERT_EQ(web.frame_threads.size(), 1u);
    EXPECT_EQ(web.nodes.size(), 2u);
    EXPECT_EQ(web.links.size(), 1u);
  }
}

}  // namespace
}  // namespace mossvale
