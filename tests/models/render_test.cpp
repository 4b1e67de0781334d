// Pictures through OpenGL: the skinned arm bends with its animation, a
// model without bones draws the same picture after release_meshes, and a
// model drawn through a batch draws the picture it draws frame by frame.
#include <gtest/gtest.h>

#include "device/image_compare.h"
#include "device/math/matrix_builders.h"
#include "device/offscreen.h"
#include "models/model_batch.h"
#include "models/model_view.h"
#include "tests/models/test_support.h"
#include "tests/models/xfile_writer.h"

namespace mossvale {
namespace {

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

// The model under `world` (after the view's own), drawn frame by frame or
// through a batch.
Image render(OffscreenTarget& target, Model& model, const Matrix4& world = Matrix4{}, bool batched = false) {
  Device& d = target.device();
  d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  d.begin_scene();
  set_model_view(d, model.bounding_radius(), kWidth, kHeight);
  Matrix4 view_world;
  d.get_transform(D3DTS_WORLD, view_world);
  d.set_transform(D3DTS_WORLD, world * view_world);
  if (batched) {
    ModelBatch batch;
    EXPECT_EQ(model.add_to_batch(batch, world * view_world), S_OK);
    EXPECT_EQ(batch.draw(d), S_OK);
  } else {
    EXPECT_EQ(model.draw(), S_OK);
  }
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

// Positions through the world matrix, normals through its inverse
// transpose as the device lights them, the skinned arm blended here: a
// squashed, turned model and the bent arm look the same either way.
TEST(ModelPictures, ABatchDrawsTheModelAsItDrawsFrameByFrame) {
  struct Case {
    const char* fixture;
    float seconds;  // into the arm's bend; the box has no animation
    Matrix4 world;
  };
  const Case cases[] = {
      {"box.x", 0.0f, matrix_rotation_y(0.6f) * matrix_rotation_x(0.4f)},
      {"box.x", 0.0f, matrix_rotation_z(0.9f) * matrix_rotation_x(0.5f) * matrix_scaling(1.0f, 0.4f, 0.7f)},
      {"arm.x", 0.5f, matrix_rotation_x(0.3f)},
  };
  auto target = make_target();
  ASSERT_NE(target, nullptr);
  for (const Case& c : cases) {
    Model model(c.fixture);
    ASSERT_EQ(model.load_from_memory(testing::bytes_of(testing::read_fixture(c.fixture)), &target->device(), {}),
              S_OK);
    if (model.find_animation("bend") >= 0) {
      AnimationState state;
      state.index = model.find_animation("bend");
      state.length = model.animation_length(state.index);
      model.play(state);
      model.advance(c.seconds);
    }
    const Image framewise = render(*target, model, c.world);
    const Image batched = render(*target, model, c.world, true);
    EXPECT_GT(extent(framewise).pixels, 500) << c.fixture;
    const PictureDifference d = picture_difference(framewise, batched);
    ASSERT_TRUE(d.same_size);
    EXPECT_LT(d.worst_mean(), 0.05) << c.fixture;
    EXPECT_LE(d.largest, 24) << c.fixture;
  }
}

}  // namespace
}  // namespace mossvale
