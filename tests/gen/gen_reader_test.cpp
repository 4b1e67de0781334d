// The program's own .X reader on the generated models: every named frame is
// found, the forest keeps its place after recentring, and animation played by
// the program gives the poses the generator meant (this checks, among other
// things, the sign convention of the rotation keys).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "models/model.h"
#include "models/model_frame.h"
#include "platform/status.h"
#include "scene/forest_size.h"
#include "tools/gen/creatures.h"
#include "tools/gen/forest.h"
#include "tools/gen/preview.h"
#include "tools/gen/xfile.h"

namespace {

using mossvale::Matrix4;

mossvale::Status load(mossvale::Model& m, const mossvale::gen::Model& source) {
  std::string text = mossvale::gen::write_x_file(source);
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::string error;
  mossvale::Status s = m.load_from_memory(bytes, nullptr, {}, &error);
  EXPECT_TRUE(mossvale::succeeded(s)) << error;
  return s;
}

TEST(ProgramReader, ReadsTheForestWithItsNamedFramesInPlace) {
  mossvale::gen::Model forest = mossvale::gen::build_forest(nullptr);
  mossvale::Model m("forest.x");
  ASSERT_TRUE(mossvale::succeeded(load(m, forest)));
  for (const char* name : {"tree_branch01", "proto_frame", "path00", "path01", "path02", "fly_path00", "drops_path00",
                           "leaf_path", "leaf_triangles", "Leaves00", "Branch00"}) {
    mossvale::ModelFrame* f = m.find_frame(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_FALSE(f->meshes.empty()) << name;
  }
  // Recentring moves nothing: model space stays world space.
  EXPECT_NEAR(m.bounding_centre().x, 0, 0.05f);
  EXPECT_NEAR(m.bounding_centre().y, 0, 0.05f);
  EXPECT_NEAR(m.bounding_centre().z, 0, 0.05f);
  EXPECT_NEAR(m.bounding_radius(), mossvale::gen::model_bounds(forest).radius, 0.1f);
  // The creatures' size R leaves out the scenery past a 4:3 picture's edges,
  // named alike in the generator and the program.
  mossvale::gen::ForestLayout layout;
  mossvale::gen::build_forest(&layout);
  EXPECT_EQ(std::string_view(mossvale::gen::kReachFramePrefix), mossvale::kReachFramePrefix);
  EXPECT_NE(m.find_frame("tree_reach01"), nullptr);
  EXPECT_NEAR(mossvale::creature_scale_radius(m), layout.bounds.radius, 0.1f);
  EXPECT_LT(mossvale::creature_scale_radius(m), m.bounding_radius() - 50.0f);
  m.update_frame_matrices(Matrix4{});
  // The program places the web where the generator put it, at unit scale.
  const Matrix4& web = m.find_frame("proto_frame")->combined;
  const mossvale::gen::Mat4 meant = mossvale::gen::frame_to_model(forest, "proto_frame");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(web(r, c), meant.at(r, c), 0.05f) << r << " " << c;
  EXPECT_NEAR(web(0, 0), 1.0f, 1e-4f);
}

TEST(ProgramReader, PlayedAnimationsGiveTheGeneratorsPoses) {
  struct Case {
    const char* name;
    mossvale::gen::Model model;
  };
  const Case cases[] = {{"ant", mossvale::gen::build_ant_model()},
                        {"ladybird", mossvale::gen::build_ladybird_model()},
                        {"spider", mossvale::gen::build_spider_model()}};
  for (const Case& c : cases) {
    mossvale::Model m(c.name);
    ASSERT_TRUE(mossvale::succeeded(load(m, c.model))) << c.name;
    for (size_t s = 0; s < c.model.animation_sets.size(); ++s) {
      const auto& set = c.model.animation_sets[s];
      int index = m.find_animation(set.name);
      ASSERT_GE(index, 0) << c.name << " " << set.name;
      float length = float(mossvale::gen::animation_length(set));
      ASSERT_NEAR(m.animation_length(index), length, 0.5f);
      for (float f : {0.13f, 0.5f, 0.77f}) {
        float ticks = length * f;
        m.play({index, 1000000, 0.0f, length});
        m.advance(ticks / 4800.0f);
        auto expected = mossvale::gen::pose_frames(c.model, int(s), ticks);
        for (const auto& a : set.animations) {
          const Matrix4& got = m.find_frame(a.frame)->local;
          const mossvale::gen::Mat4& want = expected.at(a.frame);
          for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(got.m[k], want.m[size_t(k)], 2e-3f)
                << c.name << " " << set.name << " " << a.frame << " at " << f << " element " << k;
        }
      }
    }
  }
}

}  // namespace
