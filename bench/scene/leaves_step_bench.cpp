// One leaves-and-branches step on the generated forest: every leaf's spring,
// the forest's frame matrices, the nets near a drop and the branch sway.
// With no drop near, nets stay put; with a drop on every leaf, every net
// follows its leaf.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "assets/media_archives.h"
#include "device/math/geometry.h"
#include "resources/resources.h"
#include "scene/leaves.h"

namespace mossvale {
namespace {

struct LeafForest {
  Model forest{"forest.x"};
  Cobweb web;
  Matrix4 placing;
  LeafGeometry geometry;
  LeafList leaves;
  BranchList branches;

  LeafForest() {
    ensure_resources_linked();
    if (failed(forest.load_from_memory(extract_asset_entry("forest.x"), nullptr, {}))) std::abort();
    forest.update_frame_matrices(Matrix4{});
    web.placing_matrix = &placing;
    build_leaves(forest, web, geometry, leaves);
    build_branches(forest, branches);
  }
};

void run(benchmark::State& state, bool drop_on_every_leaf) {
  LeafForest f;
  std::vector<Vec3> drops;
  if (drop_on_every_leaf)
    for (const Leaf& leaf : f.leaves) drops.push_back(transform_point(Vec3(0.0f, 0.0f, 0.0f), leaf.frame->combined));
  else
    drops.assign(4, Vec3(1000.0f, 1000.0f, 1000.0f));
  float t = 1.0f;
  for (auto _ : state) {
    t += 0.02f;
    update_leaves_and_branches({0.02f, t, wind_at(t), drops}, f.forest, f.web, f.geometry, f.leaves, f.branches);
    benchmark::DoNotOptimize(f.web.nodes.data());
  }
  state.counters["leaves"] = static_cast<double>(f.leaves.size());
  state.counters["branches"] = static_cast<double>(f.branches.size());
}

void BM_LeavesStepNoDropNear(benchmark::State& state) { run(state, false); }
void BM_LeavesStepDropOnEveryLeaf(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_LeavesStepNoDropNear);
BENCHMARK(BM_LeavesStepDropOnEveryLeaf);

}  // namespace
}  // namespace mossvale

BENCHMARK_MAIN();
