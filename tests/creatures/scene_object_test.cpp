// SceneObject: the display radius and the base matrix it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "creatures/scene_object.h"

namespace mossvale {
namespace {

TEST(SceneObject, TheDisplayRadiusScalesTheModelToThatSize) {
  SceneObject object("thing.x");
  // Nothing loaded: no size to scale from, so the scale stays 1.
  object.set_display_radius(4.0f);
  EXPECT_FLOAT_EQ(object.display_radius, 4.0f);
  EXPECT_FLOAT_EQ(object.base_matrix(0, 0), 1.0f);
  EXPECT_FLOAT_EQ(object.base_matrix(2, 2), 1.0f);

  const std::string text =
      "xof 0303txt 0032\nFrame F { Mesh { 3; -2.0;0.0;0.0;, 2.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; } }\n";
  ASSERT_EQ(object.model.load_from_memory(std::vector<std::uint8_t>(text.begin(), text.end()), nullptr, {}), S_OK);
  const float radius = object.model.bounding_radius();
  ASSERT_GT(radius, 0.0f);
  object.set_display_radius(radius * 3.0f);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(object.base_matrix(i, i), 3.0f);
  EXPECT_FLOAT_EQ(object.base_matrix(0, 1), 0.0f);
  EXPECT_FLOAT_EQ(object.base_matrix(3, 3), 1.0f);
}

}  // namespace
}  // namespace mossvale
