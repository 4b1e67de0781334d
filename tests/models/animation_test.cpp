// Frame animation: reading keys, the set table and lengths, playback with
// loop counting, and the sampling of keys into frame matrices.
#include <gtest/gtest.h>

#include "device/math/elementary.h"
#include "device/math/matrix_builders.h"
#include "tests/models/test_support.h"

namespace mossvale {
namespace {

using testing::kHeader;
using testing::loaded;

// A frame "Target" scaled by 2 and moved to (5, 6, 7), then the given sets.
std::string with_target(const std::string& sets) {
  // Target's matrix is in row-vector layout, with scale 2 on the diagonal and the move (5, 6, 7)
  // in the last row. The sets come after the frame because a set naming a frame loaded later fails
  // the load.
  return std::string(kHeader) +
         "Frame Target {\n FrameTransformMatrix { 2.0,0.0,0.0,0.0, 0.0,2.0,0.0,0.0, 0.0,0.0,2.0,0.0, 5.0,6.0,7.0,1.0;; }\n"
         " Mesh { 3; 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;1.0;; 1; 3;0,1,2;; }\n}\n" +
         sets;
}

// Each set holds one Animation that names Target by reference, followed by the given key blocks.
std::string set(const std::string& name, const std::string& keys) {
  return "AnimationSet " + name + " {\n Animation {\n  { Target }\n" + keys + " }\n}\n";
}

// A position block (type 2) with each key written as time;3;x,0,0;; so only x moves. For {{0, 0},
// {1000, 1000}}, x is linear in time between the two keys.
std::string position_keys(std::initializer_list<std::pair<int, float>> keys) {
  std::string s = "  AnimationKey { 2; " + std::to_string(keys.size()) + ";";
  std::size_t i = 0;
  for (auto [time, x] : keys)
    s += " " + std::to_string(time) + ";3;" + std::to_string(x) + ",0.0,0.0;;" + (++i < keys.size() ? "," : ";");
  return s + " }\n";
}

// Rotation keys (type 0) carry the identity quaternion, w first. They give a set a length, which
// position keys alone do not.
std::string identity_rotation_keys(std::initializer_list<int> times) {
  std::string s = "  AnimationKey { 0; " + std::to_string(times.size()) + ";";
  std::size_t i = 0;
  for (int time : times) s += " " + std::to_string(time) + ";4;1.0,0.0,0.0,0.0;;" + (++i < times.size() ? "," : ";");
  return s + " }\n";
}

// Two matrix keys (type 4) of 16 values each: the identity with x placed in element 12, the x
// translation that target_x reads.
std::string matrix_keys(int t1, float x1, int t2, float x2) {
  auto m = [](int t, float x) {
    return std::to_string(t) + ";16;1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0," + std::to_string(x) + ",0.0,0.0,1.0;;";
  };
  return "  AnimationKey { 4; 2; " + m(t1, x1) + ", " + m(t2, x2) + "; }\n";
}

// Row 3, column 0 is the x translation of the frame matrix, 5 as loaded.
float target_x(const Model& model) { return model.find_frame("Target")->local(3, 0); }

// Starts a set with the length the model reports for it, so wrapping follows that set's keys.
void start(Model& model, int index, int loops, float time) {
  AnimationState s;
  s.index = index;
  s.loops_left = loops;
  s.time = time;
  s.length = model.animation_length(index);
  model.play(s);
}

// At the default 4800 ticks per second, 0.025 s adds 120 ticks, taking 950 to 1070. That is past
// the length of 1000, so one loop is counted (3 to 2) while time stays 1070. The keys are sampled
// at 1070 - 1000 = 70, giving x = 70.
TEST(AnimationPlayback, WrapAtTheWorkedExampleCountsOneLoopAndSamplesAt70) {
  auto model = loaded(with_target(set("walk", position_keys({{0, 0.0f}, {1000, 1000.0f}}) +
                                                  identity_rotation_keys({0, 1000}))));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->animation_length(0), 1000.0f);
  start(*model, 0, 3, 950.0f);
  model->advance(0.025f);
  EXPECT_EQ(model->animation_state().loops_left, 2);
  EXPECT_EQ(model->animation_state().index, 0);
  EXPECT_NEAR(model->animation_state().time, 1070.0f, 1e-3f);
  EXPECT_NEAR(target_x(*model), 70.0f, 1e-2f);
  EXPECT_EQ(model->current_file()->current_time, model->animation_state().time);
}

TEST(AnimationPlayback, LastLoopStopsPlayAndKeepsThePose) {
  auto model = loaded(with_target(set("walk", position_keys({{0, 0.0f}, {1000, 1000.0f}}) +
                                                  identity_rotation_keys({0, 1000}))));
  ASSERT_NE(model, nullptr);
  start(*model, 0, 1, 900.0f);
  model->advance(0.0125f);  // 60 ticks: 960, no wrap
  EXPECT_NEAR(target_x(*model), 960.0f, 1e-2f);
  model->advance(0.025f);  // 1080: wraps
  // With one loop left the wrap ends play and sets index to -1. The pose is not resampled, so x
  // keeps the 960 of the last sample instead of 80.
  EXPECT_EQ(model->animation_state().index, -1);
  EXPECT_EQ(model->animation_state().loops_left, 0);
  EXPECT_NEAR(target_x(*model), 960.0f, 1e-2f);
  model->advance(1.0f);  // nothing plays any more
  EXPECT_NEAR(target_x(*model), 960.0f, 1e-2f);
}

// A label, the start time handed to play, and the x expected from the keys.
struct SampleCase {
  const char* what;
  float time;
  float expected_x;
};

TEST(AnimationSampling, KeySearchAtTheEdges) {
  // Keys at 100 and 200 in a set of length 1000 (a rotation key at 1000).
  auto model = loaded(with_target(set("s", position_keys({{100, 10.0f}, {200, 20.0f}}) + identity_rotation_keys({0, 1000}))));
  ASSERT_NE(model, nullptr);
  const SampleCase cases[] = {
      {"before the first key: the first key exactly", 50.0f, 10.0f},
      {"on the first key", 100.0f, 10.0f},
      {"between", 150.0f, 15.0f},
      {"after the last key: the last key", 500.0f, 20.0f},
      {"wrapped into the keys", 1150.0f, 15.0f},
  };
  for (const SampleCase& c : cases) {
    // Each case restarts with 100 loops, so the wrap at 1150 cannot end play. advance(0) samples
    // at the start time itself.
    start(*model, 0, 100, c.time);
    model->advance(0.0f);
    EXPECT_NEAR(target_x(*model), c.expected_x, 1e-4f) << c.what;
  }
}

// Matrix keys are not interpolated: the key at 0 holds up to the halfway point and the key at 100
// takes over just past it, hence the exact comparison.
TEST(AnimationSampling, MatrixKeysSwitchOnlyPastTheMiddle) {
  auto model = loaded(with_target(set("m", matrix_keys(0, 1.0f, 100, 2.0f))));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->animation_length(0), 100.0f);
  const SampleCase cases[] = {{"fraction 0.5 shows key 1", 50.0f, 1.0f}, {"fraction 0.51 shows key 2", 51.0f, 2.0f}};
  for (const SampleCase& c : cases) {
    AnimationState s;
    s.index = 0;
    s.time = c.time;
    s.length = 1000.0f;  // no wrap within the keys
    model->play(s);
    model->advance(0.0f);
    EXPECT_EQ(target_x(*model), c.expected_x) << c.what;
  }
}

