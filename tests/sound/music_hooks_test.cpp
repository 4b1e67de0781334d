// The saver's music hooks: the piece plays only when "Music" is on, at the
// "MusicVolume" level, and the audio device closes at shut-down.
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "shell/forest_saver.h"
#include "tests/shell/fakes.h"
#include "tests/sound/audio_capture.h"

namespace mossvale {
namespace {

// Checks that the saver's music hooks follow its settings, using SDL's file-writing audio driver
// so any device that opens writes into a fresh temporary directory. Each test builds a ForestSaver
// on fake platform and graphics, calls start_sound and then stop_sound, and checks the device
// state and whether the capture file exists.
class MusicHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_resources_linked();
    std::string pattern = (std::filesystem::temp_directory_path() / "mossvale-music-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so afterwards pattern names the directory it created.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  testing::FakePlatform platform_;
  std::vector<std::string> events_;
  std::filesystem::path dir_;
};

TEST_F(MusicHooksTest, MusicOffOpensNoAudioDevice) {
  const std::filesystem::path file = dir_ / "off.raw";
  test::DiskAudio driver(file);
  ForestSaver app(platform_, std::make_unique<testing::FakeGraphics>(events_));
  app.settings().music = false;
  EXPECT_EQ(app.start_sound(), S_OK);
  EXPECT_FALSE(app.sound().is_open());
  EXPECT_EQ(app.stop_sound(), S_OK);
  // With music off the device never opens, so the disk driver never creates its file.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MusicHooksTest, MusicOnPlaysAtTheStoredVolumeUntilStopped) {
  const std::filesystem::path file = dir_ / "on.raw";
  test::DiskAudio driver(file);
  ForestSaver app(platform_, std::make_unique<testing::FakeGraphics>(events_));
  app.settings().music_volume = 40;
  EXPECT_EQ(app.start_sound(), S_OK);
  EXPECT_TRUE(app.sound().playing());
  EXPECT_EQ(app.sound().volume(), 40);
  EXPECT_EQ(app.stop_sound(), S_OK);
  EXPECT_FALSE(app.sound().is_open());
  // The capture file exists only because the device was opened for playback.
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(MusicHooksTest, NoAudioDeviceLeavesTheSaverSilent) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ForestSaver app(platform_, std::make_unique<testing::FakeGraphics>(events_));
  EXPECT_EQ(app.start_sound(), S_OK);
  EXPECT_FALSE(app.sound().is_open());
  EXPECT_EQ(app.stop_sound(), S_OK);
  ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace mossvale
