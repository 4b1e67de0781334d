// A physics step allocates no memory. Counts calls of the global allocation
// functions while a web with sliding drops, a rigid body node and junction
// passing is stepped.
#include <gtest/gtest.h>

#include "tests/support/counting_new.h"

#include "cobweb/cobweb.h"
#include "cobweb/ribbons.h"
#include "cobweb/web_demo.h"
#include "tests/cobweb/web_fixtures.h"

namespace mossvale {
namespace {

TEST(WebStep, AllocatesNothing) {
  PlainProtoFrame frame;
  Cobweb web;
  webdemo::build_demo_web(web, frame, webdemo::DemoOptions{});
  const std::int32_t body = web.add_node(web.nodes[5].position, 0.5f, 0);
  testing::add_attachment(web, web.radii[0].links[0], 0.5f, body, true, 1.0f);
  long moved_on = 0;
  g_counting = true;
  for (int i = 0; i < 3000; ++i) {
    const std::int32_t before = web.attachments[0].link;
    web.step(1.0f / 60.0f);
    moved_on += web.attachments[0].link != before ? 1 : 0;
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(moved_on, 0);  // the drops did pass junctions meanwhile
}

TEST(WebRibbons, RebuildingAllocatesNothingOnceTheBuffersHaveGrown) {
  PlainProtoFrame frame;
  Cobweb web;
  webdemo::build_demo_web(web, frame, webdemo::DemoOptions{});
  WebRibbons ribbons;
  RibbonBuffer laying;
  rebuild_geometry(web, ribbons);
  build_laying_ribbon(web, web.radii[0], laying, web.ribbon_width);
  g_allocations = 0;
  g_counting = true;
  for (int i = 0; i < 100; ++i) {
    web.step(1.0f / 60.0f);
    rebuild_geometry(web, ribbons);
    build_laying_ribbon(web, web.radii[0], laying, web.ribbon_width);
  }
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_GT(ribbons.spiral.quad_count, 0u);
}

}  // namespace
}  // namespace mossvale
