// Drops landing on leaves: the hit on the leaf surface in leaf space, the
// catch on the nearest link of the leaf's net, and the blow handed to the
// leaf. The leaves are plain records, filled here as the scene fills them.
#include <gtest/gtest.h>

#include <vector>

#include "cobweb/leaf.h"
#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "drops/drop_system.h"
#include "models/model_frame.h"
#include "tests/drops/drop_fixtures.h"

namespace mossvale {
namespace {

using testing::attachment_of;
using testing::move_drop;

// A square leaf 10 across in the leaf-space plane y = 0, and its net: one
// link along x and one along z through the leaf origin, placed in web space
// by `leaf_to_web`.
struct LeafFixture {
  Cobweb web;
  Matrix4 placing;
  ModelFrame frame;
  LeafTriangleList triangles;
  LeafList leaves;
  std::int32_t link_x = -1;
  std::int32_t link_z = -1;

  LeafFixture(const Matrix4& web_to_world, const Matrix4& leaf_to_world) {
    placing = web_to_world;
    web.placing_matrix = &placing;
    frame.combined = leaf_to_world;
    triangles.push_back({{Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(5, 0, 5)}});
    triangles.push_back({{Vec3(-5, 0, -5), Vec3(5, 0, 5), Vec3(-5, 0, 5)}});
    Leaf leaf;
    leaf.name = "Leaves00";
    leaf.frame = &frame;
    leaf.local_matrix = &frame.local;
    leaf.triangles = &triangles;
    const Matrix4 leaf_to_web = leaf_to_world * matrix_inverse(web_to_world);
    link_x = add_net_link(leaf, transform_point(Vec3(-4, 0, 0), leaf_to_web),
                          transform_point(Vec3(4, 0, 0), leaf_to_web));
    link_z = add_net_link(leaf, transform_point(Vec3(0, 0, -4), leaf_to_web),
                          transform_point(Vec3(0, 0, 4), leaf_to_web));
    leaves.push_back(leaf);
  }

