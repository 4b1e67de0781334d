// The scene built from the generated forest in the archive, without a window:
// the leaves' nets in the web, the leaves in the wind, the saved web states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "cobweb/state_writer.h"
#include "assets/media_archives.h"
#include "device/math/random.h"
#include "device/null_device.h"
#include "resources/resources.h"
#include "scene/scene.h"

namespace mossvale {
namespace {

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The embedded archive with entries a test puts in front of it.
struct Entries {
  std::map<std::string, std::vector<std::uint8_t>> extra;
  AssetSource source() {
    return [this, archive = embedded_asset_source()](const std::string& name, std::vector<std::uint8_t>& bytes) {
      if (const auto it = extra.find(name); it != extra.end()) {
        bytes = it->second;
        return true;
      }
      return archive(name, bytes);
    };
  }
};

std::vector<std::uint8_t> saved(const Scene& scene) {
  std::vector<std::uint8_t> out;
  scene.save_state(out);
  return out;
}

void run(Scene& scene, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 50.0f); ++i) scene.update(0.02f);
}

// Every index the scene keeps into the web addresses a node or link.
void expect_indices_fit(const Scene& scene) {
  const Cobweb& web = scene.cobweb();
  for (const Leaf& leaf : scene.leaves()) {
    for (std::int32_t n : leaf.attached_nodes) EXPECT_LT(static_cast<std::size_t>(n), web.nodes.size());
    for (std::int32_t l : leaf.attached_links) EXPECT_LT(static_cast<std::size_t>(l), web.links.size());
  }
  for (const WebLink& link : web.links) {
    EXPECT_LT(static_cast<std::size_t>(link.a), web.nodes.size());
    EXPECT_LT(static_cast<std::size_t>(link.b), web.nodes.size());
  }
}

class ForestScene : public ::testing::Test {
 protected:
  NullDevice device{800, 600};
  Entries entries;
  std::unique_ptr<Scene> scene;

  void SetUp() override {
    ensure_resources_linked();
    scene = fresh();
  }
  std::unique_ptr<Scene> fresh() {
    seed_random(7);
    auto s = std::make_unique<Scene>(entries.source());
    EXPECT_EQ(s->create_device_resources(device), S_OK);
    return s;
  }
  void run(float seconds) { mossvale::run(*scene, seconds); }
};

TEST_F(ForestScene, LeavesCarryTheirNetsAndSwingInTheWindForAMinute) {
  const Cobweb& web = scene->cobweb();
  ASSERT_FALSE(scene->leaves().empty());
  EXPECT_FALSE(scene->branches().empty());
  for (const Leaf& leaf : scene->leaves()) {
    ASSERT_FALSE(leaf.attached_nodes.empty()) << leaf.name;
    for (std::int32_t n : leaf.attached_nodes) ASSERT_LT(static_cast<std::size_t>(n), web.nodes.size());
    for (std::int32_t l : leaf.attached_links) {
      ASSERT_LT(static_cast<std::size_t>(l), web.links.size());
      EXPECT_EQ(web.links[l].kind, LeafLink);
    }
  }
  std::vector<Matrix4> rest;
  for (const Leaf& leaf : scene->leaves()) rest.push_back(*leaf.local_matrix);

  float strongest = 0.0f;
  for (int second = 0; second < 60; ++second) {
    run(1.0f);
    strongest = std::max(strongest, vec_length(scene->wind()));
  }
  EXPECT_GT(strongest, 10.0f);
  int moved = 0;
  for (std::size_t i = 0; i < scene->leaves().size(); ++i) {
    const Leaf& leaf = scene->leaves()[i];
    EXPECT_TRUE(finite(leaf.direction)) << leaf.name;
    bool away = false;
    for (int k = 0; k < 16; ++k) {
      EXPECT_TRUE(std::isfinite(leaf.local_matrix->m[k]));
      away = away || std::fabs(leaf.local_matrix->m[k] - rest[i].m[k]) > 1e-4f;
    }
    if (away) ++moved;
  }
  EXPECT_EQ(moved, static_cast<int>(scene->leaves().size()));
  for (const WebNode& node : web.nodes) ASSERT_TRUE(finite(node.position));
}

