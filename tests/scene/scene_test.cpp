// The scene with the recording device: set-up, update order and clock,
// web clearing and reloading, web-state loading, missing pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "device/null_device.h"
#include "drops/drop_draw.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

namespace mossvale {
namespace {

// Collects every logged line as its own string, so a test can count how many reports the scene
// made.
struct Lines final : LogSink {
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

// The rays and the drops share a vertex format; the drops draw with their
// environment picture.
bool is_ray(const Scene& scene, const RecordedDraw& d) {
  // A draw counts as a ray when it uses the ray vertex format and its first texture is not the
  // drops' environment picture. When the drops have no draw resources yet, every draw in the ray
  // format counts.
  const DropDrawResources* drops = scene.drops().draw_resources();
  return d.fvf == kRayFvf && !(drops != nullptr && d.texture0 == drops->environment);
}

// Counts only the links of kind DropPathLink. The tests use it to check that set-up adds exactly
// four of them and never doubles them.
std::size_t drop_path_links(const Cobweb& web) {
  return static_cast<std::size_t>(
      std::count_if(web.links.begin(), web.links.end(), [](const WebLink& l) { return l.kind == DropPathLink; }));
}

// Each test gets fresh fixture assets, a log and an 800 by 600 NullDevice that records draws. The
// scene is declared after assets and log because its initializer reads both.
class SceneTest : public ::testing::Test {
 protected:
  testing::FixtureAssets assets;
  Lines log;
  NullDevice device{800, 600};
  std::unique_ptr<Scene> scene = std::make_unique<Scene>(assets.source(), &log);

