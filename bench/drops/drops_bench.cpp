// The drops' costs per frame: polygonising the eight balls of four drops, and
// the whole drop step (update, catch search over the web, surface build) on
// the demo web with four drops.
#include <benchmark/benchmark.h>

#include <vector>

#include "cobweb/web_demo.h"
#include "drops/drop_system.h"

namespace mossvale {
namespace {

void BM_PolygonizeEightBalls(benchmark::State& state) {
  MetaballSurface surface(Vec3(0.8f, 0.8f, 0.8f), 3, 3, 3);
  std::vector<SurfaceVertex> vertices;
  vertices.reserve(DropSystem::kReservedVertices);
  for (int d = 0; d < 4; ++d) {
    const Vec3 at(static_cast<float>(d) * 3.0f, 0.0f, 0.0f);
    surface.add_ball(at, 0.5f, Vec3(0.0f, d % 2 == 0 ? 1.0f : 0.65f, 0.0f));
    surface.add_ball(at + Vec3(0.1f, -0.6f, 0.0f), 1.0f / 3.4f, Vec3(0.0f, 1.0f, 0.0f));
  }
  for (auto _ : state) {
    surface.polygonize(vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices.size());
  state.counters["cubes"] = surface.surface_cube_count();
}
BENCHMARK(BM_PolygonizeEightBalls);

// range(0): how many of the four drops are falling (they search every link).
void BM_DropStep(benchmark::State& state) {
  PlainProtoFrame frame;
  Cobweb web;
  webdemo::DemoOptions options;
  options.drops = 0;
  webdemo::build_demo_web(web, frame, options);
  DropSystem drops(web);
  const auto falling = static_cast<int>(state.range(0));
  for (int i = 0; i < 4; ++i) {
    drops.add_drop(Vec3(static_cast<float>(i) * 5.0f, 0.0f, 400.0f), 2.1f, 1.0f);
    if (i >= falling) {
      WebAttachment& at = web.attachments[static_cast<std::size_t>(drops.drops().back().attachment)];
      at.link = web.spiral_threads[static_cast<std::size_t>(i)].links[0];
      at.t = 0.5f;
    }
  }
  web.gravity_enabled = falling > 0 ? 0 : 1;  // falling drops stay in the air, searching
  for (int i = 0; i < 30; ++i) {
    web.step(1.0f / 60.0f);
    drops.step(1.0f / 60.0f);
  }
  for (auto _ : state) {
    drops.step(1.0f / 60.0f);
    benchmark::DoNotOptimize(drops.vertices().data());
  }
  state.counters["links"] = static_cast<double>(web.links.size());
  state.counters["vertices"] = static_cast<double>(drops.vertices().size());
}
BENCHMARK(BM_DropStep)->Arg(0)->Arg(4);

}  // namespace
}  // namespace mossvale

BENCHMARK_MAIN();
