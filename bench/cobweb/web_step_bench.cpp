// One physics step of the web: a finished orb web with leaf nets and dew
// drops (about 5000 links, most of them leaf edges), and a large orb web in
// which every one of about 5000 links is a spring.
#include <benchmark/benchmark.h>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"

namespace mossvale {
namespace {

struct BenchWeb {
  PlainProtoFrame frame;
  Cobweb web;
};

void finished_web_with_leaf_nets(BenchWeb& w) {
  webdemo::DemoOptions options;
  options.radii = 24;
  options.spiral_turns = 6;
  options.drops = 4;
  webdemo::build_demo_web(w.web, w.frame, options);
  for (int leaf = 0; leaf < 6; ++leaf)
    webdemo::add_leaf_net(w.web, Vec3(-90.0f + 30.0f * static_cast<float>(leaf), 5.0f, -80.0f), 20, 20, 1.2f);
}

void large_orb_web(BenchWeb& w) {
  webdemo::DemoOptions options;
  options.radii = 60;
  options.spiral_turns = 40;
  options.drops = 4;
  webdemo::build_demo_web(w.web, w.frame, options);
}

void run(benchmark::State& state, void (*build)(BenchWeb&)) {
  BenchWeb w;
  build(w);
  for (int i = 0; i < 60; ++i) w.web.step(1.0f / 60.0f);  // settled, drops sliding
  for (auto _ : state) {
    w.web.step(1.0f / 60.0f);
    benchmark::DoNotOptimize(w.web.nodes.data());
  }
  state.counters["links"] = static_cast<double>(w.web.links.size());
  state.counters["nodes"] = static_cast<double>(w.web.nodes.size());
  state.counters["links/s"] = benchmark::Counter(static_cast<double>(w.web.links.size()) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_WebStep_FinishedWebWithLeafNets(benchmark::State& state) { run(state, finished_web_with_leaf_nets); }
void BM_WebStep_LargeOrbWeb(benchmark::State& state) { run(state, large_orb_web); }

BENCHMARK(BM_WebStep_FinishedWebWithLeafNets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WebStep_LargeOrbWeb)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossvale

BENCHMARK_MAIN();
