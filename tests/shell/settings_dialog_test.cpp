// The settings dialog's rules, run against a recording view: what it shows
// when it opens, how each control changes the settings and the other
// controls, and what reaches the settings file on OK, Cancel and "Restore
// Defaults".
#include <gtest/gtest.h>

#include <filesystem>

#include "build_config.h"
#include "resources/resources.h"
#include "shell/background_thumbnails.h"
#include "shell/forest_saver.h"
#include "tests/settings/settings_fixture.h"
#include "tests/shell/dialog_fakes.h"
#include "tests/shell/fakes.h"

namespace mossvale {
namespace {

namespace id = dialog_control;
using testing::FakeDialogToolkit;
using testing::FakeDialogView;
using testing::FakeGraphics;
using testing::FakePlatform;

// Each test gets the config directory from ConfigDirTest, a ForestSaver started under a "/c"
// command with a FakeGraphics that records into events_, and a FakeDialogView whose messages all
// go to app_->settings_dialog_message. thumbnails_ is loaded on its own, so drawn pixels can be
// compared against an independent copy of the pictures.
class SettingsDialogTest : public test::ConfigDirTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the config directory exists before the application is built
    // and started in new_app.
    ConfigDirTest::SetUp();
    ensure_resources_linked();
    platform_.command = "\"mossvale\" /c";
    new_app();
    thumbnails_.load();
  }

  // A fresh application with the settings of a new process, and its dialog.
  void new_app() {
    // The view goes before the application because the view's handler calls into app_.
    view_.reset();
    app_.reset();
    auto graphics = std::make_unique<FakeGraphics>(events_);
    // A raw pointer kept before ownership moves into ForestSaver; it stays valid only while app_
    // lives, so each new_app refreshes it.
    graphics_ = graphics.get();
    app_ = std::make_unique<ForestSaver>(platform_, std::move(graphics));
    // start_up runs before the view exists, so the application is already started when a test
    // calls open().
    app_->start_up();
    view_ = std::make_unique<FakeDialogView>(
        [this](DialogView& view, const Message& message) { return app_->settings_dialog_message(view, message); });
  }

  // The stored settings as a fresh run would read them.
  Settings stored_settings() const {
    // Reads the file into a fresh Settings rather than asking app_, so a test sees only what OK
    // (or nothing) actually wrote.
    Settings s;
    read_settings(s);
    return s;
  }
  SceneSettings stored_scene() const {
    SceneSettings s;
    read_scene_settings(s);
    return s;
  }

  // True when the button shows the picture with that resource id.
  bool shows(int button, int resource) {
    const Picture* expected = thumbnails_.picture(resource);
    // Compares pixels rather than pointers; a button that was never drawn, or a resource with no
    // picture, counts as not showing it.
    return expected != nullptr && view_->drawn.count(button) && view_->drawn[button].pixels == expected->pixels;
  }
  // Which buttons (backgrounds 1 ... 5) show their coloured picture.
  std::vector<bool> coloured() {
    std::vector<bool> result;
    for (int n = 1; n <= 5; ++n) {
      // Background n (1 ... 5) maps to index n - 1 in both the button table and the thumbnail
      // table.
      const int button = id::kBackgroundButtons[n - 1];
      const ThumbnailPair pair = kBackgroundThumbnails[static_cast<std::size_t>(n - 1)];
      // A button showing neither picture of its pair fails here and is then counted as grey.
      EXPECT_TRUE(shows(button, pair.colour) || shows(button, pair.grey)) << "button " << button;
      result.push_back(shows(button, pair.colour));
    }
    return result;
  }

  FakePlatform platform_;
  // Declared before app_, so members are destroyed in reverse order and the FakeGraphics that
  // records into events_ goes first.
  std::vector<std::string> events_;
  FakeGraphics* graphics_ = nullptr;
  std::unique_ptr<ForestSaver> app_;
  std::unique_ptr<FakeDialogView> view_;
  BackgroundThumbnails thumbnails_;
};

