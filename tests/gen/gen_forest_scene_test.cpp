// Checks of the forest against the scene that plays in it, seen through the
// saver's camera: the web's placing, where the first dew falls and where it
// runs, and where insects appear and vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
  // The scenery reaching past a 4:3 picture's edges leaves R as the picture
  // was composed with: the creatures keep their sizes on every screen.
  EXPECT_NEAR(r, 167.3f, 0.1f);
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
  // Screens wider than 4:3 see no more above and below. (On screens taller
  // than about 5:4 the height where drops come back shows: the scene's
  // heights are fixed.)
  for (float aspect : {kComposedAspect, kWidestAspect})
    for (Vec3 world : places) {
      Vec3 w = transform_point(world, f.to_web);
      for (float height : {-100.0f, 150.0f}) {
        Vec3 q = transform_point({w.x, w.y, height}, f.placing);
        EXPECT_FALSE(in_picture(q, 0, aspect)) << "web (" << w.x << ", " << w.y << ", " << height << ") at " << aspect;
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
  std::printf("the anchor chain spans %.0f %% of the picture's height\n", share * 100);
  EXPECT_GT(share, 0.6f);
  EXPECT_LT(share, 0.72f);
}

// The scene's four starting drops: web position (x from the offset, y, z),
// and the depth at which each passes the branch. A drop is added with its
// lower node a size in front of the upper one, so it swings towards the
// camera while it falls, by how much depending on how long it has fallen
// (seen in the scene with `mossvale-tool drops`).
struct StartingDrop {
  const char* name;
  int lowest, highest;
  float (*x)(int);
  float y, z, passing_y;
};
const StartingDrop kStartingDrops[] = {
    {"a", 0, 30, [](int a) { return float(a); }, -10, 190, -10.2f},
    {"b", 5, 30, [](int b) { return float(-b); }, -20, 150, -21.0f},
    {"c", 40, 70, [](int c) { return float(-c); }, -30, 170, -30.5f},
    {"d", 0, 100, [](int d) { return float(-d - 40); }, -30, 210, -30.3f},
};

TEST(ForestScene, EveryStartingDropFallsOntoADewPathOrALeaf) {
  // Caught: a dew-path link within 0.8 of the line where the drop passes
  // (the drop's size is 1.0) or a leaf surface across it, below the drop's
  // start. A link must pass beside the line: a drop falling straight
  // through a thread is not caught.
  DewCatch dew(forest().model, 0.8f);
  std::printf("drop  offsets   caught   longest fall  nearest beside%s\n", "");
  for (const StartingDrop& d : kStartingDrops) {
    int caught = 0;
    float longest = 0, nearest = 1;
    std::string missed;
    for (int k = d.lowest; k <= d.highest; ++k) {
      float beside = 0;
      std::optional<float> z = dew.height(d.x(k), d.passing_y, d.z, &beside);
      if (z && (beside == 0 || beside >= 0.25f)) {
        ++caught;
        longest = std::max(longest, d.z - *z);
        if (beside > 0) nearest = std::min(nearest, beside);
      } else {
        missed += " " + std::to_string(k) + (z ? " (straight through)" : "");
      }
    }
    int total = d.highest - d.lowest + 1;
    std::printf("%-5s %3d..%-4d %3d/%-3d  %-12.0f  %.2f%s%s\n", d.name, d.lowest, d.highest, caught, total, longest,
                nearest, missed.empty() ? "" : ", missed:", missed.c_str());
    EXPECT_EQ(caught, total) << d.name << " missed:" << missed;
  }
}

TEST(ForestScene, EveryDewPathDripsIntoTheWebBelowTheTopFrame) {
  // A drop leaves a dew path's end falling straight down, into the web: the
  // end hangs below the top frame thread, inside the frame's outline, just
  // beside the web's plane (within the drop's size of the threads it passes,
  // but not straight through them), and the next frame link below is far
  // down, so the first threads the drop meets are the web's own radii and
  // spiral. The paths drip at different places along the top.
  const Forest& f = forest();
  const std::vector<Vec3>& chain = f.layout.web_chain;
  std::vector<float> drip_x;
  for (size_t p = 0; p < f.layout.drop_paths.size(); ++p) {
    const Vec3 end = f.layout.drop_paths[p].back();
    float above = -1e9f, below = 1e9f;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
      const Vec3 a = chain[i], b = chain[i + 1];
      if ((a.x - end.x) * (b.x - end.x) > 0 || a.x == b.x) continue;
      const float z = lerp(a, b, (end.x - a.x) / (b.x - a.x)).z;
      if (z >= end.z) above = std::max(above, z);
      else below = std::min(below, end.z - z);
    }
    const float beside = std::fabs(end.y - chain.front().y);
    std::printf("drops_path%02zu drips at x %.1f, %.1f under the top frame, %.0f above the frame below, %.2f beside\n", p,
                end.x, above - end.z, below, beside);
    EXPECT_GT(above, end.z) << p;    // the top frame is above the drip
    EXPECT_GT(below, 30.0f) << p;    // and the frame below is far down
    EXPECT_GE(beside, 0.25f) << p;
    EXPECT_LE(beside, 0.8f) << p;
    for (const float x : drip_x) EXPECT_GT(std::fabs(x - end.x), 4.0f) << p;
    drip_x.push_back(end.x);
  }
}

