// The spider in the scene (the embedded assets, the recording device): placed
// with its plan at the first set-up, stepped and drawn with the scene, set up
// afresh after the web is cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/math/vec3.h"
#include "device/null_device.h"
#include "device/math/random.h"
#include "resources/resources.h"
#include "scene/forest_size.h"
#include "scene/scene.h"

namespace mossvale {
namespace {

// Each test gets a fresh 800 by 600 NullDevice and Scene. SetUp seeds the random source with 5
// before the scene creates its device resources, so the spider's placement and plan come out the
// same on every run. The ASSERT stops a test whose resource creation failed before any spider
// check runs.
class SpiderInScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_resources_linked();
    seed_random(5);
    scene.set_background_name("background_01.jpg");
    ASSERT_EQ(scene.create_device_resources(device), S_OK);
  }
  NullDevice device{800, 600};
  Scene scene;
};

TEST_F(SpiderInScene, FirstSetUpPlacesTheSpiderWithTheRadiusPlanOnTopOfTheSpiralPlan) {
  const Spider& spider = scene.spider();
  EXPECT_NE(spider.body_attachment, -1);
  // The back of task_stack is its top, so PlanRadius runs first, then PlanSpiral, and Idle stays
  // at the bottom once both are popped.
  EXPECT_EQ(spider.task_stack, (std::vector<std::int32_t>{Idle, PlanSpiral, PlanRadius}));
  EXPECT_FLOAT_EQ(spider.display_radius, creature_scale_radius(scene.forest()) / 30.0f);
  ASSERT_FALSE(scene.animated_objects().empty());
  // The spider must be the first animated object, so it is stepped and drawn with the scene.
  EXPECT_EQ(scene.animated_objects().front(), &spider);
}

// A second place_spider on a web that already holds the spider must add no nodes or attachments,
// keep the same body attachment still on a link (link 0 or more), and leave the plan as it was.
TEST_F(SpiderInScene, PlacingAgainAfterALoadedWebKeepsItsBodyNodeAndItsPlan) {
  const std::size_t nodes = scene.cobweb().nodes.size();
  const std::size_t attachments = scene.cobweb().attachments.size();
  const std::int32_t body = scene.spider().body_attachment;
  scene.place_spider();
  EXPECT_EQ(scene.cobweb().nodes.size(), nodes);
  EXPECT_EQ(scene.cobweb().attachments.size(), attachments);
  EXPECT_EQ(scene.spider().body_attachment, body);
  EXPECT_GE(scene.cobweb().attachments[static_cast<std::size_t>(body)].link, 0);
  EXPECT_EQ(scene.spider().task_stack, (std::vector<std::int32_t>{Idle, PlanSpiral, PlanRadius}));
}

TEST_F(SpiderInScene, TheThreadBeingLaidIsDrawnAsARibbonApartFromTheModel) {
  // Steps the scene for up to 7200 frames (two minutes at 60 steps a second) until the spider
  // starts laying a thread; the loop stops as soon as lay_thread has a link.
  for (int i = 0; i < 60 * 120 && scene.spider().lay_thread.links.empty(); ++i) scene.update(1.0f / 60.0f);
  ASSERT_FALSE(scene.spider().lay_thread.links.empty());
  EXPECT_EQ(scene.spider().lay_ribbon.quad_count, 2u);
  // A default world transform is set before drawing, so the byte comparison at the end can show
  // draw_laying_thread puts the transform back exactly.
  const Matrix4 before;
  device.set_transform(D3DTS_WORLD, before);
  // A ribbon draw is recognised by its vertex format, by being indexed and by drawing 4
  // primitives, twice the quad_count of 2 checked above.
  auto ribbon_draws = [&] {
    return std::count_if(device.draws.begin(), device.draws.end(),
                         [](const auto& d) { return d.fvf == 0x152u && d.indexed && d.primitive_count == 4u; });
  };
  // The model alone: no ribbon (the scene draws the thread with the web).
  device.draws.clear();
  scene.spider().draw();
  EXPECT_FALSE(device.draws.empty());
  EXPECT_EQ(ribbon_draws(), 0);
  device.draws.clear();
  scene.spider().draw_laying_thread();
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(ribbon_draws(), 1);
  Matrix4 after;
  device.get_transform(D3DTS_WORLD, after);
  EXPECT_EQ(0, std::memcmp(&after, &before, sizeof after));
}

TEST_F(SpiderInScene, TheThreadBeingLaidIsWidenedAndDimmedInASmallPictureAtOnce) {
  for (int i = 0; i < 60 * 120 && scene.spider().lay_thread.links.empty(); ++i) scene.update(1.0f / 60.0f);
  ASSERT_FALSE(scene.spider().lay_thread.links.empty());
  const Spider& spider = scene.spider();
  // own is the web's half width for this thread; the first two ribbon vertices lie across the
  // ribbon, so their distance is the drawn width, 2 × own before any pixel size is set.
  const float own = spider.laying_half_width();
  auto drawn_width = [&] {
    const RibbonVertex* v = spider.lay_ribbon.vertices.data();
    return vec_length(v[0].position - v[1].position);
  };
  EXPECT_NEAR(drawn_width(), 2.0f * own, 1e-4f);
  // A pixel four times the web's half width: ribbons are drawn 3 pixels wide,
  // without waiting for the next step.
  scene.set_thread_pixel_size(4.0f * own);
  // With a pixel of 4 × own, the ribbon is widened to kMinThreadPixels pixels, which is
  // kMinThreadPixels × 4 × own units. The brightness drops to one over the square root of twice
  // kMinThreadPixels, so a wider thread is drawn dimmer.
  EXPECT_NEAR(drawn_width(), kMinThreadPixels * 4.0f * own, 1e-3f);
  EXPECT_NEAR(drawn_brightness(own, *spider.thread_look), 1.0f / std::sqrt(kMinThreadPixels * 2.0f), 1e-4f);
}

TEST_F(SpiderInScene, AClearedWebSetsTheSpiderUpAfresh) {
  for (int i = 0; i < 600; ++i) scene.update(1.0f / 60.0f);
  // Meshes and device resources are released before the web is cleared. Creating the resources
  // again then sets the spider up afresh: the first plan is back, lay_thread is empty, and the
  // body attachment indexes into the new attachment list.
  scene.release_meshes();
  scene.release_device_resources();
  scene.clear_web();
  ASSERT_EQ(scene.create_device_resources(device), S_OK);
  const Spider& spider = scene.spider();
  EXPECT_EQ(spider.task_stack, (std::vector<std::int32_t>{Idle, PlanSpiral, PlanRadius}));
  EXPECT_TRUE(spider.lay_thread.links.empty());
  ASSERT_GE(spider.body_attachment, 0);
  EXPECT_LT(static_cast<std::size_t>(spider.body_attachment), scene.cobweb().attachments.size());
  // Another 600 steps (ten seconds) run the freshly set up spider on the rebuilt web.
  for (int i = 0; i < 600; ++i) scene.update(1.0f / 60.0f);
}

}  // namespace
}  // namespace mossvale