  // The background name and the ray switch are set before the device resources are created, and
  // that creation must return S_OK.
  void create() {
    scene->set_background_name("background_01.jpg");
    scene->set_rays_enabled(true);
    ASSERT_EQ(scene->create_device_resources(device), S_OK);
  }
};

// The clock runs without any set-up: one update of 0.02 moves scene_time from 0 to 0.02, while the
// web and walk paths stay empty.
TEST_F(SceneTest, ConstructionNeedsNoDeviceAndSetsNothingUp) {
  EXPECT_FALSE(scene->first_setup_done());
  EXPECT_TRUE(scene->walk_paths().empty());
  EXPECT_TRUE(scene->cobweb().nodes.empty());
  EXPECT_FLOAT_EQ(scene->scene_time(), 0.0f);
  scene->update(0.02f);  // stepping before any device is harmless
  EXPECT_FLOAT_EQ(scene->scene_time(), 0.02f);
}

// Creation builds two walk paths, the frame threads, a placing matrix and four drop-path links.
// Creating again after a release must leave the link count as it was, so the web is set up only
// once per web, not once per device.
TEST_F(SceneTest, CreatingResourcesBuildsFramePathsAndDropPathsOnce) {
  create();
  EXPECT_TRUE(scene->first_setup_done());
  EXPECT_TRUE(scene->has_background_texture());
  EXPECT_EQ(scene->walk_paths().size(), 2u);
  EXPECT_FALSE(scene->cobweb().frame_threads.empty());
  EXPECT_NE(scene->cobweb().placing_matrix, nullptr);
  const std::size_t links = scene->cobweb().links.size();
  EXPECT_EQ(drop_path_links(scene->cobweb()), 4u);
  // A second creation (a reload of the device side) adds nothing to the web.
  scene->release_meshes();
  scene->release_device_resources();
  ASSERT_EQ(scene->create_device_resources(device), S_OK);
  EXPECT_EQ(scene->cobweb().links.size(), links);
  EXPECT_EQ(drop_path_links(scene->cobweb()), 4u);
  EXPECT_EQ(scene->walk_paths().size(), 2u);
}

// After clear_web returns 1, the nodes are empty and first_setup_done is false again. The next
// creation then rebuilds the same number of nodes it had before.
TEST_F(SceneTest, AReloadAfterClearingTheWebSetsTheWebUpOnceAgain) {
  create();
  const std::size_t nodes = scene->cobweb().nodes.size();
  scene->release_meshes();
  scene->release_device_resources();
  EXPECT_EQ(scene->clear_web(), 1);
  EXPECT_TRUE(scene->cobweb().nodes.empty());
  EXPECT_FALSE(scene->first_setup_done());
  ASSERT_EQ(scene->create_device_resources(device), S_OK);
  // Exactly one set of frame and drop-path threads: none lost, none doubled.
  EXPECT_EQ(scene->cobweb().nodes.size(), nodes);
  EXPECT_EQ(drop_path_links(scene->cobweb()), 4u);
}

// For each case, a new scene is stepped once. 0.5 is clamped to 0.08, a negative or NaN step adds
// nothing, and 0.03 passes unchanged. The second part steps by 0.08 until the clock runs
// backwards.
TEST_F(SceneTest, FrameTimesAreClampedAndTheClockWrapsToZero) {
  struct Case {
    float dt;
    float advance;
  };
  for (const Case c : {Case{0.5f, 0.08f}, Case{-1.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                       Case{0.03f, 0.03f}}) {
    Scene s(assets.source(), &log);
    s.update(c.dt);
    EXPECT_FLOAT_EQ(s.scene_time(), c.advance) << c.dt;
  }
  Scene s(assets.source(), &log);
  float before = 0.0f;
  // The loop stops on the first step where scene_time falls below the previous value, which is the
  // wrap. The 200000-step cap only keeps the loop finite.
  for (int i = 0; i < 200000 && s.scene_time() >= before; ++i) {
    before = s.scene_time();
    s.update(0.08f);
  }
  // The last time before the wrap plus one step passed kSceneTimeWrap, yet the clock restarts at
  // exactly 0 rather than carrying the overshoot.
  EXPECT_GT(before + 0.08f, kSceneTimeWrap);
  EXPECT_FLOAT_EQ(s.scene_time(), 0.0f);  // not the excess
}

// With rays off, update leaves light_rays().time at 0 and render issues no ray draw. Switching
// them on at run time steps them by 0.05 and yields exactly two ray draws.
TEST_F(SceneTest, RaysOffAreNeitherSteppedNorDrawn) {
  scene->set_background_name("background_01.jpg");
  scene->set_rays_enabled(false);
  ASSERT_EQ(scene->create_device_resources(device), S_OK);
  scene->update(0.05f);
  EXPECT_FLOAT_EQ(scene->light_rays().time, 0.0f);
  // The draws from set-up are cleared so that only this frame's render is counted.
  device.draws.clear();
  scene->render(device);
  EXPECT_TRUE(std::none_of(device.draws.begin(), device.draws.end(),
                           [this](const RecordedDraw& d) { return is_ray(*scene, d); }));

  scene->set_rays_enabled(true);
  scene->update(0.05f);
  EXPECT_FLOAT_EQ(scene->light_rays().time, 0.05f);
  device.draws.clear();
  scene->render(device);
  EXPECT_EQ(std::count_if(device.draws.begin(), device.draws.end(),
                          [this](const RecordedDraw& d) { return is_ray(*scene, d); }), 2);
}

// Ribbons are built in update, not in creation: the quad count is 0 before the first update and
// afterwards equals the link count of the first frame thread, one quad per link.
TEST_F(SceneTest, UpdateBuildsTheRibbonsFromTheWeb) {
  create();
  EXPECT_EQ(scene->web_ribbons().frame.quad_count, 0u);
  scene->update(0.01f);
  EXPECT_EQ(scene->web_ribbons().frame.quad_count, scene->cobweb().frame_threads[0].links.size());
}

// The package has no cobweb_half.dat entry here, yet the load returns 1 and the web keeps its node
// count.
TEST_F(SceneTest, AnAbsentWebStateEntryCountsAsLoaded) {
  create();
  const std::size_t nodes = scene->cobweb().nodes.size();
  EXPECT_EQ(scene->load_state_from_package("cobweb_half.dat"), 1);
  EXPECT_EQ(scene->cobweb().nodes.size(), nodes);
}

// A three-byte entry is too short to be a web state, so the load returns 0 and the web keeps its
// nodes.
TEST_F(SceneTest, AWebStateThatDoesNotFitFailsAndLeavesTheWeb) {
  create();
  assets.entries["cobweb_half.dat"] = {1, 2, 3};
  const std::size_t nodes = scene->cobweb().nodes.size();
  EXPECT_EQ(scene->load_state_from_package("cobweb_half.dat"), 0);
  EXPECT_EQ(scene->cobweb().nodes.size(), nodes);
}

// The saved file is the web section, then the drop section of a scene that has no drops, then four
// zero bytes. A scene that was never set up loads it and gets the saved node count.
TEST_F(SceneTest, ASavedWebIsLoaded) {
  create();
  std::vector<std::uint8_t> saved;
  scene->cobweb().save_state(saved);
  const std::size_t nodes = scene->cobweb().nodes.size();
  Scene other(assets.source(), &log);
  other.drops().save_state(saved);  // the other scene has no drops and no leaves yet
  saved.resize(saved.size() + 4, 0);
  assets.entries["cobweb_quarter.dat"] = saved;
  EXPECT_EQ(other.load_state_from_package("cobweb_quarter.dat"), 1);
  EXPECT_EQ(other.cobweb().nodes.size(), nodes);
}

// The loaded state must save back byte for byte, so an empty web survives a load and save
// unchanged.
TEST_F(SceneTest, AnEmptyWebSectionLoadsAsAnEmptyWeb) {
  // Before the set-up there are no drops and no leaves that would need a web.
  std::vector<std::uint8_t> file;
  // The eight zero bytes that follow stand for no drops and no leaves.
  Cobweb().save_state(file);  // four empty thread lists, no nodes or links, four empty lists
  file.resize(file.size() + 8, 0);  // no drops, no leaves
  assets.entries["cobweb_half.dat"] = file;
  EXPECT_EQ(scene->load_state_from_package("cobweb_half.dat"), 1);
  EXPECT_TRUE(scene->cobweb().nodes.empty());
  EXPECT_TRUE(scene->cobweb().links.empty());
  EXPECT_TRUE(scene->cobweb().frame_threads.empty());
  std::vector<std::uint8_t> again;
  scene->save_state(again);
  EXPECT_EQ(again, file);
}

// The check runs after creation, after a device reload (still four drops, not eight) and after a
// web clear (four new drops on the new web). Each drop's node_a has a fixed y and z, a
// whole-number x within its range, and mass 1.4.
TEST_F(SceneTest, FirstSetupAddsFourDropsHighAboveTheBranchOnce) {
  create();
  const auto check = [this] {
    const DropSystem& drops = scene->drops();
    ASSERT_EQ(drops.drops().size(), 4u);
    const float y[] = {-10, -20, -30, -30}, z[] = {190, 150, 170, 210};
    const float lo[] = {0, -30, -70, -140}, hi[] = {30, -5, -40, -40};
    for (std::size_t i = 0; i < 4; ++i) {
      const Drop& d = drops.drops()[i];
      ASSERT_LT(static_cast<std::size_t>(d.node_b), scene->cobweb().nodes.size());
      const Vec3 p = scene->cobweb().nodes[static_cast<std::size_t>(d.node_a)].position;
      EXPECT_EQ(p.y, y[i]);
      EXPECT_EQ(p.z, z[i]);
      EXPECT_GE(p.x, lo[i]);
      EXPECT_LE(p.x, hi[i]);
      EXPECT_EQ(p.x, std::floor(p.x));
      EXPECT_FLOAT_EQ(scene->cobweb().nodes[static_cast<std::size_t>(d.node_a)].mass, 1.4f);
    }
  };
  check();
  // A reload of the device side adds none; a reload after clearing the web
  // makes four new ones on the new web.
  scene->release_meshes();
  scene->release_device_resources();
  ASSERT_EQ(scene->create_device_resources(device), S_OK);
  check();
  scene->release_meshes();
  scene->release_device_resources();
  scene->clear_web();
  ASSERT_EQ(scene->create_device_resources(device), S_OK);
  check();
  // The drops build their surface vertices only when stepped, so one update must leave the vertex
  // list non-empty.
  scene->update(0.02f);
  EXPECT_FALSE(scene->drops().vertices().empty());  // the drops stepped and built their surface
}

// A state saved from a set-up scene loads into another set-up scene; afterwards drop 2's pos_a is
// the loaded web's position of that drop's node. A scene with no drops rejects the same file,
// because its drop section holds four drops.
TEST_F(SceneTest, TheDropsSectionFollowsTheWebsAndMustMatchTheDrops) {
  create();
  std::vector<std::uint8_t> saved;
  scene->save_state(saved);
  Scene same(assets.source(), &log);
  ASSERT_EQ(same.create_device_resources(device), S_OK);
  assets.entries["cobweb_half.dat"] = saved;
  EXPECT_EQ(same.load_state_from_package("cobweb_half.dat"), 1);
  EXPECT_EQ(same.drops().drops()[2].pos_a,
            same.cobweb().nodes[static_cast<std::size_t>(scene->drops().drops()[2].node_a)].position);
  Scene none(assets.source(), &log);  // no drops: the section with four does not fit
  EXPECT_EQ(none.load_state_from_package("cobweb_half.dat"), 0);
}

// The background and ray pictures are removed and the radii picture is replaced with bytes that
// are not a picture. Creating twice still logs three lines, one per picture. The render then
// leaves out the background and the rays, yet still draws ribbons, and the spiral texture stays
// loaded.
TEST_F(SceneTest, MissingPicturesAreReportedOnceAndLeaveTheirItemsOut) {
  assets.entries.erase("background_01.jpg");
  assets.entries.erase("rays.jpg");
  assets.entries["radii.jpg"] = {0xFF, 0xD8, 0x00};  // no picture
  create();
  scene->release_meshes();
  scene->release_device_resources();
  ASSERT_EQ(scene->create_device_resources(device), S_OK);
  EXPECT_FALSE(scene->has_background_texture());
  EXPECT_EQ(scene->web_draw().radii_texture(), nullptr);
  EXPECT_NE(scene->web_draw().spiral_texture(), nullptr);
  EXPECT_EQ(log.lines.size(), 3u);  // one line per picture, not per attempt
  scene->update(0.02f);
  device.draws.clear();
  EXPECT_EQ(scene->render(device), S_OK);
  for (const RecordedDraw& d : device.draws) {
    EXPECT_NE(d.fvf, kBackgroundFvf);
    EXPECT_FALSE(is_ray(*scene, d));
  }
  EXPECT_TRUE(std::any_of(device.draws.begin(), device.draws.end(),
                          [](const RecordedDraw& d) { return d.fvf == kRibbonFvf; }));
}

// Without forest.x the creation returns a negative result, yet update and render still succeed on
// the scene.
TEST_F(SceneTest, WithoutTheForestModelCreationFailsAndTheSceneStillSteps) {
  assets.entries.erase("forest.x");
  scene->set_rays_enabled(true);
  EXPECT_LT(scene->create_device_resources(device), 0);
  scene->update(0.02f);
  EXPECT_EQ(scene->render(device), S_OK);
}

// After a failed reload, the walk paths are empty and placing_matrix is null, so nothing refers to
// the released model. The render still succeeds, because the web draws in web space.
TEST_F(SceneTest, AReloadWhoseForestFailsLeavesNothingPointingIntoTheOldModel) {
  create();
  scene->update(0.02f);
  scene->release_meshes();
  scene->release_device_resources();
  assets.entries["forest.x"] = {'x', 'o', 'f'};  // no model
  EXPECT_LT(scene->create_device_resources(device), 0);
  EXPECT_TRUE(scene->walk_paths().empty());
  EXPECT_EQ(scene->cobweb().placing_matrix, nullptr);
  scene->update(0.02f);
  EXPECT_EQ(scene->render(device), S_OK);  // the web draws in web space, nothing read from freed frames
}

// Every vertex lies on the plane y = 100, at a corner of kBackgroundReach. u and v map the picture
// rectangle onto 0 to 1: x = -130 gives u 0, x = 125 gives u 1, and z = 102 gives v 0. The reach
// is larger than the picture on all four sides, so the corners fall outside 0 to 1.
TEST(SceneBackground, TheRectangleCoversTheBackPlaneWithThePictureInItsPlace) {
  const auto quad = background_rectangle();
  const BackRect& p = kBackgroundPicture;
  for (const BackgroundVertex& v : quad) {
    EXPECT_FLOAT_EQ(v.position.y, 100.0f);
    EXPECT_TRUE(v.position.x == kBackgroundReach.left || v.position.x == kBackgroundReach.right);
    EXPECT_TRUE(v.position.z == kBackgroundReach.bottom || v.position.z == kBackgroundReach.top);
    // u runs left to right, v top to bottom, 0 ... 1 over the picture's own
    // rectangle (-130 ... 125 by -110 ... 102) and on past it.
    EXPECT_NEAR(v.u, (v.position.x - p.left) / (p.right - p.left), 1e-6f);
    EXPECT_NEAR(v.v, (p.top - v.position.z) / (p.top - p.bottom), 1e-6f);
  }
  EXPECT_EQ(p.left, -130.0f);
  EXPECT_EQ(p.right, 125.0f);
  EXPECT_EQ(p.bottom, -110.0f);
  EXPECT_EQ(p.top, 102.0f);
  EXPECT_LT(kBackgroundReach.left, p.left);
  EXPECT_GT(kBackgroundReach.right, p.right);
  EXPECT_LT(kBackgroundReach.bottom, p.bottom);
  EXPECT_GT(kBackgroundReach.top, p.top);
}

}  // namespace
}  // namespace mossvale