TEST_F(SettingsDialogTest, ThumbnailsAreTheTenPicturesOfTheirSize) {
  for (const ThumbnailPair& pair : kBackgroundThumbnails) {
    for (const int resource : {pair.colour, pair.grey}) {
      const Picture* picture = thumbnails_.picture(resource);
      ASSERT_NE(picture, nullptr) << resource;
      EXPECT_EQ(picture->width, 84);
      EXPECT_EQ(picture->height, 84);
    }
  }
  // Background numbers 0 and 6 lie outside 1 ... 5 and give resource 0.
  EXPECT_EQ(thumbnail_resource(0, 3, true), 0);
  EXPECT_EQ(thumbnail_resource(6, 3, true), 0);
}

TEST_F(SettingsDialogTest, OpeningShowsTheStoredSettings) {
  // In these values a flag stored as 2 reads as on and 1 as off: ShowFPS 2 is checked, ShowTime 1
  // is not. GmCntrl hex 96 and MusicVolume hex 28 are the 150 and 40 the sliders show below.
  write_saver_values(
      "\"ShowFPS\"=dword:00000002\n\"ShowTime\"=dword:00000001\n\"DigClock_24H\"=dword:00000001\n"
      "\"GmCntrl\"=dword:00000096\n\"Music\"=dword:00000001\n\"MusicVolume\"=dword:00000028\n"
      "\"UseDesktopSettings\"=dword:00000001\n\"SFX\"=dword:00000002\n\"Netting\"=dword:00000002\n"
      "\"Background\"=dword:00000002\n\"RondomBackground\"=dword:00000001\n\"EnableRays\"=dword:00000001\n"
      "\"RockingCamera\"=dword:00000002\n");
  view_->open();

  EXPECT_EQ(view_->title, "Mossvale 3D Screensaver Configuration");
  EXPECT_TRUE(view_->checks[id::kShowFps]);
  EXPECT_FALSE(view_->checks[id::kShowTime]);
  // ExitOnMouseMove is not in the file, so the box shows its default.
  EXPECT_TRUE(view_->checks[id::kExitOnMouseMove]);
  EXPECT_FALSE(view_->checks[id::kUseDesktopSettings]);
  // UseDesktopSettings is stored off, so the mode list is enabled.
  EXPECT_FALSE(view_->disabled[id::kVideoMode]);
  // 12-hour clock, but the style buttons are greyed while the clock is off.
  EXPECT_FALSE(view_->checks[id::kClock24h]);
  EXPECT_TRUE(view_->checks[id::kClock12h]);
  EXPECT_TRUE(view_->disabled[id::kClock24h]);
  EXPECT_TRUE(view_->disabled[id::kClock12h]);

  const testing::FakeSlider gamma = view_->sliders[id::kGamma];
  EXPECT_EQ(gamma.minimum, 10);
  EXPECT_EQ(gamma.maximum, 200);
  EXPECT_EQ(gamma.page, 1);
  // The position falls within 10 ... 200, so the stored 150 shows unchanged.
  EXPECT_EQ(gamma.position, 150);
  EXPECT_EQ(view_->texts[id::kGammaLabel], "Gamma Control: 150%");
  const testing::FakeSlider volume = view_->sliders[id::kMusicVolume];
  EXPECT_EQ(volume.minimum, 1);
  EXPECT_EQ(volume.maximum, 100);
  EXPECT_EQ(volume.page, 10);
  EXPECT_EQ(volume.position, 40);
  EXPECT_FALSE(view_->checks[id::kEnableMusic]);
  // Music is stored off, so the volume slider and its label are greyed even though the stored
  // volume is still shown.
  EXPECT_TRUE(view_->disabled[id::kMusicVolume]);
  EXPECT_TRUE(view_->disabled[id::kMasterVolumeLabel]);
  // The SFX box shows the stored value but is hidden, and the setting is off.
  EXPECT_TRUE(view_->hidden[id::kEnableSfx]);
  EXPECT_FALSE(app_->settings().sfx);

  EXPECT_TRUE(view_->checks[id::kRockingCamera]);
  EXPECT_FALSE(view_->checks[id::kEnableRays]);
  EXPECT_FALSE(view_->checks[id::kRandomBackground]);
  using Items = std::vector<std::pair<std::string, std::intptr_t>>;
  EXPECT_EQ(view_->items[id::kNetting], (Items{{"From scratch", 0}, {"1/4 into it", 1}, {"Half-finished", 2}}));
  EXPECT_EQ(view_->selected[id::kNetting], 2);
  // Background 2 with random off: only the second button is coloured.
  EXPECT_EQ(coloured(), (std::vector<bool>{false, true, false, false, false}));

  // The lists come from the adapter table, the current choice selected.
  EXPECT_EQ(view_->items[id::kVideoMode].size(), 3u);
  EXPECT_EQ(view_->selected[id::kVideoMode], 2);
  EXPECT_EQ(view_->selected[id::kAntialiasing], 1);
}

