// Pictures through OpenGL: the skinned arm bends with its animation, and a
// model without bones draws the same picture after release_meshes.
#include <gtest/gtest.h>

#include "device/offscreen.h"
#include "models/model_view.h"
#include "tests/models/test_support.h"
#include "tests/models/xfile_writer.h"

namespace mossvale {
namespace {

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

Image render(OffscreenTarget& target, Model& model) {
  Device& d = target.device();
  d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d.begin_scene();
  set_model_view(d, model.bounding_radius(), kWidth, kHeight);
  EXPECT_EQ(model.draw(), S_OK);
  d.end_scene();
  Image picture;
  EXPECT_TRUE(target.read_pixels(picture));
  return picture;
}

// Rows (top = 0) of the topmost and bottommost non-black pixels, and their count.
struct Extent {
  int top = -1;
  int bottom = -1;
  int pixels = 0;
};
Extent extent(const Image& image) {
  Extent e;
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x)
      if ((image.argb(x, y) & 0x00FFFFFFu) != 0) {
        if (e.top < 0) e.top = static_cast<int>(y);
        e.bottom = static_cast<int>(y);
        ++e.pixels;
      }
  return e;
}

std::unique_ptr<OffscreenTarget> make_target() {
  std::string error;
  auto target = OffscreenTarget::create(kWidth, kHeight, &error);
  EXPECT_NE(target, nullptr) << error;
  return target;
}

Image arm_at(OffscreenTarget& target, Model& model, float seconds) {
  AnimationState state;
  state.index = model.find_animation("bend");
  state.loops_left = 1000000;
  state.length = model.animation_length(state.index);
  model.play(state);
  model.advance(seconds);
  return render(target, model);
}

TEST(ModelPictures, SkinnedArmIsBentDifferentlyAtTwoAnimationTimes) {
  auto target = make_target();
  ASSERT_NE(target, nullptr);
  Model model("arm.x");
  ASSERT_EQ(model.load_from_memory(testing::bytes_of(testing::read_fixture("arm.x")), &target->device(), {}), S_OK);
  ASSERT_GE(model.find_animation("bend"), 0);
  const Image straight = arm_at(*target, model, 0.0f);
  const Image bent = arm_at(*target, model, 1.0f);  // 4800 ticks: the quarter turn
  const Extent s = extent(straight);
  const Extent b = extent(bent);
  ASSERT_GT(s.pixels, 200);
  ASSERT_GT(b.pixels, 200);
  // Straight, the arm is a flat band; bent, its second half points up.
  EXPECT_LT(s.bottom - s.top, static_cast<int>(kHeight) / 3);
  EXPECT_LT(b.top, s.top - 15);
  // Half way, the tip is somewhere between.
  const Extent h = extent(arm_at(*target, model, 0.5f));
  EXPECT_LT(h.top, s.top - 3);
  EXPECT_GT(h.top, b.top + 3);
}

TEST(ModelPictures, ModelWithoutBonesDrawsTheSameAfterReleaseMeshes) {
  auto target = make_target();
  ASSERT_NE(target, nullptr);
  Model model("box.x");
  ASSERT_EQ(model.load_from_memory(testing::bytes_of(testing::read_fixture("box.x")), &target->device(), {}), S_OK);
  const Image before = render(*target, model);
  model.release_meshes();
  const Image after = render(*target, model);
  EXPECT_GT(extent(before).pixels, 1000);
  EXPECT_EQ(before.rgba, after.rgba);
}

}  // namespace
}  // namespace mossvale
