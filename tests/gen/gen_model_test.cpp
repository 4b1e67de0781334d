// Checks of the generated models against what the program does with them:
// where the web's anchor chain lies in web space, that the forest keeps its
// place when the program recentres it, that the walk paths follow the bark,
// and that every animation set moves every joint and loops without a jump.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tools/gen/creatures.h"
#include "tools/gen/forest.h"
#include "tools/gen/model.h"

namespace mossvale::gen {
namespace {

const Frame* child(const Model& m, const std::string& name) {
  return find_frame(const_cast<Model&>(m), name);
}

TEST(ForestModel, RecentringOnTheVertexMeanLeavesModelSpaceAsWorldSpace) {
  ForestLayout layout;
  Model forest = build_forest(&layout);
  Bounds b = model_bounds(forest);
  EXPECT_NEAR(b.centre.x, 0, 0.05f);
  EXPECT_NEAR(b.centre.y, 0, 0.05f);
  EXPECT_NEAR(b.centre.z, 0, 0.05f);
  // Creature sizes are fractions of the radius without the scenery reaching
  // past a 4:3 picture's edges (and the walks along it): the layout's.
  EXPECT_GT(layout.bounds.radius, 140);
  EXPECT_LT(layout.bounds.radius, 170);
  EXPECT_NEAR(layout.bounds.centre.x, b.centre.x, 1e-4f);
  EXPECT_GT(b.radius, layout.bounds.radius + 50);
}

TEST(ForestModel, AnchorChainSurroundsTheHubInsideTheDropZone) {
  Model forest = build_forest(nullptr);
  const Frame* proto = child(forest, "proto_frame");
  ASSERT_NE(proto, nullptr);
  ASSERT_EQ(proto->meshes.size(), 1u);
  const Mesh& mesh = proto->meshes[0];
  ASSERT_EQ(mesh.positions.size() % 2, 0u);
  // The chain is the first half of the vertices, in web space.
  std::vector<Vec3> chain(mesh.positions.begin(), mesh.positions.begin() + long(mesh.positions.size() / 2));
  ASSERT_GE(chain.size(), 8u);
  Vec3 mean;
  float top = -10000;
  for (const Vec3& p : chain) {
    // Drops enter at heights 150..210 and leave below -100.
    EXPECT_GT(p.z, -95);
    EXPECT_LT(p.z, 140);
    EXPECT_GT(p.x, -120);
    EXPECT_LT(p.x, 120);
    EXPECT_NEAR(p.y, chain.front().y, 1e-3f);  // one plane across x and z
    mean += p;
    top = std::max(top, p.z);
  }
  mean = mean * (1.0f / float(chain.size()));
  Vec3 centre{mean.x, mean.y, mean.z + (top - mean.z) / 4};
  // The chain winds once round the centre (a full turn of the angle).
  float turn = 0;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    float a0 = std::atan2(chain[i].z - centre.z, chain[i].x - centre.x);
    float a1 = std::atan2(chain[i + 1].z - centre.z, chain[i + 1].x - centre.x);
    float d = a1 - a0;
    while (d > kPi) d -= 2 * kPi;
    while (d < -kPi) d += 2 * kPi;
    turn += d;
  }
  EXPECT_GT(std::fabs(turn), 1.7f * kPi);