  std::int32_t add_net_link(Leaf& leaf, const Vec3& a, const Vec3& b) {
    const std::int32_t na = web.add_node(a, 1.0f, 1);
    const std::int32_t nb = web.add_node(b, 1.0f, 1);
    leaf.attached_nodes.push_back(na);
    leaf.attached_nodes.push_back(nb);
    WebLink l;
    l.a = na;
    l.b = nb;
    l.rest_length = 1.0f;
    l.stiffness = 5.0f;
    l.damping = 0.1f;
    l.kind = LeafLink;
    web.links.push_back(l);
    leaf.attached_links.push_back(static_cast<std::int32_t>(web.links.size() - 1));
    return leaf.attached_links.back();
  }
};

struct LeafCase {
  const char* what;
  Matrix4 web_to_world;
  Matrix4 leaf_to_world;
};

// The leaf lies flat (leaf-space y up turned to web-space z up) below the drop.
Matrix4 flat_leaf_at(const Vec3& p) { return matrix_rotation_x(-1.5707964f) * matrix_translation(p); }

TEST(DropLeaf, FallingDropLandsOnTheNearestNetLinkOfTheLeaf) {
  const LeafCase cases[] = {
      {"web and leaf at the origin", Matrix4{}, flat_leaf_at(Vec3(0, 0, 0))},
      {"leaf moved in the world", Matrix4{}, flat_leaf_at(Vec3(10, -3, 2))},
      {"web turned and moved", matrix_rotation_z(0.7f) * matrix_translation(5, 1, -2),
       flat_leaf_at(Vec3(10, -3, 2))},
  };
  for (const LeafCase& c : cases) {
    LeafFixture f(c.web_to_world, c.leaf_to_world);
    DropSystem drops(f.web);
    drops.set_leaves(&f.leaves);
    // Leaf-space point (1, 0, 3) lies nearest to the link along z.
    const Matrix4 leaf_to_web = c.leaf_to_world * matrix_inverse(c.web_to_world);
    const Vec3 target = transform_point(Vec3(1.0f, 0.0f, 3.0f), leaf_to_web);
    const Vec3 up = transform_point(Vec3(0.0f, 1.0f, 0.0f), rotation_part(leaf_to_web));
    drops.add_drop(target + up * 0.5f, 2.1f, 1.0f);
    const Drop& drop = drops.drops()[0];
    const Vec3 v = up * -20.0f;
    move_drop(f.web, drop, target - up * 0.5f, v);
    drops.step(1.0f / 50.0f);

    EXPECT_EQ(attachment_of(f.web, drop).link, f.link_z) << c.what;
    EXPECT_EQ(drops.counters().leaf_catches, 1) << c.what;
    EXPECT_EQ(drops.counters().thread_catches, 0) << c.what;
    EXPECT_NEAR(vec_distance(drop.pos_a, target), 0.0f, 1e-3f) << c.what;
    const Leaf& leaf = f.leaves[0];
    // The blow before the impact, turned into the world; the world point of node A.
    const Vec3 world_v = transform_point(v, rotation_part(c.web_to_world));
    EXPECT_NEAR(vec_distance(leaf.impulse, world_v), 0.0f, 1e-3f) << c.what;
    EXPECT_NEAR(vec_distance(leaf.hit_point, transform_point(target - up * 0.5f, c.web_to_world)), 0.0f, 1e-3f)
        << c.what;
  }
}

TEST(DropLeaf, LeafWithoutLinksLeavesTheDropToTheThreads) {
  LeafFixture f(Matrix4{}, flat_leaf_at(Vec3(0, 0, 0)));
  f.leaves[0].attached_links.clear();
  // A thread right under the leaf surface catches instead.
  const std::int32_t thread = testing::add_thread(f.web, Vec3(-10, 0.5f, -0.2f), Vec3(10, 0.5f, -0.2f),
                                                  Vec3(0, 0, 1), 1);
  DropSystem drops(f.web);
  drops.set_leaves(&f.leaves);
  drops.add_drop(Vec3(1.0f, 0.0f, 0.5f), 2.1f, 1.0f);
  move_drop(f.web, drops.drops()[0], Vec3(1.0f, 0.0f, -0.9f), Vec3(0, 0, -20));
  drops.step(1.0f / 50.0f);
  EXPECT_EQ(attachment_of(f.web, drops.drops()[0]).link, thread);
  EXPECT_EQ(drops.counters().thread_catches, 1);
  EXPECT_EQ(f.leaves[0].impulse, Vec3(0, 0, -20));  // the leaf still felt the blow
}

TEST(DropLeaf, LeavesWithoutSurfaceOrFarAwayAreNotHit) {
  LeafFixture f(Matrix4{}, flat_leaf_at(Vec3(0, 0, 0)));
  LeafList no_surface = f.leaves;
  no_surface[0].triangles = nullptr;
  LeafFixture far(Matrix4{}, flat_leaf_at(Vec3(0, 0, 0)));
  for (LeafList* leaves : {&no_surface, &far.leaves}) {
    Cobweb& web = leaves == &no_surface ? f.web : far.web;
    DropSystem drops(web);
    drops.set_leaves(leaves);
    const float z = leaves == &no_surface ? 0.0f : 40.0f;  // 40 above: beyond the leaf's reach
    drops.add_drop(Vec3(1.0f, 0.0f, z + 0.5f), 2.1f, 1.0f);
    move_drop(web, drops.drops()[0], Vec3(1.0f, 0.0f, z - 0.5f), Vec3(0, 0, -20));
    drops.step(1.0f / 50.0f);
    EXPECT_EQ(drops.counters().leaf_catches, 0);
    EXPECT_EQ((*leaves)[0].impulse, Vec3());
  }
}

TEST(DropLeaf, NetLinksOutsideTheWebAreIgnored) {
  LeafFixture f(Matrix4{}, flat_leaf_at(Vec3(0, 0, 0)));
  f.leaves[0].attached_links = {-1, 999999, f.link_x};
  DropSystem drops(f.web);
  drops.set_leaves(&f.leaves);
  drops.add_drop(Vec3(1.0f, 0.0f, 0.5f), 2.1f, 1.0f);
  move_drop(f.web, drops.drops()[0], Vec3(1.0f, 0.0f, -0.5f), Vec3(0, 0, -20));
  drops.step(1.0f / 50.0f);
  EXPECT_EQ(attachment_of(f.web, drops.drops()[0]).link, f.link_x);
}

}  // namespace
}  // namespace mossvale