TEST(AnimationSampling, RotationOnlyKeepsTheInitialTranslationAndLosesTheScale) {
  // A quarter turn about z, stored as w, x, y, z of the conjugate.
  auto model = loaded(with_target(set("r", "  AnimationKey { 0; 2; 0;4;0.707107,0.0,0.0,-0.707107;;, 100;4;0.707107,0.0,0.0,-0.707107;;; }\n")));
  ASSERT_NE(model, nullptr);
  start(*model, 0, 100, 10.0f);
  model->advance(0.0f);
  // The rotation replaces the frame's whole upper 3x3, so the scale of 2 is lost while the row (5,
  // 6, 7) survives, rotation first in row-vector order.
  const Matrix4 expected = matrix_rotation_z(kHalfPi) * matrix_translation(5, 6, 7);
  const Matrix4& local = model->find_frame("Target")->local;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(local.m[i], expected.m[i], 1e-5f) << i;
}

TEST(AnimationSampling, ScaleRotationAndPositionComposeInThatOrder) {
  auto model = loaded(with_target(set("all",
                                      "  AnimationKey { 1; 1; 0;3;3.0,3.0,3.0;;; }\n"
                                      "  AnimationKey { 0; 1; 0;4;0.707107,0.0,0.0,-0.707107;;; }\n"
                                      "  AnimationKey { 2; 1; 0;3;1.0,2.0,3.0;;; }\n")));
  ASSERT_NE(model, nullptr);
  start(*model, 0, 100, 0.0f);
  model->advance(0.0f);
  // The file order is scale, rotation, position, and the product is scale times rotation times
  // translation. The position key replaces (5, 6, 7).
  const Matrix4 expected = matrix_scaling(3, 3, 3) * matrix_rotation_z(kHalfPi) * matrix_translation(1, 2, 3);
  const Matrix4& local = model->find_frame("Target")->local;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(local.m[i], expected.m[i], 1e-5f) << i;
}