TEST_F(ForestScene, OnlyTheHiddenHelperMeshesAreLeftOutOfTheLiveForest) {
  const ForestSplit& parts = scene->forest_layers().parts();
  ASSERT_TRUE(parts.complete);
  std::vector<std::string> live;
  for (const ForestSubset& s : parts.live) live.push_back(s.frame->name.value_or(""));
  // The swaying sprigs and leaves are all drawn ...
  for (const char* name : {"Leaves00", "Leaves01", "Leaves02", "Branch00", "Branch03", "Branch06"})
    EXPECT_NE(std::find(live.begin(), live.end(), name), live.end()) << name;
  // ... and none of the meshes the scene reads as paths and nets, which the
  // model hides behind a transparent spot of their picture.
  for (const std::string& name : live) {
    for (const char* helper : {"path", "fly_path", "drops_path", "leaf_", "proto_frame", "counterweight"})
      EXPECT_NE(name.rfind(helper, 0), 0u) << name;
  }
}

TEST_F(ForestScene, TheSprigCardsAreCutToTheirLeavesAndTheSingleLeavesAreNot) {
  int sprigs = 0;
  for (const ForestSubset& s : scene->forest_layers().parts().live) {
    const std::string name = s.frame->name.value_or("");
    if (name.rfind("Branch", 0) == 0) {
      ++sprigs;
      ASSERT_TRUE(s.cut) << name;
      // Three cards of two triangles each, now a band outline each.
      EXPECT_GT(s.cut->face_count, 6u) << name;
    } else if (name.rfind("Leaves", 0) == 0) {
      EXPECT_FALSE(s.cut) << name << ": a leaf's mesh is its outline already";
    }
  }
  EXPECT_EQ(sprigs, 7);
}

TEST_F(ForestScene, TheQuarterAndHalfWebsInTheArchiveFitTheScene) {
  std::size_t laid[2] = {0, 0};
  const char* const names[] = {"cobweb_quarter.dat", "cobweb_half.dat"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    auto s = fresh();
    ASSERT_FALSE(extract_asset_entry(names[i]).empty());
    ASSERT_EQ(s->load_state_from_package(names[i]), 1);
    expect_indices_fit(*s);
    laid[i] = s->cobweb().radii.size() + s->cobweb().spiral_threads.size();
    EXPECT_GT(s->cobweb().radii.size(), 0u);
    s->place_spider();
    mossvale::run(*s, 2.0f);
    for (const WebNode& node : s->cobweb().nodes) ASSERT_TRUE(finite(node.position));
  }
  EXPECT_LT(laid[0], laid[1]);
}

TEST_F(ForestScene, ASavedStateLoadsIntoAFreshSceneAndContinuesIdentically) {
  // Saved mid-run, loaded and saved again: the same bytes.
  run(10.0f);
  const std::vector<std::uint8_t> mid_run = saved(*scene);
  auto other = fresh();
  ASSERT_EQ(other->load_state(mid_run), 1);
  EXPECT_EQ(other->web_ribbons().frame.quad_count, other->cobweb().frame_threads[0].links.size())
      << "the loaded web shows before the first step";
  EXPECT_EQ(saved(*other), mid_run);
  expect_indices_fit(*other);

  // The clocks (scene time, the web's wind) are not part of the file: a scene
  // saved as its clocks start continues exactly like the one that loads it.
  auto original = fresh();
  const std::vector<std::uint8_t> at_start = saved(*original);
  auto loaded = fresh();
  ASSERT_EQ(loaded->load_state(at_start), 1);
  seed_random(11);
  mossvale::run(*original, 60.0f);
  seed_random(11);
  mossvale::run(*loaded, 60.0f);
  ASSERT_EQ(loaded->cobweb().nodes.size(), original->cobweb().nodes.size());
  for (std::size_t i = 0; i < original->cobweb().nodes.size(); ++i) {
    const Vec3& a = original->cobweb().nodes[i].position;
    const Vec3& b = loaded->cobweb().nodes[i].position;
    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "node " << i;
  }
}

TEST_F(ForestScene, AStateLoadedWhileTheSpiderLaysAThreadLeavesItNothingOfTheOldWeb) {
  const std::vector<std::uint8_t> early = saved(*scene);
  // Run until the spider has a thread in hand, on a web larger than the saved one.
  for (int i = 0; i < 50 * 600 && scene->spider().lay_thread.links.empty(); ++i) scene->update(0.02f);
  ASSERT_FALSE(scene->spider().lay_thread.links.empty());
  ASSERT_GT(scene->cobweb().nodes.size(), 0u);

  ASSERT_EQ(scene->load_state(early), 1);
  EXPECT_TRUE(scene->spider().lay_thread.links.empty());
  EXPECT_TRUE(scene->spider().lay_thread.nodes.empty());
  EXPECT_EQ(scene->spider().top_task(), PlanRadius) << "the plans start over on the loaded web";
  scene->place_spider();
  run(5.0f);
  expect_indices_fit(*scene);
  for (const WebNode& n : scene->cobweb().nodes) ASSERT_TRUE(finite(n.position));
}