  // The web's normal, from the winding of the chain round the centre, faces
  // the camera (-y): the lit side of the threads and the spider's back.
  Vec3 sum, prev;
  for (const Vec3& p : chain) {
    Vec3 cur = p - centre;
    sum += cross(prev, cur);
    prev = cur;
  }
  EXPECT_LT(normalize(sum).y, -0.9f);
}

TEST(ForestModel, NamedFramesCarryMeshesAndPathsHaveTwoHalves) {
  Model forest = build_forest(nullptr);
  for (const char* name : {"tree_branch01", "proto_frame", "path00", "path01", "path02", "fly_path00",
                           "drops_path00", "leaf_path", "leaf_triangles", "Leaves00", "Branch00"}) {
    const Frame* f = child(forest, name);
    ASSERT_NE(f, nullptr) << name;
    ASSERT_FALSE(f->meshes.empty()) << name;
  }
  for (const char* name : {"path00", "fly_path00", "drops_path00"}) {
    const Mesh& m = child(forest, name)->meshes[0];
    size_t half = m.positions.size() / 2;
    ASSERT_GE(half, 2u) << name;
    // No zero-length steps: the program divides by segment lengths.
    for (size_t i = 0; i + 1 < half; ++i) EXPECT_GT(length(m.positions[i + 1] - m.positions[i]), 0.05f) << name;
  }
}

TEST(ForestModel, LeafSurfaceFacesUpAndLeafNetKeepsEveryVertex) {
  Model forest = build_forest(nullptr);
  // Triangle normals are (c1 - c0) x (c2 - c0): they must point to the upper
  // side (+z in leaf space), where the net lies and the drops land.
  const Mesh& surface = child(forest, "leaf_triangles")->meshes.at(0);
  for (const auto& f : surface.faces) {
    Vec3 c0 = surface.positions[size_t(f[0])], c1 = surface.positions[size_t(f[1])], c2 = surface.positions[size_t(f[2])];
    Vec3 n = cross(c1 - c0, c2 - c0);
    if (length(n) > 1e-6f) {
      EXPECT_GT(normalize(n).z, 0.5f);
    }
  }
  // The net's edges are (i0, i1) and (i1, i2) of each face; an edge shorter
  // than 0.01 would drop its second vertex from the net.
  const Mesh& net = child(forest, "leaf_path")->meshes.at(0);
  std::set<int> used;
  for (const auto& f : net.faces) {
    EXPECT_GE(length(net.positions[size_t(f[1])] - net.positions[size_t(f[0])]), 0.01f);
    EXPECT_GE(length(net.positions[size_t(f[2])] - net.positions[size_t(f[1])]), 0.01f);
    used.insert(f.begin(), f.end());
  }
  EXPECT_EQ(used.size(), net.positions.size());
  // The net lies over the leaf: inside its length, stem at (0, -21, 0).
  for (const Vec3& p : net.positions) {
    EXPECT_GT(p.y, -21.0f);
    EXPECT_LT(p.y, 21.0f);
  }
}

TEST(ForestModel, WalkPathsRunJustAboveTheBark) {
  ForestLayout layout;
  Model forest = build_forest(&layout);
  std::vector<Vec3> bark;
  const Mat4& root = forest.frames.front().matrix;
  for (const Frame& f : forest.frames.front().children)
    if (f.name.find("tree") != std::string::npos)
      for (const Mesh& m : f.meshes)
        for (const Vec3& p : m.positions) bark.push_back(transform_point(p, root));
  for (size_t k = 0; k < layout.walk_paths.size(); ++k)
    for (const Vec3& p : layout.walk_paths[k]) {
      float best = 1e9f;
      for (const Vec3& v : bark) best = std::min(best, length(v - p));
      EXPECT_LT(best, 2.5f) << "path " << k;
    }
}

TEST(CreatureModels, EverySetMovesEveryJointAndLoopsSeamlessly) {
  struct Case {
    const char* name;
    Model model;
    std::vector<std::string> sets;
  };
  const Case cases[] = {{"ant", build_ant_model(), {"move", "wait"}},
                        {"bug", build_bug_model(), {"move", "wait"}},
                        {"ladybird", build_ladybird_model(), {"move", "wait", "to_fly", "fly"}},
                        {"spider", build_spider_model(), {"move", "on_thread", "wait"}}};
  for (const Case& c : cases) {
    std::vector<std::string> names;
    std::set<std::string> joints;
    for (const AnimationSet& s : c.model.animation_sets) {
      names.push_back(s.name);
      std::set<std::string> here;
      for (const Animation& a : s.animations) {
        here.insert(a.frame);
        Model copy = c.model;
        EXPECT_NE(find_frame(copy, a.frame), nullptr) << c.name << " " << a.frame;
        ASSERT_GE(a.rotations.size(), 2u);
        EXPECT_GT(a.rotations.back().time, 0) << c.name << " " << s.name;
        const Quat& q0 = a.rotations.front().value;
        const Quat& q1 = a.rotations.back().value;
        float same = std::fabs(q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w);
        // Played once, "to_fly" ends open; every other set ends where it began.
        if (s.name != "to_fly") {
          EXPECT_NEAR(same, 1.0f, 1e-4f) << c.name << " " << s.name << " " << a.frame;
        }
      }
      if (joints.empty()) joints = here;
      EXPECT_EQ(here, joints) << c.name << " " << s.name;
    }
    EXPECT_EQ(names, c.sets) << c.name;
  }
}

TEST(CreatureModels, LadybirdTakeOffEndsInTheFlightPose) {
  Model m = build_ladybird_model();
  const AnimationSet* to_fly = nullptr;
  const AnimationSet* fly = nullptr;
  for (const AnimationSet& s : m.animation_sets) {
    if (s.name == "to_fly") to_fly = &s;
    if (s.name == "fly") fly = &s;
  }
  ASSERT_TRUE(to_fly && fly);
  for (const Animation& a : to_fly->animations) {
    if (a.frame.rfind("wing_case", 0) != 0) continue;
    for (const Animation& b : fly->animations)
      if (b.frame == a.frame) {
        const Quat& q0 = a.rotations.back().value;
        const Quat& q1 = b.rotations.front().value;
        EXPECT_NEAR(std::fabs(q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w), 1.0f, 1e-4f) << a.frame;
      }
  }
}

TEST(CreatureModels, SpiderLegWeightsSumToOne) {
  Model m = build_spider_model();
  const Frame* legs = child(m, "legs");
  ASSERT_NE(legs, nullptr);
  const Mesh& mesh = legs->meshes.at(0);
  std::vector<float> total(mesh.positions.size(), 0);
  for (const SkinWeights& s : mesh.skin) {
    Model copy = m;
    EXPECT_NE(find_frame(copy, s.frame), nullptr) << s.frame;
    for (size_t k = 0; k < s.vertices.size(); ++k) total[size_t(s.vertices[k])] += s.weights[k];
  }
  for (float t : total) EXPECT_NEAR(t, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace mossvale::gen