TEST(AnimationSets, TableOrderLengthsNamesAndTheFirstOfTwoEqualNames) {
  // Root children Target, A, B, C are ordered Target, C, B, A.
  auto model = loaded(with_target(set("walk", identity_rotation_keys({0, 300})) +
                                  set("run", position_keys({{0, 0.0f}, {5000, 1.0f}})) +
                                  set("walk", matrix_keys(0, 1.0f, 700, 2.0f))));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->animation_count(), 3);
  // The table is in reverse file order: the last walk (matrix keys to 700) is entry 0 and the
  // first walk (rotation keys to 300) is entry 2.
  EXPECT_EQ(*model->animation_name(0), "walk");
  EXPECT_EQ(*model->animation_name(1), "run");
  EXPECT_EQ(*model->animation_name(2), "walk");
  EXPECT_EQ(model->animation_name(3), nullptr);
  EXPECT_EQ(model->animation_length(0), 700.0f);  // matrix keys
  EXPECT_EQ(model->animation_length(1), 0.0f);    // position keys do not count
  EXPECT_EQ(model->animation_length(2), 300.0f);  // rotation keys
  // Lookup is by exact, case-sensitive name and returns the lowest index, here the walk loaded
  // last.
  EXPECT_EQ(model->find_animation("walk"), 0);
  EXPECT_EQ(model->find_animation("run"), 1);
  EXPECT_EQ(model->find_animation("Walk"), -1);
  EXPECT_EQ(model->animation_state().index, -1);
  EXPECT_EQ(model->animation_state().loops_left, 100000);
}

TEST(AnimationSets, PlayEnablesOnlyItsSetAndOutOfRangeIndicesAreIgnored) {
  auto model = loaded(with_target(set("a", position_keys({{0, 1.0f}})) + set("b", position_keys({{0, 2.0f}}))));
  ASSERT_NE(model, nullptr);
  // Table: b (0), a (1).
  for (int index : {0, 1}) {
    start(*model, index, 100, 0.0f);
    model->advance(0.01f);
    // Index 0 is b (x = 2) and index 1 is a (x = 1). Only the played set moves Target.
    EXPECT_EQ(target_x(*model), index == 0 ? 2.0f : 1.0f);
  }
  // Indices outside the table are ignored, so the next advance still shows set a.
  model->enable_animation(7, true);
  model->enable_animation(-1, true);
  model->advance(0.01f);
  EXPECT_EQ(target_x(*model), 1.0f);
}

