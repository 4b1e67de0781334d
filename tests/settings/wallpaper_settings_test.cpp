/*
 * Checks the wallpaper settings stored beside the shell's values under the saver's key. Missing
 * values keep 30 frames and no music. A stored frame rate is taken even when it is 0 and clamped
 * at the top, and music follows the 2/1 boolean encoding. A shell settings write leaves these
 * values alone.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "shell/settings.h"
#include "shell/wallpaper_settings.h"

namespace mossvale {
namespace {

using WallpaperSettingsTest = test::ConfigDirTest;

TEST_F(WallpaperSettingsTest, MissingValuesKeepThirtyFramesAndNoMusic) {
  WallpaperSettings settings;
  // The return value is not checked here: only the defaults after a read with no file matter.
  read_wallpaper_settings(settings);  // no file yet
  EXPECT_EQ(settings, WallpaperSettings{});
  EXPECT_EQ(settings.frame_rate, 30);
  EXPECT_FALSE(settings.music);
  // A file with only a shell value still reads successfully and changes nothing.
  write_saver_values("\"ShowFPS\"=dword:00000002\n");
  EXPECT_TRUE(read_wallpaper_settings(settings));
  EXPECT_EQ(settings, WallpaperSettings{});
}

TEST_F(WallpaperSettingsTest, StoredValues) {
  // 0x0f is 15 frames. 0xffffffff is held at 1000, and a stored 1 sets music false.
  const struct {
    const char* lines;
    int frame_rate;
    bool music;
  } cases[] = {
      {"\"WallpaperFrameRate\"=dword:0000000f\n\"WallpaperMusic\"=dword:00000002\n", 15, true},
      {"\"WallpaperFrameRate\"=dword:00000000\n", 0, false},             // no cap
      {"\"WallpaperFrameRate\"=dword:ffffffff\n", 1000, false},          // far too many: the top
      {"\"WallpaperMusic\"=dword:00000001\n", 30, false},
      {"\"WallpaperMusic\"=dword:00000007\n", 30, false},                // neither 1 nor 2: unchanged
      {"\"WallpaperFrameRate\"=\"fast\"\n", 30, false},                   // not a number: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    write_saver_values(c.lines);
    WallpaperSettings settings;
    ASSERT_TRUE(read_wallpaper_settings(settings));
    EXPECT_EQ(settings.frame_rate, c.frame_rate);
    EXPECT_EQ(settings.music, c.music);
  }
}

TEST_F(WallpaperSettingsTest, WritingTheOtherSettingsKeepsThem) {
  // 0x3c is 60 frames. The shell write must keep both lines, since it knows only its own values.
  write_saver_values("\"WallpaperFrameRate\"=dword:0000003c\n\"WallpaperMusic\"=dword:00000002\n");
  ASSERT_TRUE(write_settings(Settings{}));
  WallpaperSettings settings;
  ASSERT_TRUE(read_wallpaper_settings(settings));
  EXPECT_EQ(settings.frame_rate, 60);
  EXPECT_TRUE(settings.music);
}

}  // namespace
}  // namespace mossvale