TEST_F(SettingsDialogTest, RandomBackgroundColoursAllThumbnails) {
  view_->open();  // defaults: background 3, random on
  // With random on, every button is coloured whichever background is chosen.
  EXPECT_EQ(coloured(), (std::vector<bool>(5, true)));
  view_->click(id::kRandomBackground);
  EXPECT_FALSE(app_->scene_settings().random_background);
  // Turning random off leaves just the chosen background 3 coloured, at index 2.
  EXPECT_EQ(coloured(), (std::vector<bool>{false, false, true, false, false}));
  view_->click(id::kBackgroundButtons[3]);
  // Button index 3 is background 4.
  EXPECT_EQ(app_->scene_settings().background, 4);
  EXPECT_EQ(coloured(), (std::vector<bool>{false, false, false, true, false}));
  view_->click(id::kRandomBackground);
  // Turning random back on colours all five without changing the chosen background.
  EXPECT_EQ(coloured(), (std::vector<bool>(5, true)));
}

TEST_F(SettingsDialogTest, ChoosingABackgroundRepaintsOnlyTheTwoButtonsConcerned) {
  view_->open();
  view_->click(id::kRandomBackground);
  // Cleared so that only the repaints caused by the next click are counted.
  view_->drawn.clear();
  view_->click(id::kBackgroundButtons[0]);
  // Exactly two repaints: the new choice (button 0) and the old one (button 2, background 3). The
  // numbers below are resource ids checked against the loaded thumbnails.
  EXPECT_EQ(view_->drawn.size(), 2u);
  EXPECT_TRUE(shows(id::kBackgroundButtons[0], 470));
  EXPECT_TRUE(shows(id::kBackgroundButtons[2], 477));
  view_->drawn.clear();
  view_->click(id::kBackgroundButtons[0]);  // already chosen: nothing changes
  EXPECT_TRUE(view_->drawn.empty());
}

// However a slider's thumb was moved (dragging, the page and arrow keys,
// Home, End, the end of a drag, the scroll wheel), the setting is what the
// thumb shows, the gamma label follows, and OK writes it.
TEST_F(SettingsDialogTest, SlidersStoreWhatTheThumbShowsHoweverItMoved) {
  // Every trackbar notification code, each tried on its own fresh application so no earlier move
  // carries over.
  const std::uintptr_t codes[] = {TB_LINEUP, TB_LINEDOWN, TB_PAGEUP,   TB_PAGEDOWN, TB_THUMBPOSITION,
                                  TB_THUMBTRACK, TB_TOP,  TB_BOTTOM, TB_ENDTRACK};
  for (const std::uintptr_t code : codes) {
    SCOPED_TRACE(code);
    new_app();
    view_->open();
    view_->slide(id::kGamma, 150, code);
    EXPECT_EQ(app_->settings().gamma, 150);
    EXPECT_EQ(view_->texts[id::kGammaLabel], "Gamma Control: 150%");
    view_->slide(id::kMusicVolume, 40, code);
    EXPECT_EQ(app_->settings().music_volume, 40);
  }
  // The arrow keys after a drag: the last key-set position is stored, not
  // the last dragged one.
  new_app();
  view_->open();
  // A drag to 30 followed by three line-downs ends at 33, and a drag to 70 followed by one line-up
  // ends at 69. OK must write those final positions.
  view_->slide(id::kGamma, 30, TB_THUMBTRACK);
  view_->slide(id::kGamma, 31, TB_LINEDOWN);
  view_->slide(id::kGamma, 32, TB_LINEDOWN);
  view_->slide(id::kGamma, 33, TB_LINEDOWN);
  view_->slide(id::kMusicVolume, 70, TB_THUMBTRACK);
  view_->slide(id::kMusicVolume, 69, TB_LINEUP);
  view_->click(id::kOk);
  EXPECT_EQ(stored_settings().gamma, 33);
  EXPECT_EQ(stored_settings().music_volume, 69);
}

