// One spider step on a finished orb web (24 radii, six spiral turns): while
// it walks, and while it plans (a radius plan that finds no gap to fill, the
// run that repeats each frame until the threshold reaches its minimum). The
// counters report heap allocations per step: none while walking or planning;
// only starting a new walk allocates (its path).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "cobweb/cobweb.h"
#include "cobweb/web_demo.h"
#include "device/math/random.h"
#include "spider/spider.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace mossvale {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct FinishedWeb {
  PlainProtoFrame frame;
  Cobweb web;
  Spider spider{web, "no_such_spider.x"};

  FinishedWeb() {
    webdemo::DemoOptions options;
    options.radii = 24;
    options.spiral_turns = 6;
    options.drops = 0;
    webdemo::build_demo_web(web, frame, options);
    spider.set_display_radius(4.0f);
    spider.attach_body(web.radii[0], 0.0f);
    seed_random(3);
  }
};

// A walk from wherever the spider is to the outer end of another radius.
void start_walk(FinishedWeb& w, int& next) {
  next = (next + 7) % static_cast<int>(w.web.radii.size());
  w.spider.walk_to(ThreadRef{&w.web.radii, next}, 0.9f);
}

void BM_SpiderStep_Walking(benchmark::State& state) {
  FinishedWeb w;
  int next = 0;
  start_walk(w, next);
  long steps = 0, walk_allocations = 0, walks = 0;
  long step_allocations = 0;
  for (auto _ : state) {
    if (w.spider.top_task() == Idle) {
      state.PauseTiming();
      const long before = g_allocations.load();
      start_walk(w, next);
      walk_allocations += g_allocations.load() - before;
      ++walks;
      state.ResumeTiming();
    }
    const long before = g_allocations.load();
    w.spider.step(kDt);
    step_allocations += g_allocations.load() - before;
    ++steps;
  }
  state.counters["allocations_per_step"] = static_cast<double>(step_allocations) / static_cast<double>(steps > 0 ? steps : 1);
  state.counters["walks_started"] = static_cast<double>(walks);
  state.counters["allocations_per_walk_start"] = walks > 0 ? static_cast<double>(walk_allocations) / static_cast<double>(walks) : 0.0;
}

void BM_SpiderStep_Planning(benchmark::State& state) {
  FinishedWeb w;
  // Warm-up: the plan's scratch lists grow once.
  w.spider.push_task(PlanRadius);
  w.spider.step(kDt);
  long steps = 0, allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.spider.task_stack.assign(1, Idle);
    w.spider.timer = 1e9f;  // Idle stays still under the plan
    w.spider.radius_angle = 0.5235988f;
    w.spider.push_task(PlanRadius);
    state.ResumeTiming();
    const long before = g_allocations.load();
    w.spider.step(kDt);
    allocations += g_allocations.load() - before;
    ++steps;
  }
  state.counters["allocations_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps > 0 ? steps : 1);
  state.counters["radii"] = static_cast<double>(w.web.radii.size());
}

BENCHMARK(BM_SpiderStep_Walking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpiderStep_Planning)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossvale

BENCHMARK_MAIN();
