// One step of all three insect populations at their limits: three ants and
// the bug walking, the ladybird in flight.
#include <benchmark/benchmark.h>

#include "creatures/insects.h"
#include "device/math/random.h"

namespace mossvale {
namespace {

void BM_InsectsStepAtTheirLimits(benchmark::State& state) {
  seed_random(1);
  Matrix4 frame;
  FramePathList walk_paths, fly_paths;
  for (int i = 0; i < 6; ++i) {
    FramePath path;
    path.frame_matrix = &frame;
    for (int j = 0; j <= 8; ++j)
      path.points.push_back(Vec3(12.5f * j, 20.0f * i, (j % 2) * 3.0f));
    path.normals.assign(path.points.size(), Vec3(0.0f, 0.0f, 1.0f));
    for (std::size_t j = 1; j < path.points.size(); ++j) path.length += vec_distance(path.points[j - 1], path.points[j]);
    walk_paths.push_back(path);
  }
  Ant ant;
  Bug bug;
  Ladybird ladybird;
  CreatureList insects{&ant, &bug, &ladybird};
  for (Creature* c : insects) {
    c->walk_paths = &walk_paths;
    c->fly_paths = &fly_paths;
    c->insects = &insects;
    c->display_radius = 1.0f;
  }
  for (int i = 0; i < 3; ++i) ant.add_instance().push_move(i, 0.3f, 1.0f);
  bug.add_instance().push_move(3, 0.3f, 1.0f);
  CreatureInstance& lady = ladybird.add_instance();
  lady.push_fly(Vec3(1000.0f, 1000.0f, 500.0f));  // far away: stays in flight
  for (auto _ : state) {
    // The behaviour step of every individual; walkers that arrive walk back,
    // so the populations stay at their limits.
    for (Creature* c : insects) {
      c->step_instances(1.0f / 60.0f);
      for (CreatureInstance& a : c->instances)
        if (a.top_state() == kStateIdle) a.push_move(a.path_index, a.t, a.t > 0.5f ? 0.0f : 1.0f);
    }
    benchmark::DoNotOptimize(lady.position);
  }
  state.counters["individuals"] =
      static_cast<double>(ant.instances.size() + bug.instances.size() + ladybird.instances.size());
}
BENCHMARK(BM_InsectsStepAtTheirLimits);

}  // namespace
}  // namespace mossvale

BENCHMARK_MAIN();
