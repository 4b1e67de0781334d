/*
 * Checks that the scene settings read and write through the saver's key in a per-test registry
 * file. Reading starts from the defaults. Numbers are taken as stored when their data fits, and
 * booleans use 2 for true and 1 for false under their stored names. A scene write leaves the
 * shell's own values in place, and a path that cannot be read makes both calls fail.
 */
#include "shell/scene_settings.h"

#include "shell/settings.h"
#include "tests/settings/settings_fixture.h"

namespace mossvale {
namespace {

using SceneSettingsTest = test::ConfigDirTest;

TEST_F(SceneSettingsTest, ReadStartsFromTheDefaults) {
  SceneSettings scene;
  scene.background = 5;
  scene.rocking_camera = true;
  scene.netting = 2;
  // With no file at all the read still succeeds, and it puts back the defaults over the 5, true
  // and 2 set above.
  ASSERT_TRUE(read_scene_settings(scene));  // empty registry
  EXPECT_EQ(scene, SceneSettings{});
  EXPECT_EQ(scene.background, 3);
  EXPECT_TRUE(scene.random_background);
  EXPECT_FALSE(scene.rocking_camera);
  EXPECT_TRUE(scene.enable_rays);
  EXPECT_EQ(scene.netting, 1);
}

TEST_F(SceneSettingsTest, BackgroundAndNettingTakeAnyStoredNumber) {
  // Each case replaces the file with its lines. A value that is absent keeps its default, so the
  // first hex case keeps netting 1, and the one-byte hex:04 is read as 4.
  const struct {
    const char* lines;
    int background, netting;
  } cases[] = {
      {"\"Background\"=dword:00000000\n\"Netting\"=dword:00000000\n", 0, 0},
      {"\"Background\"=dword:00000006\n\"Netting\"=dword:00000002\n", 6, 2},
      {"\"Background\"=hex:02,00,00,00,00\n", 3, 1},  // too long: not read
      {"\"Background\"=hex:04\n", 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The whole file is rewritten on each pass, so no value from an earlier case carries into the
    // next.
    write_saver_values(c.lines);
    SceneSettings scene;
    ASSERT_TRUE(read_scene_settings(scene));
    EXPECT_EQ(scene.background, c.background);
    EXPECT_EQ(scene.netting, c.netting);
  }
}

// Stored 1 clears the default-true random background, and 2 sets the default-false rocking camera.
TEST_F(SceneSettingsTest, BooleansUseTheTwoOneEncodingUnderTheirStoredNames) {
  write_saver_values(
      "\"RondomBackground\"=dword:00000001\n"
      "\"RockingCamera\"=dword:00000002\n"
      "\"EnableRays\"=dword:00000000\n");
  SceneSettings scene;
  ASSERT_TRUE(read_scene_settings(scene));
  EXPECT_FALSE(scene.random_background);
  EXPECT_TRUE(scene.rocking_camera);
  EXPECT_TRUE(scene.enable_rays);  // 0 keeps the default
}

TEST_F(SceneSettingsTest, WriteThenReadRoundTripAndKeepsTheShellValues) {
  Settings settings;
  settings.width = 1024;
  // The shell settings are written first, so the end of the test can show that the scene write
  // left width 1024 in the same file.
  ASSERT_TRUE(write_settings(settings));
  // The fields are in the order background, random_background, rocking_camera, enable_rays,
  // netting, which is why the expected lines are 5, 1, 2, 1 and 0.
  const SceneSettings scene{5, false, true, false, 0};
  ASSERT_TRUE(write_scene_settings(scene));
  const std::string text = read_file();
  for (const char* line : {"\"RockingCamera\"=dword:00000002\n", "\"Background\"=dword:00000005\n",
                           "\"RondomBackground\"=dword:00000001\n",
                           "\"EnableRays\"=dword:00000001\n", "\"Netting\"=dword:00000000\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  SceneSettings back;
  ASSERT_TRUE(read_scene_settings(back));
  EXPECT_EQ(back, scene);
  Settings settings_back;
  ASSERT_TRUE(read_settings(settings_back));
  EXPECT_EQ(settings_back.width, 1024);
}

TEST_F(SceneSettingsTest, UnreadableFileLeavesDefaults) {
  // A directory at the file's path makes it unreadable. The read returns false but still resets
  // netting from 2 to the default, unlike the shell read, which keeps the caller's values.
  std::filesystem::create_directories(file_);
  SceneSettings scene;
  scene.netting = 2;
  EXPECT_FALSE(read_scene_settings(scene));
  EXPECT_EQ(scene, SceneSettings{});
  EXPECT_FALSE(write_scene_settings(scene));
}

}  // namespace
}  // namespace mossvale
