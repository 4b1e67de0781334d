// The three populations on the real forest's paths for two hours of
// simulated time: populations within their limits, positions finite, ants
// coming and going, the bug and the ladybird appearing, the ladybird flying,
// no individual stuck in one state, none appearing or vanishing in the
// picture of a 16:9 screen (the bark in front hides), and no two touching
// in it. (On the widest screens the branch's ends come into the picture, and
// the insects with them: the branch must reach past them.) MOSSVALE_SOAK_SEEDS sets how many
// seeds run (3 by default; docs/development.md's figures use 10).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <algorithm>

#include "creatures/insects.h"
#include "device/math/random.h"
#include "device/null_device.h"
#include "models/frame_path.h"
#include "models/model.h"
#include "resources/resources.h"
#include "scene/forest_size.h"
#include "scene/forest_sight.h"
#include "shell/scene_motion.h"

namespace mossvale {
namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct RunFigures {
  int ants_seen = 0, bugs_seen = 0, ladybirds_seen = 0, flights = 0;
  std::size_t most_ants = 0, most_bugs = 0, most_ladybirds = 0;
  float longest_in_one_state = 0.0f;
  bool all_finite = true;
  int popped_in_sight = 0;   // appeared, vanished or jumped in the picture
  int touching_in_sight = 0;  // steps with two bodies overlapping in the picture
};

class ForestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_resources_linked();
    ASSERT_EQ(forest.load(device), S_OK);
    forest.update_frame_matrices(Matrix4{});
    build_named_paths(forest, "path%02d", walk_paths);
    build_named_paths(forest, "fly_path%02d", fly_paths);
    compute_path_normals(walk_paths, reference_meshes(forest, "tree"));
    ASSERT_GT(walk_paths.size(), 3u);
  }

  RunFigures run(std::uint32_t seed, float seconds) {
    seed_random(seed);
    Ant ant;
    Bug bug;
    Ladybird ladybird;
    CreatureList insects{&ant, &bug, &ladybird};
    const float r = creature_scale_radius(forest);
    const float divisors[] = {kAntRadiusDivisor, kBugRadiusDivisor, kLadybirdRadiusDivisor};
    for (std::size_t i = 0; i < insects.size(); ++i) {
      insects[i]->walk_paths = &walk_paths;
      insects[i]->fly_paths = &fly_paths;
      insects[i]->insects = &insects;
      insects[i]->set_display_radius(r / divisors[i]);
      insects[i]->view = &view;
    }
    // Sight is judged only where something happens: most steps nothing does.
    const ForestSight sight(scene_camera(0.0f, false).eye, sixteen_nine, forest);
    RunFigures figures;
    std::size_t last[3] = {0, 0, 0};
    std::vector<std::size_t> flying(1, 0);
    const float dt = 1.0f / 60.0f;
    const int frames = static_cast<int>(seconds / dt);
    int seen[3] = {0, 0, 0};
    bool was_flying = false;
    // Every individual after the last step: its body.
    std::map<std::pair<std::size_t, std::uint32_t>, Body> bodies_before;
    for (int f = 0; f < frames; ++f) {
      for (Creature* c : insects) c->step(dt);
      std::map<std::pair<std::size_t, std::uint32_t>, Body> now;
      std::vector<Body> bodies;
      for (std::size_t i = 0; i < insects.size(); ++i)
        for (const CreatureInstance& one : insects[i]->instances) {
          const Body b = insects[i]->body(one);
          bodies.push_back(b);
          const auto key = std::make_pair(i, one.serial);
          const auto before = bodies_before.find(key);
          // New in sight, or a jump of more than a few body sizes with an end in sight.
          if (before == bodies_before.end() ? sight.sees(b)
                                            : vec_distance(before->second.centre, b.centre) > 4 * b.radius &&
                                                  (sight.sees(b) || sight.sees(before->second)))
            ++figures.popped_in_sight;
          now[key] = b;
        }
      for (const auto& [key, b] : bodies_before)
        if (now.find(key) == now.end() && sight.sees(b)) ++figures.popped_in_sight;
      bodies_before = std::move(now);
      bool touching = false;
      for (std::size_t a = 0; a < bodies.size() && !touching; ++a)
        for (std::size_t b = a + 1; b < bodies.size() && !touching; ++b)
          touching = bodies_touch(bodies[a], bodies[b]) && (sight.sees(bodies[a]) || sight.sees(bodies[b]));
      figures.touching_in_sight += touching ? 1 : 0;
      for (std::size_t i = 0; i < insects.size(); ++i) {
        const auto& list = insects[i]->instances;
        if (list.size() > last[i]) seen[i] += static_cast<int>(list.size() - last[i]);
        last[i] = list.size();
        for (const CreatureInstance& one : list) {
          figures.all_finite = figures.all_finite && finite(one.position);
          figures.longest_in_one_state = std::max(figures.longest_in_one_state, one.state_age);
        }
      }
      const bool flying_now = !ladybird.instances.empty() && ladybird.instances.front().top_state() == kStateFly;
      if (flying_now && !was_flying) ++figures.flights;
      was_flying = flying_now;
      figures.most_ants = std::max(figures.most_ants, ant.instances.size());
      figures.most_bugs = std::max(figures.most_bugs, bug.instances.size());
      figures.most_ladybirds = std::max(figures.most_ladybirds, ladybird.instances.size());
    }
    figures.ants_seen = seen[0];
    figures.bugs_seen = seen[1];
    figures.ladybirds_seen = seen[2];
    return figures;
  }

  NullDevice device;
  const ViewVolume view{widest_view_projection()};
  const ViewVolume sixteen_nine{sight_view_projection(16.0f / 9.0f)};
  Model forest{"forest.x"};
  FramePathList walk_paths;
  FramePathList fly_paths;
};

TEST_F(ForestRun, TwoHoursOnTheRealForest) {
  int seeds = 3;
  if (const char* s = std::getenv("MOSSVALE_SOAK_SEEDS")) seeds = std::max(1, std::atoi(s));
  for (int seed = 1; seed <= seeds; ++seed) {
    const RunFigures f = run(static_cast<std::uint32_t>(seed), 2.0f * 3600.0f);
    std::printf("seed %d: ants %d (at most %zu), bugs %d, ladybirds %d, flights %d, longest in one state %.1f s, "
                "popped in sight %d, steps touching in sight %d\n",
                seed, f.ants_seen, f.most_ants, f.bugs_seen, f.ladybirds_seen, f.flights, f.longest_in_one_state,
                f.popped_in_sight, f.touching_in_sight);
    EXPECT_TRUE(f.all_finite) << seed;
    EXPECT_LE(f.most_ants, 3u) << seed;
    EXPECT_LE(f.most_bugs, 1u) << seed;
    EXPECT_LE(f.most_ladybirds, 1u) << seed;
    EXPECT_GT(f.ants_seen, 10) << seed;
    EXPECT_GT(f.bugs_seen, 0) << seed;
    EXPECT_GT(f.ladybirds_seen, 0) << seed;
    EXPECT_GT(f.flights, 0) << seed;
    EXPECT_LT(f.longest_in_one_state, 300.0f) << seed;
    EXPECT_EQ(f.popped_in_sight, 0) << seed;
    EXPECT_EQ(f.touching_in_sight, 0) << seed;
  }
}

}  // namespace
}  // namespace mossvale