TEST(AnimationPlayback, LengthZeroNeitherWrapsNorCountsLoops) {
  auto model = loaded(with_target(set("slide", position_keys({{0, 0.0f}, {4800, 100.0f}}))));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->animation_length(0), 0.0f);
  start(*model, 0, 1, 0.0f);
  // 0.5 s is 2400 ticks, half of 4800, so x = 50. With length 0 the time is never wrapped and
  // loops_left stays 1.
  model->advance(0.5f);
  EXPECT_EQ(model->animation_state().index, 0);
  EXPECT_EQ(model->animation_state().loops_left, 1);
  EXPECT_NEAR(target_x(*model), 50.0f, 1e-3f);
  // Another second reaches 7200 ticks, past the last key, so x is clamped to 100.
  model->advance(1.0f);
  EXPECT_NEAR(target_x(*model), 100.0f, 1e-3f);
}

TEST(AnimationPlayback, HugeTimesStartOverAndNoSetMeansNoChange) {
  auto model = loaded(with_target(set("walk", position_keys({{0, 0.0f}, {1000, 1000.0f}}) + identity_rotation_keys({0, 1000}))));
  ASSERT_NE(model, nullptr);
  const Matrix4 before = model->find_frame("Target")->local;
  // With index -1, advance leaves the frame matrix exactly as loaded.
  model->advance(1.0f);  // index -1
  EXPECT_EQ(model->find_frame("Target")->local, before);
  start(*model, 0, 100, 9.99e14f);
  model->advance(1e9f);  // 4.8e12 ticks more: past 1e15
  // Past 1e15 the time starts over at 0: 9.99e14 + 4.8e12 = 1.0038e15.
  EXPECT_EQ(model->animation_state().time, 0.0f);
}

struct BadAnimation {
  const char* what;
  std::string sets;
};

TEST(AnimationErrors, BadKeysAndTargetsFailTheLoad) {
  const BadAnimation cases[] = {
      {"key type 3", set("s", "  AnimationKey { 3; 1; 0;3;1.0,1.0,1.0;;; }\n")},
      {"second block of one type", set("s", position_keys({{0, 1.0f}}) + position_keys({{5, 1.0f}}))},
      {"second frame reference", "AnimationSet s { Animation { { Target } { Target } } }\n"},
      {"reference to a frame loaded later", "AnimationSet s { Animation { { Later } } }\nFrame Later { }\n"},
      {"reference to a frame by GUID only", "Frame G <11111111-2222-3333-4444-555555555555> { }\n"
                                            "AnimationSet s { Animation { { <11111111-2222-3333-4444-555555555555> } } }\n"},
      {"rotation key with three values", set("s", "  AnimationKey { 0; 1; 0;3;1.0,0.0,0.0;;; }\n")},
      {"key count beyond the data", set("s", "  AnimationKey { 2; 9; 0;3;1.0,0.0,0.0;;; }\n")},
  };
  for (const BadAnimation& c : cases) {
    // A fresh Model for each case. A rejected load returns E_INVALIDARG and keeps no file.
    Model model("bad.x");
    std::string error;
    EXPECT_EQ(testing::load_text(model, with_target(c.sets), &error), E_INVALIDARG) << c.what;
    EXPECT_EQ(model.file_count(), 0u) << c.what;
  }
}

TEST(AnimationErrors, ExtraValuesReferencesToOtherObjectsAndOptionsAreAccepted) {
  auto model = loaded(with_target(
      "Material M { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
      "AnimationSet s { Animation { { M } { Target } AnimationOptions { 1; 0; } Frame Inner { }\n"
      "  AnimationKey { 2; 1; 0;4;7.0,0.0,0.0,99.0;;; } } }\n"));
  ASSERT_NE(model, nullptr);
  // { M } names a material and does not become the target. Of the four position values only the
  // first three are used, so x = 7.
  start(*model, 0, 100, 0.0f);
  model->advance(0.0f);
  EXPECT_EQ(target_x(*model), 7.0f);
  // The embedded frame is loaded under the animation and does not become the target.
  EXPECT_NE(model->find_frame("Inner"), nullptr);
}

}  // namespace
}  // namespace mossvale
