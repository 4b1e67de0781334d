// Once warm, the drop step (update, catch search, surface build) allocates
// nothing, and four drops on a web stay within the surface's reserved sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "cobweb/web_demo.h"
#include "drops/drop_system.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (g_counting.load()) ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace mossvale {
namespace {

TEST(DropStep, AllocatesNothingOnceWarmAndKeepsToTheReservedSizes) {
  PlainProtoFrame frame;
  Cobweb web;
  webdemo::DemoOptions options;
  options.drops = 0;
  webdemo::build_demo_web(web, frame, options);
  DropSystem drops(web);
  // Two drops fall onto the spiral, two start on threads.
  drops.add_drop(Vec3(5.0f, 0.0f, 30.0f), 2.1f, 1.0f);
  drops.add_drop(Vec3(-12.0f, 0.0f, 20.0f), 2.1f, 1.0f);
  for (int i = 0; i < 2; ++i) {
    drops.add_drop(Vec3(), 2.1f, 1.0f);
    WebAttachment& at = web.attachments[static_cast<std::size_t>(drops.drops().back().attachment)];
    at.link = web.spiral_threads[static_cast<std::size_t>(3 + i)].links[0];
    at.t = 0.5f;
  }
  std::size_t most_vertices = 0, most_cache = 0, most_boxes = 0;
  const auto run = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      web.step(1.0f / 60.0f);
      drops.step(1.0f / 60.0f);
      most_vertices = std::max(most_vertices, drops.vertices().size());
      most_cache = std::max(most_cache, drops.surface().largest_cache());
      most_boxes = std::max(most_boxes, drops.surface().boxes().size());
    }
  };
  run(600);  // warm: every buffer has grown to what this web needs
  g_counting = true;
  run(1200);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_LE(most_vertices, DropSystem::kReservedVertices);
  EXPECT_LE(most_cache, MetaballSurface::kReservedCorners);
  EXPECT_LE(most_boxes, MetaballSurface::kReservedBoxes);
  EXPECT_GT(most_vertices, 0u);
}

}  // namespace
}  // namespace mossvale
