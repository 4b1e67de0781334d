/*
 * Checks the shell settings against a raw registry file: the factory defaults, the 2/1 boolean
 * encoding, which stored data a read accepts, and round trips. The tests also check that writing
 * keeps lines and keys it does not understand, and updates a value where it already is. A read
 * never changes the file, and an unreadable path fails both calls without replacing what is there.
 */
#include "shell/settings.h"

#include "tests/settings/settings_fixture.h"

namespace mossvale {
namespace {

using SettingsTest = test::ConfigDirTest;

TEST_F(SettingsTest, DefaultsAreTheFactoryValues) {
  Settings s;
  s.show_fps = true;
  s.gamma = 20;
  // Both fields changed above go back to their factory values.
  restore_default_settings(s);
  EXPECT_FALSE(s.show_fps);
  EXPECT_TRUE(s.exit_on_mouse_move);
  EXPECT_TRUE(s.show_time);
  EXPECT_TRUE(s.music);
  EXPECT_TRUE(s.sfx);
  EXPECT_EQ(s.music_volume, 100);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_EQ(s.bit_count, 32);
  EXPECT_EQ(s.fsaa, 0);
  EXPECT_TRUE(s.use_desktop_settings);
  EXPECT_TRUE(s.clock_24h);
  EXPECT_EQ(s.gamma, 100);
}

TEST_F(SettingsTest, EmptyRegistryKeepsDefaultsAndFirstWriteStoresEveryValue) {
  Settings s;
  EXPECT_TRUE(read_settings(s));
  EXPECT_EQ(s, Settings{});
  // Reading an empty registry does not create the file. Only a write does.
  EXPECT_FALSE(std::filesystem::exists(file_));

  ASSERT_TRUE(write_settings(s));
  const std::string text = read_file();
  // A false boolean is stored as 1 and a true one as 2. The dwords are hexadecimal: 0x64 is gamma
  // and music volume 100, 0x258 is height 600, 0x320 is width 800, and 0x20 is 32 bits.
  for (const char* line : {
           "\"ShowFPS\"=dword:00000001\n", "\"DigClock_24H\"=dword:00000002\n",
           "\"ShowTime\"=dword:00000002\n", "\"ExitOnMouseMove\"=dword:00000002\n",
           "\"SFX\"=dword:00000002\n", "\"Music\"=dword:00000002\n",
           "\"UseDesktopSettings\"=dword:00000002\n", "\"GmCntrl\"=dword:00000064\n",
           "\"Height\"=dword:00000258\n", "\"Width\"=dword:00000320\n",
           "\"BitCount\"=dword:00000020\n", "\"FSAA\"=dword:00000000\n",
           "\"MusicVolume\"=dword:00000064\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"),
            std::string::npos);
}

// Only 2 sets true and only 1 sets false; any other value, or none, keeps `before`. 0x102 is 258,
// whose low byte is 2, yet it is kept, so the whole value is compared. One-byte hex:02 is read as
// 2.
TEST_F(SettingsTest, BooleanEncoding) {
  const struct {
    const char* stored;  // the line's data, or null for no value
    bool before, after;
  } cases[] = {
      {"dword:00000002", false, true},  {"dword:00000001", true, false},
      {"dword:00000000", true, true},   {"dword:00000000", false, false},
      {"dword:00000007", true, true},   {"dword:00000007", false, false},
      {"dword:00000102", false, false},  // 258: neither 1 nor 2
      {nullptr, true, true},            {"hex:02", false, true},  // shorter data is read
      {"hex:02,00,00,00,00", false, false},                      // longer data is not
      {"\"2\"", false, false},  // a string's bytes "2\0" read as 50
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    // The null case writes the key header with no lines under it.
    write_saver_values(c.stored ? std::string("\"ShowFPS\"=") + c.stored + "\n" : "");
    Settings s;
    s.show_fps = c.before;
    ASSERT_TRUE(read_settings(s));
    EXPECT_EQ(s.show_fps, c.after);
  }
}

// A stored 0 keeps the default for the numbers, as MusicVolume shows. Width 0x400 reads as 1024,
// BitCount 0x10 as 16, and FSAA 4 as 4.
TEST_F(SettingsTest, StoredZeroKeepsNumbersAndGammaTakesTheLowByte) {
  write_saver_values(
      "\"MusicVolume\"=dword:00000000\n"
      "\"GmCntrl\"=dword:00000164\n"
      "\"Width\"=dword:00000400\n"
      "\"Height\"=hex:00,03,00,00,00\n"  // longer than 4 bytes: not read
      "\"BitCount\"=dword:00000010\n"
      "\"FSAA\"=dword:00000004\n");
  Settings s;
  ASSERT_TRUE(read_settings(s));
  EXPECT_EQ(s.music_volume, 100);
  EXPECT_EQ(s.gamma, 100);  // 0x164 -> 0x64
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 600);
  EXPECT_EQ(s.bit_count, 16);
  EXPECT_EQ(s.fsaa, 4);
}

TEST_F(SettingsTest, WriteThenReadRoundTrip) {
  Settings s;
  s.show_fps = true;
  s.exit_on_mouse_move = false;
  s.show_time = false;
  s.music = false;
  s.sfx = false;
  s.music_volume = 37;
  s.width = 1920;
  s.height = 1080;
  s.bit_count = 16;
  s.fsaa = 4;
  s.use_desktop_settings = false;
  s.clock_24h = false;
  s.gamma = 180;
  ASSERT_TRUE(write_settings(s));
  Settings back;
  ASSERT_TRUE(read_settings(back));
  EXPECT_EQ(back, s);
}

// Malformed lines are ignored by the read and kept by the write. The ShowFPS line with a 'g' is
// not read, so it keeps false, and width 0x500 reads as 1280.
TEST_F(SettingsTest, GarbageLinesAreSkippedAndKept) {
  write_file(
      "this is not a registry file\n"
      "\x7f\x45\x4c\x46 binary junk \xff\xfe\n"
      "[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"
      "\"ShowFPS\"=dword:0000000g\n"
      "=dword:00000002\n"
      "\"Width\"=dword:00000500\n"
      "\"Music\"\n"
      "[unterminated\n");
  Settings s;
  ASSERT_TRUE(read_settings(s));
  EXPECT_FALSE(s.show_fps);
  EXPECT_EQ(s.width, 1280);
  EXPECT_TRUE(s.music);

  ASSERT_TRUE(write_settings(s));
  const std::string text = read_file();
  for (const char* kept : {"this is not a registry file\n", "binary junk \xff\xfe\n",
                           "\"ShowFPS\"=dword:0000000g\n", "[unterminated\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  }
  Settings again;
  // A width that is not the default shows that the re-read really takes 1280 from the file.
  again.width = 1;
  ASSERT_TRUE(read_settings(again));
  EXPECT_EQ(again, s);
}

// A value line ending in a continuation backslash at the end of the file must not absorb the
// values the write appends after it.
TEST_F(SettingsTest, ValuesWrittenAfterACutOffLineStayReadable) {
  // The file ends inside a wrapped binary value.
  write_saver_values("\"Extra\"=hex:01,02,\\\n");
  Settings s;
  s.show_fps = true;
  s.width = 1280;
  ASSERT_TRUE(write_settings(s));
  Settings back;
  ASSERT_TRUE(read_settings(back));
  EXPECT_EQ(back, s);
  EXPECT_NE(read_file().find("\"Extra\"=hex:01,02,\\\n"), std::string::npos);
}

TEST_F(SettingsTest, ReadNeverRewritesADamagedFile) {
  using namespace std::string_literals;
  // The string literal suffix keeps the embedded NUL and the bytes after it in the string.
  const std::string damaged = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale "
                              "3D Screensaver]\n\"ShowFPS\"=dwo\0rd:2\n\x01\x02\x03"s;
  ASSERT_NE(damaged.find('\0'), std::string::npos);
  write_file(damaged);
  // Comparing the modification time as well as the bytes shows that the read did not rewrite the
  // file, even with identical contents.
  const auto before = std::filesystem::last_write_time(file_);
  Settings s;
  ASSERT_TRUE(read_settings(s));
  EXPECT_EQ(s, Settings{});
  EXPECT_EQ(read_file(), damaged);
  EXPECT_EQ(std::filesystem::last_write_time(file_), before);
}

// A directory at the file's path cannot be read. The read returns false and leaves the caller's
// width 1234, and the write fails without replacing the directory.
TEST_F(SettingsTest, UnreadableFileKeepsDefaultsAndIsNotOverwritten) {
  std::filesystem::create_directories(file_);  // not a file at all
  Settings s;
  s.width = 1234;
  EXPECT_FALSE(read_settings(s));
  EXPECT_EQ(s.width, 1234);
  EXPECT_FALSE(write_settings(Settings{}));
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// Another key's values, a string value and an unknown binary value must all survive a write to the
// saver's key.
TEST_F(SettingsTest, WritingKeepsOtherKeysAndValues) {
  write_file(
      "REGEDIT4\n\n"
      "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
      "\"ScreenSaveUsePassword\"=dword:00000001\n"
      "\"Wallpaper\"=\"C:\\\\forest.bmp\"\n\n"
      "[HKEY_CURRENT_USER\\Software\\QUILLFEN Studio\\Mossvale 3D Screensaver]\n"
      "\"ShowFPS\"=dword:00000002\n"
      "\"Extra\"=hex:01,02,03,04,05,06\n");
  Settings s;
  ASSERT_TRUE(read_settings(s));
  EXPECT_TRUE(s.show_fps);
  s.show_fps = false;
  ASSERT_TRUE(write_settings(s));

  // The registry store reads the same file, so it can check values in both keys.
  const RegistryStore store = RegistryStore::user();
  EXPECT_EQ(store.read_dword("Control Panel\\Desktop", "ScreenSaveUsePassword"), 1u);
  EXPECT_EQ(store.read_dword(kSettingsKey, "ShowFPS"), 1u);
  const std::string text = read_file();
  EXPECT_NE(text.find("\"Wallpaper\"=\"C:\\\\forest.bmp\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"Extra\"=hex:01,02,03,04,05,06\n"), std::string::npos);
  // The value is updated in its place, not duplicated.
  EXPECT_EQ(text.find("\"ShowFPS\""), text.rfind("\"ShowFPS\""));
}

}  // namespace
}  // namespace mossvale