TEST_F(SettingsDialogTest, UseDesktopSettingsGreysTheModeList) {
  view_->open();
  // The default has desktop settings on, so the mode list starts greyed.
  EXPECT_TRUE(view_->disabled[id::kVideoMode]);
  view_->click(id::kUseDesktopSettings);
  EXPECT_FALSE(app_->settings().use_desktop_settings);
  EXPECT_FALSE(view_->checks[id::kUseDesktopSettings]);
  EXPECT_FALSE(view_->disabled[id::kVideoMode]);
  view_->click(id::kUseDesktopSettings);
  EXPECT_TRUE(view_->disabled[id::kVideoMode]);
}

TEST_F(SettingsDialogTest, MusicOffGreysTheVolumeSliderAndItsLabel) {
  view_->open();
  EXPECT_FALSE(view_->disabled[id::kMusicVolume]);
  view_->click(id::kEnableMusic);
  EXPECT_FALSE(app_->settings().music);
  EXPECT_TRUE(view_->disabled[id::kMusicVolume]);
  EXPECT_TRUE(view_->disabled[id::kMasterVolumeLabel]);
  // The SFX box stays hidden whatever the music setting is.
  EXPECT_TRUE(view_->hidden[id::kEnableSfx]);
  view_->click(id::kEnableMusic);
  EXPECT_FALSE(view_->disabled[id::kMusicVolume]);
  EXPECT_FALSE(view_->disabled[id::kMasterVolumeLabel]);
}

TEST_F(SettingsDialogTest, ShowTimeEnablesTheClockStyles) {
  view_->open();
  // Show-time is on by default, so this first click turns it off and greys both clock styles.
  view_->click(id::kShowTime);
  EXPECT_TRUE(view_->disabled[id::kClock24h]);
  EXPECT_TRUE(view_->disabled[id::kClock12h]);
  view_->click(id::kShowTime);
  EXPECT_FALSE(view_->disabled[id::kClock24h]);
  // Picking 12-hour unchecks the 24-hour button, so the two behave as one choice.
  view_->click(id::kClock12h);
  EXPECT_FALSE(app_->settings().clock_24h);
  EXPECT_FALSE(view_->checks[id::kClock24h]);
  EXPECT_TRUE(view_->checks[id::kClock12h]);
}

TEST_F(SettingsDialogTest, OkWritesEverySettingWithSfxOff) {
  // SFX is stored as 2 (on), yet OK writes 1, the off value, as the check below expects.
  write_saver_values("\"SFX\"=dword:00000002\n");
  view_->open();
  view_->click(id::kOk);
  EXPECT_EQ(view_->ended, kDialogOk);
  const std::string text = read_file();
  // All 18 names are written, including those the test never touched.
  for (const char* name : {"ShowFPS", "ExitOnMouseMove", "ShowTime", "Music", "SFX", "MusicVolume", "Width",
                           "Height", "BitCount", "FSAA", "UseDesktopSettings", "DigClock_24H", "GmCntrl",
                           "Background", "RondomBackground", "RockingCamera", "EnableRays", "Netting"}) {
    EXPECT_NE(text.find(std::string("\"") + name + "\"=dword:"), std::string::npos) << name;
  }
  EXPECT_NE(text.find("\"SFX\"=dword:00000001"), std::string::npos);
}

TEST_F(SettingsDialogTest, EveryControlReachesTheFileOnOk) {
  view_->open();
  view_->click(id::kShowFps);
  view_->click(id::kExitOnMouseMove);
  view_->click(id::kUseDesktopSettings);
  // Item 1 of the fake adapter table's mode list is 800 x 600 at 32 bits, and antialiasing item 2
  // gives FSAA 4, as the expectations below show.
  view_->choose(id::kVideoMode, 1);
  view_->choose(id::kAntialiasing, 2);
  view_->click(id::kClock12h);
  view_->slide(id::kGamma, 60, TB_THUMBTRACK);
  view_->slide(id::kMusicVolume, 25, TB_PAGEDOWN);
  view_->click(id::kBackgroundButtons[4]);
  view_->click(id::kRandomBackground);
  view_->click(id::kEnableRays);
  view_->click(id::kRockingCamera);
  view_->choose(id::kNetting, 0);
  view_->click(id::kOk);

  // Starts from the default Settings and sets only what the clicks changed; sfx is false because
  // OK writes it off.
  Settings expected;
  expected.show_fps = true;
  expected.exit_on_mouse_move = false;
  expected.use_desktop_settings = false;
  expected.width = 800;
  expected.height = 600;
  expected.bit_count = 32;
  expected.fsaa = 4;
  expected.clock_24h = false;
  expected.gamma = 60;
  expected.music_volume = 25;
  expected.sfx = false;
  EXPECT_EQ(stored_settings(), expected);
  // Background 5 comes from the fifth button and netting 0 from the list; the two flag clicks and
  // the random click each toggle their default.
  EXPECT_EQ(stored_scene(), (SceneSettings{5, false, true, false, 0}));
}