TEST(ForestScene, DewCatchFindsTheHighestThreadBelowTheDrop) {
  // A drop beside the dew paths' far ends falls through; one started below a
  // path's first link is not caught by it.
  const Forest& f = forest();
  DewCatch dew(f.model, 0.8f);
  Vec3 first = transform_point(f.layout.drop_paths[0].front(), f.to_web);
  EXPECT_TRUE(dew.height(first.x, first.y, first.z + 50).has_value());
  EXPECT_FALSE(dew.height(first.x, first.y, first.z - 0.5f).has_value());
  EXPECT_FALSE(dew.height(first.x - 3, first.y, first.z + 50).has_value());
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

TEST(ForestScene, DewOnTheFrameSoonReachesAPlaceToDripFrom) {
  // Dew on the frame thread slides downhill along it until a node lower than
  // both neighbours (or the chain's free end), where it drips off. Under the
  // branch and along the curl's bottom that place is a few units away: dew
  // must not creep along a long, nearly level stretch of the frame.
  const std::vector<Vec3>& chain = forest().layout.web_chain;
  ASSERT_GE(chain.size(), 3u);
  float longest = 0;
  for (size_t start = 0; start < chain.size(); ++start) {
    const Vec3 p = chain[start];
    const bool under_branch = p.z > 15 && p.x >= -21 && p.x <= 3;
    const bool curl_bottom = p.z < -40 && p.x > -36 && p.x < 18;  // the right twig's foot runs down steeply
    if (!under_branch && !curl_bottom) continue;
    size_t i = start;
    float run = 0;
    for (;;) {
      size_t next = i;
      if (i > 0 && chain[i - 1].z < chain[next].z) next = i - 1;
      if (i + 1 < chain.size() && chain[i + 1].z < chain[next].z) next = i + 1;
      if (next == i) break;
      run += length(chain[next] - chain[i]);
      i = next;
    }
    longest = std::max(longest, run);
    EXPECT_LT(run, 6.0f) << "from (" << p.x << ", " << p.z << ") to (" << chain[i].x << ", " << chain[i].z << ")";
  }
  std::printf("dew on the frame runs at most %.1f units to where it drips\n", longest);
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
  // Insects appear at either end of a walk path and vanish where a walk or
  // the ladybird's flight along a flight path ends.
  const Forest& f = forest();
  BarkView bark(f.model);
  std::vector<std::pair<std::string, Vec3>> ends;
  for (const std::string& name : f.named("path")) {
    std::vector<Vec3> path = f.path(name);
    ASSERT_GE(path.size(), 2u);
    ends.push_back({name, path.front()});
    ends.push_back({name, path.back()});
  }
  for (const std::string& name : f.named("fly_path")) ends.push_back({name, f.path(name).back()});
  ASSERT_GE(ends.size(), 12u);
  // The whole insect, not just where its feet are: points round each end as
  // far as the largest insect's radius (the bug's, R / 35) are out of sight,
  // on a 4:3 screen, the widest and the tallest.
  const float r = f.layout.bounds.radius / 35;
  for (float aspect : {kComposedAspect, kWidestAspect, kTallestAspect})
    for (const auto& [name, end] : ends) {
      bool seen = in_picture(end, 0, aspect), hidden = bark.hides(end);
      std::printf("%.2f: %s end (%.0f, %.0f, %.0f): %s\n", aspect, name.c_str(), end.x, end.y, end.z,
                  !seen ? "outside the picture" : hidden ? "behind bark" : "IN VIEW");
      for (Vec3 offset : {Vec3{}, Vec3{r, 0, 0}, Vec3{-r, 0, 0}, Vec3{0, 0, r}, Vec3{0, 0, -r}}) {
        Vec3 q = end + offset;
        EXPECT_TRUE(!in_picture(q, 0, aspect) || bark.hides(q))
            << name << " end at " << aspect << ", moved by " << offset.x << " " << offset.z;
      }
    }
}

}  // namespace
}  // namespace mossvale::gen