TEST_F(ForestScene, ADamagedFileIsRejectedWholeAndTheRebuiltSceneIsAFreshStart) {
  run(2.0f);
  const std::vector<std::uint8_t> good = saved(*scene);
  std::vector<std::uint8_t> web_section;
  scene->cobweb().save_state(web_section);
  const std::size_t drops_at = web_section.size();
  const std::size_t drop_count = scene->drops().drops().size();
  const std::size_t leaves_at = drops_at + 4 + 8 * drop_count;
  ASSERT_GT(scene->cobweb().frame_threads.size(), 0u);

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const auto put_at = [](std::vector<std::uint8_t>& f, std::size_t at, std::int32_t v) {
    std::vector<std::uint8_t> b;
    put_i32(b, v);
    std::copy(b.begin(), b.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const Case cases[] = {
      // No spare threads (count, check sum), then the frame threads' count,
      // the first thread's node count and its first node index.
      {"a changed index in a thread list", [](auto& f) { f[16] ^= 1; }},
      {"a drop count that differs", [&](auto& f) { put_at(f, drops_at, static_cast<std::int32_t>(drop_count) + 1); }},
      {"a leaf count that differs", [&](auto& f) { put_at(f, leaves_at, 1); }},
      {"a leaf list longer than the file", [&](auto& f) { put_at(f, leaves_at + 4, 1 << 30); }},
      {"a file cut short", [](auto& f) { f.resize(f.size() - 1); }},
      {"a file cut in half", [](auto& f) { f.resize(f.size() / 2); }},
      {"bytes after the last section", [](auto& f) { f.push_back(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> damaged = good;
    c.damage(damaged);
    EXPECT_EQ(scene->load_state(damaged), 0);
    EXPECT_EQ(saved(*scene), good);  // nothing changed
  }

  // The start with a saved web that does not fit, as the driver runs it:
  // the same scene as a start from scratch.
  std::vector<std::uint8_t> damaged = good;
  damaged[16] ^= 1;
  entries.extra["cobweb_quarter.dat"] = damaged;
  auto started = fresh();
  ASSERT_EQ(started->load_state_from_package("cobweb_quarter.dat"), 0);
  started->release_meshes();
  started->release_device_resources();
  EXPECT_EQ(started->clear_web(), 1);
  seed_random(7);
  ASSERT_EQ(started->create_device_resources(device), S_OK);
  entries.extra.clear();
  auto from_scratch = fresh();
  // The same web, leaves and drops as a start from scratch; only where the
  // drops start is drawn anew from the random generator.
  const Cobweb& a = started->cobweb();
  const Cobweb& b = from_scratch->cobweb();
  EXPECT_EQ(a.frame_threads, b.frame_threads);
  EXPECT_EQ(a.radii, b.radii);
  EXPECT_EQ(a.spiral_threads, b.spiral_threads);
  ASSERT_EQ(a.nodes.size(), b.nodes.size());
  ASSERT_EQ(a.links.size(), b.links.size());
  for (std::size_t i = 0; i < a.links.size(); ++i) {
    EXPECT_EQ(a.links[i].a, b.links[i].a);
    EXPECT_EQ(a.links[i].b, b.links[i].b);
    EXPECT_EQ(a.links[i].kind, b.links[i].kind);
  }
  ASSERT_EQ(started->leaves().size(), from_scratch->leaves().size());
  for (std::size_t i = 0; i < started->leaves().size(); ++i) {
    EXPECT_EQ(started->leaves()[i].attached_nodes, from_scratch->leaves()[i].attached_nodes);
    EXPECT_EQ(started->leaves()[i].attached_links, from_scratch->leaves()[i].attached_links);
  }
  std::vector<std::uint8_t> drops_a, drops_b;
  started->drops().save_state(drops_a);
  from_scratch->drops().save_state(drops_b);
  EXPECT_EQ(drops_a, drops_b);
  expect_indices_fit(*started);
  run(1.0f);
}

}  // namespace
}  // namespace mossvale