TEST_F(SettingsDialogTest, ASelectionChangeWithoutItemChangesNothing) {
  view_->open();
  const Settings before = app_->settings();
  // A current selection of -1 means no item is chosen; the change notification must then leave the
  // settings alone.
  view_->selected[id::kVideoMode] = -1;
  view_->command(id::kVideoMode, CBN_SELCHANGE);
  view_->selected[id::kNetting] = -1;
  view_->command(id::kNetting, CBN_SELCHANGE);
  EXPECT_EQ(app_->settings(), before);
  // Netting keeps its default of 1.
  EXPECT_EQ(app_->scene_settings().netting, 1);
  // rfind with position 0 tests for a "select_" prefix, so no selection call may have reached the
  // graphics layer.
  for (const std::string& event : events_) EXPECT_NE(event.rfind("select_", 0), 0u) << event;
}

TEST_F(SettingsDialogTest, RestoreDefaultsThenCancelLeavesTheFileUnchanged) {
  write_saver_values("\"ShowFPS\"=dword:00000002\n\"GmCntrl\"=dword:00000050\n\"Netting\"=dword:00000000\n"
                     "\"RondomBackground\"=dword:00000001\n");
  const std::string before = read_file();
  // The modification time also catches a rewrite that produces identical text.
  const auto written = std::filesystem::last_write_time(file_);
  view_->open();
  view_->click(id::kShowTime);
  view_->click(id::kRestoreDefaults);
  // The controls show the defaults again...
  EXPECT_FALSE(view_->checks[id::kShowFps]);
  EXPECT_TRUE(view_->checks[id::kShowTime]);
  EXPECT_EQ(view_->texts[id::kGammaLabel], "Gamma Control: 100%");
  EXPECT_EQ(view_->selected[id::kNetting], 1);
  EXPECT_EQ(coloured(), (std::vector<bool>(5, true)));
  // The in-memory defaults are the default Settings with sfx off, plus the mode the fake adapter
  // table chose.
  Settings defaults;
  defaults.sfx = false;
  // (the display mode as the adapter table chose it)
  defaults.width = graphics_->choice.width;
  defaults.height = graphics_->choice.height;
  defaults.fsaa = graphics_->choice.multisample;
  EXPECT_EQ(app_->settings(), defaults);
  // ... and nothing is written until OK.
  view_->click(id::kCancel);
  EXPECT_EQ(view_->ended, kDialogCancel);
  EXPECT_EQ(read_file(), before);
  EXPECT_EQ(std::filesystem::last_write_time(file_), written);
}

