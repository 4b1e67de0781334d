// Checks of the forest against the scene that plays in it, seen through the
// saver's camera: the web's placing, where the first dew falls and where it
// runs, and where insects appear and vanish.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/gen/forest.h"
#include "tools/gen/forest_view.h"
#include "tools/gen/model.h"

namespace mossvale::gen {
namespace {

struct Forest {
  ForestLayout layout;
  Model model = build_forest(&layout);
  Mat4 placing = frame_to_model(model, "proto_frame");
  Mat4 to_web = inverse_affine(placing);

  const Mesh& mesh(const std::string& name) const {
    return find_frame(const_cast<Model&>(model), name)->meshes.at(0);
  }
  // The first half of a path mesh's vertices, in world space.
  std::vector<Vec3> path(const std::string& name) const {
    const Mesh& m = mesh(name);
    Mat4 to_world = frame_to_model(model, name);
    std::vector<Vec3> out;
    for (size_t i = 0; i < m.positions.size() / 2; ++i) out.push_back(transform_point(m.positions[i], to_world));
    return out;
  }
  std::vector<std::string> named(const char* prefix) const {
    std::vector<std::string> out;
    for (size_t i = 0; i < 100; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%02zu", prefix, i);
      if (!find_frame(const_cast<Model&>(model), name)) break;
      out.push_back(name);
    }
    return out;
  }
  // Leaf triangles of every leaf, in world space.
  std::vector<std::array<Vec3, 3>> leaf_triangles() const {
    const Mesh& leaf = mesh("leaf_triangles");
    std::vector<std::array<Vec3, 3>> out;
    for (const std::string& name : named("Leaves")) {
      Mat4 m = frame_to_model(model, name);
      for (const auto& f : leaf.faces)
        out.push_back({transform_point(leaf.positions[size_t(f[0])], m), transform_point(leaf.positions[size_t(f[1])], m),
                       transform_point(leaf.positions[size_t(f[2])], m)});
    }
    return out;
  }
  // Number of web links one leaf's net gives (edges (i0, i1) and (i1, i2) of
  // each face, short ones dropped).
  size_t leaf_net_links() const {
    const Mesh& net = mesh("leaf_path");
    size_t n = 0;
    for (const auto& f : net.faces)
      for (int e = 0; e < 2; ++e)
        if (length(net.positions[size_t(f[e + 1])] - net.positions[size_t(f[e])]) >= 0.01f) ++n;
    return n;
  }
};

const Forest& forest() {
  static const Forest f;
  return f;
}

// Horizontal distance from the vertical line through (x, y) to a segment.
float fall_line_distance(float x, float y, Vec3 a, Vec3 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(a.x + dx * t - x, a.y + dy * t - y);
}

bool fall_line_crosses(float x, float y, const std::array<Vec3, 3>& t) {
  auto side = [&](Vec3 a, Vec3 b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
  float s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

TEST(ForestScene, WebSpaceIsWorldSpaceMovedAndTheSpiderOutgrowsTheInsects) {
  const Mat4& p = forest().placing;
  for (int r = 0; r < 3; ++r) {
    Vec3 row{p.at(r, 0), p.at(r, 1), p.at(r, 2)};
    EXPECT_NEAR(length(row), 1.0f, 1e-5f) << "row " << r;
    EXPECT_NEAR(p.at(r, 3), 0.0f, 1e-6f);
  }
  Vec3 x{p.at(0, 0), p.at(0, 1), p.at(0, 2)}, y{p.at(1, 0), p.at(1, 1), p.at(1, 2)}, z{p.at(2, 0), p.at(2, 1), p.at(2, 2)};
  EXPECT_NEAR(dot(x, y), 0, 1e-5f);
  EXPECT_NEAR(dot(cross(x, y), z), 1, 1e-5f);  // a turn, not a mirror
  // Gravity in web space (-z) is gravity in the world.
  EXPECT_NEAR(z.z, 1, 1e-5f);

  // Creature sizes are fractions of the forest's bounding radius R; the
  // spider's is in web units, the insects' in world units.
  float r = forest().layout.bounds.radius;
  float spider = r / 30 * length(x);
  for (float insect : {r / 50, r / 35, r / 45}) EXPECT_GT(spider, insect);
}

TEST(ForestScene, DropsComeBackAndLeaveOutsideThePicture) {
  // A fallen drop below web z = -100 is taken away and comes back at z = 150
  // above the midpoint of any link of the web. Check both heights above every
  // link the web starts with: the frame chain, the dew paths, the leaf nets.
  const Forest& f = forest();
  std::vector<Vec3> places = f.layout.web_chain;
  for (const auto& path : f.layout.drop_paths) places.insert(places.end(), path.begin(), path.end());
  for (const auto& t : f.leaf_triangles()) places.insert(places.end(), t.begin(), t.end());
  for (Vec3 world : places) {
    Vec3 w = transform_point(world, f.to_web);
    for (float height : {-100.0f, 150.0f}) {
      Vec3 q = transform_point({w.x, w.y, height}, f.placing);
      EXPECT_FALSE(in_picture(q)) << "web (" << w.x << ", " << w.y << ", " << height << ")";
    }
  }
}

TEST(ForestScene, AnchorChainSpansTwoThirdsOfThePictureInsideIt) {
  const Forest& f = forest();
  float top = -2, bottom = 2;
  for (Vec3 p : f.layout.web_chain) {
    EXPECT_TRUE(in_picture(p, 0.08f)) << p.x << " " << p.z;
    std::optional<Vec2> s = picture_position(p);
    ASSERT_TRUE(s);
    top = std::max(top, s->y);
    bottom = std::min(bottom, s->y);
  }
  float share = (top - bottom) / 2;
  EXPECT_GT(share, 0.6f);
  EXPECT_LT(share, 0.72f);
}

// The scene's four starting drops: web position (x from the offset, y, z).
struct StartingDrop {
  const char* name;
  int lowest, highest;
  float (*x)(int);
  float y, z;
};
const StartingDrop kStartingDrops[] = {
    {"a", 0, 30, [](int a) { return float(a); }, -10, 190},
    {"b", 5, 30, [](int b) { return float(-b); }, -20, 150},
    {"c", 40, 70, [](int c) { return float(-c); }, -30, 170},
    {"d", 0, 100, [](int d) { return float(-d - 40); }, -30, 210},
};

TEST(ForestScene, EveryStartingDropFallsOntoADewPathOrALeaf) {
  const Forest& f = forest();
  std::vector<std::pair<Vec3, Vec3>> links;
  for (const auto& path : f.layout.drop_paths)
    for (size_t i = 0; i + 1 < path.size(); ++i)
      links.push_back({transform_point(path[i], f.to_web), transform_point(path[i + 1], f.to_web)});
  std::vector<std::array<Vec3, 3>> leaves;
  for (const auto& t : f.leaf_triangles())
    leaves.push_back({transform_point(t[0], f.to_web), transform_point(t[1], f.to_web), transform_point(t[2], f.to_web)});

  std::printf("drop  offsets   caught  highest catch (web z)\n");
  for (const StartingDrop& d : kStartingDrops) {
    int caught = 0;
    float lowest_catch = 1e9f;
    std::string missed;
    for (int k = d.lowest; k <= d.highest; ++k) {
      float x = d.x(k), best = -1e9f;
      for (const auto& [a, b] : links)
        if (fall_line_distance(x, d.y, a, b) <= 0.8f) best = std::max(best, std::min(a.z, b.z));
      for (const auto& t : leaves)
        if (fall_line_crosses(x, d.y, t)) best = std::max(best, std::min({t[0].z, t[1].z, t[2].z}));
      if (best > -1e8f && best < d.z) {
        ++caught;
        lowest_catch = std::min(lowest_catch, best);
      } else {
        missed += " " + std::to_string(k);
      }
    }
    int total = d.highest - d.lowest + 1;
    std::printf("%-5s %3d..%-4d %3d/%-3d  fall at most %.0f%s%s\n", d.name, d.lowest, d.highest, caught, total,
                d.z - lowest_catch, missed.empty() ? "" : ", missed:", missed.c_str());
    EXPECT_EQ(caught, total) << d.name << " missed:" << missed;
  }
}

TEST(ForestScene, DewPathsRunDownhillOnTheBranchAndEndAboveTheWeb) {
  const Forest& f = forest();
  // The web's plane and outline from the chain (web space = world moved).
  const std::vector<Vec3>& chain = f.layout.web_chain;
  auto inside_web = [&](float x, float z) {
    bool in = false;
    for (size_t i = 0, j = chain.size() - 1; i < chain.size(); j = i++)
      if ((chain[i].z > z) != (chain[j].z > z) &&
          x < (chain[j].x - chain[i].x) * (z - chain[i].z) / (chain[j].z - chain[i].z) + chain[i].x)
        in = !in;
    return in;
  };
  std::vector<Vec3> bark;
  for (const Frame& fr : f.model.frames.front().children)
    if (fr.name == "tree_branch01")
      for (const Vec3& p : fr.meshes[0].positions) bark.push_back(transform_point(p, fr.matrix));
  const auto names = f.named("drops_path");
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& name : names) {
    std::vector<Vec3> path = f.path(name);
    ASSERT_GE(path.size(), 2u) << name;
    for (size_t i = 0; i + 1 < path.size(); ++i) EXPECT_LT(path[i + 1].z, path[i].z) << name << " link " << i;
    for (const Vec3& p : path) {
      float best = 1e9f;
      for (const Vec3& v : bark) best = std::min(best, length(v - p));
      EXPECT_LT(best, 2.5f) << name;
    }
    Vec3 end = path.back();
    EXPECT_LT(std::fabs(end.y - chain.front().y), 2.0f) << name;
    bool above = false;
    for (float z = end.z; z > end.z - 10 && !above; z -= 0.25f) above = inside_web(end.x, z);
    EXPECT_TRUE(above) << name << " ends at " << end.x << " " << end.z;
  }
  for (const Vec3& p : chain) EXPECT_NEAR(p.y, chain.front().y, 1e-4f);
}

TEST(ForestScene, LeafNetsAreAMinorityOfTheWebsFirstLinks) {
  const Forest& f = forest();
  size_t leaf = f.named("Leaves").size() * f.leaf_net_links();
  size_t other = f.layout.web_chain.size() - 1;
  for (const auto& path : f.layout.drop_paths) other += path.size() - 1;
  std::printf("web links at start: %zu leaf-net, %zu frame and dew-path\n", leaf, other);
  EXPECT_LT(leaf, other);
}

TEST(ForestScene, InsectsAppearAndVanishOutOfSight) {
  const Forest& f = forest();
  BarkView bark(f.model);
  for (const std::string& name : f.named("path")) {
    std::vector<Vec3> path = f.path(name);
    ASSERT_GE(path.size(), 2u);
    for (Vec3 end : {path.front(), path.back()}) {
      bool seen = in_picture(end), hidden = bark.hides(end);
      std::printf("%s end (%.0f, %.0f, %.0f): %s\n", name.c_str(), end.x, end.y, end.z,
                  !seen ? "outside the picture" : hidden ? "behind bark" : "IN VIEW");
      EXPECT_TRUE(!seen || hidden) << name;
    }
  }
}

}  // namespace
}  // namespace mossvale::gen
