// Once warm, the drop step (update, catch search, surface build) allocates
// nothing, and four drops on a web stay within the surface's reserved sizes.
#include <gtest/gtest.h>

#include "tests/support/counting_new.h"

#include <algorithm>

#include "cobweb/web_demo.h"
#include "drops/drop_system.h"

namespace mossvale {
namespace {

struct DemoDrops {
  PlainProtoFrame frame;
  Cobweb web;
  DropSystem drops{web};

  DemoDrops() {
    webdemo::DemoOptions options;
    options.drops = 0;
    webdemo::build_demo_web(web, frame, options);
  }
  // A drop hanging on the middle of spiral segment `segment`.
  void hang(int segment) {
    drops.add_drop(Vec3(), 2.1f, 1.0f);
    WebAttachment& at = web.attachments[static_cast<std::size_t>(drops.drops().back().attachment)];
    at.link = web.spiral_threads[static_cast<std::size_t>(segment)].links[0];
    at.t = 0.5f;
  }
  void run(int steps) {
    for (int i = 0; i < steps; ++i) {
      web.step(1.0f / 60.0f);
      drops.step(1.0f / 60.0f);
    }
  }
};

TEST(DropStep, AllocatesNothingOnceWarm) {
  DemoDrops d;
  // Two drops fall onto the spiral and slide, two start on threads.
  d.drops.add_drop(Vec3(5.0f, 0.0f, 30.0f), 2.1f, 1.0f);
  d.drops.add_drop(Vec3(-12.0f, 0.0f, 20.0f), 2.1f, 1.0f);
  d.hang(3);
  d.hang(4);
  d.run(1800);  // warm: every buffer has grown to what this web needs
  g_counting = true;
  d.run(1200);
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_FALSE(d.drops.vertices().empty());
}

// Four drops hanging apart on the spiral: the field cache, the boxes and the
// balls stay within their reserved sizes every frame. The vertices do not
// quite: a hanging drop (its lower ball held 0.7 below the upper) takes
// 500 to 600 vertices, so four need 2100 to 2400 and the list grows once past
// its 2000 reserved; more than 600 a drop would mean surface made twice.
TEST(DropStep, FourHangingDropsKeepToTheReservedSizes) {
  DemoDrops d;
  for (int segment : {2, 9, 16, 23}) d.hang(segment);
  d.run(60);  // the drops settle from where they were added onto their threads
  std::size_t most_vertices = 0, most_cache = 0, most_boxes = 0;
  for (int i = 0; i < 600; ++i) {
    d.run(1);
    most_vertices = std::max(most_vertices, d.drops.vertices().size());
    most_cache = std::max(most_cache, d.drops.surface().largest_cache());
    most_boxes = std::max(most_boxes, d.drops.surface().boxes().size());
    ASSERT_LE(d.drops.surface().balls().size(), MetaballSurface::kReservedBalls);
  }
  EXPECT_LE(most_vertices, 4u * 600u);
  EXPECT_LE(most_cache, MetaballSurface::kReservedCorners);
  EXPECT_LE(most_boxes, MetaballSurface::kReservedBoxes);
  EXPECT_GT(most_vertices, 4u * 300u);  // four whole drops were made
}

}  // namespace
}  // namespace mossvale