TEST_F(SettingsDialogTest, CancelWithoutAFileCreatesNone) {
  view_->open();
  view_->click(id::kShowFps);
  view_->click(id::kCancel);
  EXPECT_EQ(view_->ended, kDialogCancel);
  // No file existed before the test, and Cancel must not create one.
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(SettingsDialogTest, VisitOpensTheBuildsAddressAndAboutShowsTheBox) {
  view_->open();
  view_->click(id::kVisit);
  EXPECT_EQ(view_->opened, (std::vector<std::string>{MOSSVALE_WEB_ADDRESS}));
  view_->click(id::kAbout);
  EXPECT_EQ(view_->about_boxes, 1);
  // ended is still 0 after About, so the About box does not close the settings dialog.
  EXPECT_EQ(view_->ended, 0);
  EXPECT_FALSE(std::filesystem::exists(file_));
}

// Mode Config (a /c switch, or none at all) shows the dialog; its OK is what
// writes the file.
TEST_F(SettingsDialogTest, ConfigModeShowsTheDialog) {
  // A "/c" switch, no switch at all, and "/c:1234" all start in config mode.
  for (const char* command : {"\"mossvale\" /c", "\"mossvale\"", "\"mossvale\" /c:1234"}) {
    SCOPED_TRACE(command);
    // The file is removed first, so show_fps read afterwards can only come from this run's OK.
    std::filesystem::remove(file_);
    FakePlatform platform;
    platform.command = command;
    std::vector<std::string> events;
    int dialogs = 0;
    // The toolkit's callback acts as the user: it runs while run() shows the dialog, ticks ShowFPS
    // and presses OK.
    ForestSaver app(platform, std::make_unique<FakeGraphics>(events),
                    std::make_unique<FakeDialogToolkit>([&](FakeDialogView& view) {
                      ++dialogs;
                      view.click(id::kShowFps);
                      view.click(id::kOk);
                    }));
    app.start_up();
    app.run();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(stored_settings().show_fps);
    // Config mode opens the dialog and creates no windows.
    EXPECT_TRUE(platform.created.empty());
  }
}

// Without an adapter table (no OpenGL on the display) the dialog still opens,
// with empty mode and antialiasing lists; OK keeps the stored mode as it was,
// also after "Restore Defaults", and start-up shows no error box.
TEST_F(SettingsDialogTest, WithoutAdapterTableOkKeepsTheStoredMode) {
  // The stored mode is 1024 x 768 at 16 bits with FSAA 4 (hex 400, 300 and 10), the values
  // expected back below when nothing is restored.
  write_saver_values("\"Width\"=dword:00000400\n\"Height\"=dword:00000300\n\"BitCount\"=dword:00000010\n"
                     "\"FSAA\"=dword:00000004\n\"UseDesktopSettings\"=dword:00000001\n");
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "after Restore Defaults" : "stored values");
    FakePlatform platform;
    platform.command = "\"mossvale\" /c";
    std::vector<std::string> events;
    auto graphics = std::make_unique<FakeGraphics>(events);
    // Enumeration fails, so no adapter table exists to fill the lists or choose a mode.
    graphics->enumerate_result = kErrorNoDirect3D;
    bool opened = false;
    ForestSaver app(platform, std::move(graphics), std::make_unique<FakeDialogToolkit>([&](FakeDialogView& view) {
                      opened = true;
                      EXPECT_TRUE(view.items[id::kVideoMode].empty());
                      EXPECT_TRUE(view.items[id::kAntialiasing].empty());
                      EXPECT_EQ(view.current_item(id::kVideoMode), -1);
                      // Selection changes on the empty lists must be ignored, not passed on as
                      // selections.
                      view.command(id::kVideoMode, CBN_SELCHANGE);
                      view.command(id::kAntialiasing, CBN_SELCHANGE);
                      view.click(id::kShowFps);
                      if (restore) view.click(id::kRestoreDefaults);
                      view.click(id::kOk);
                      EXPECT_EQ(view.ended, kDialogOk);
                    }));
    app.start_up();
    // Unlike the other modes, the config dialog still proceeds after the enumeration failure, and
    // no error box is shown.
    EXPECT_TRUE(app.proceed());
    EXPECT_TRUE(platform.boxes.empty());
    app.run();
    EXPECT_TRUE(opened);
    for (const std::string& event : events) {
      EXPECT_TRUE(event.rfind("select_", 0) != 0 && event != "choose_display_mode" && event != "fill_dialog_lists")
          << event;
    }
    const Settings stored = stored_settings();
    const Settings defaults;
    // Without a restore, the stored mode goes back out unchanged; after Restore Defaults, the
    // default Settings mode is written instead, since no table chose one.
    EXPECT_EQ(stored.width, restore ? defaults.width : 1024);
    EXPECT_EQ(stored.height, restore ? defaults.height : 768);
    EXPECT_EQ(stored.bit_count, restore ? defaults.bit_count : 16);
    EXPECT_EQ(stored.fsaa, restore ? defaults.fsaa : 4);
    // ShowFPS starts off (it is absent from the file) and the click turns it on; Restore Defaults
    // turns it off again.
    EXPECT_EQ(stored.show_fps, !restore);
  }
}

}  // namespace
}  // namespace mossvale
