// The adapter table, the display choice, the dialog lists, device creation
// with its fall-backs, and the gamma ramps, against described adapters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/device_creation.h"
#include "device/display_enumeration.h"
#include "device/presentation_interval.h"

namespace mossvale {
namespace {

// Keeps every line it is given, in order, so a test can compare the whole log with an expected
// list.
struct Lines : LogSink {
  std::vector<std::string> lines;
  void line(std::string_view text) override { lines.emplace_back(text); }
};

// Stands in for the dialog with two lists. Slot 0 holds the antialiasing box and slot 1 holds
// every other control, so the mode list's selection is read as selected[1] and the antialiasing
// one as selected[0].
struct ListView : DialogListView {
  std::vector<std::pair<std::string, std::intptr_t>> items[2];
  int selected[2] = {-1, -1};
  // Any control other than kAntialiasingBox shares slot 1, so the test only works with one other
  // list in use.
  static int slot(int control) { return control == kAntialiasingBox ? 0 : 1; }
  void reset_content(int control) override {
    items[slot(control)].clear();
    // Clearing a list also resets its selection to -1, so after fill_dialog_lists a test can tell
    // whether anything was selected.
    selected[slot(control)] = -1;
  }
  int add_item(int control, std::string_view text, std::intptr_t data) override {
    items[slot(control)].emplace_back(std::string(text), data);
    // Returns the new item's position counting from zero, the same index select_item later
    // receives.
    return static_cast<int>(items[slot(control)].size()) - 1;
  }
  void select_item(int control, int position) override { selected[slot(control)] = position; }
  std::vector<std::string> texts(int control) const {
    std::vector<std::string> out;
    for (const auto& item : items[slot(control)]) out.push_back(item.first);
    return out;
  }
};

// Builds an adapter from a mode list. The desktop is the last mode given, or a default mode if
// none are given. Only X8R8G8B8 and R5G6B5 are offered as display formats, so modes in any other
// format count as unusable. Depth defaults to D16 alone, and no multisample types are listed.
AdapterDescription adapter(std::vector<DisplayMode> modes, std::vector<Format> depths = {D3DFMT_D16},
                           std::vector<MultisampleType> multisample = {}) {
  AdapterDescription a;
  a.modes = std::move(modes);
  // Tests that need another desktop overwrite this field after the call.
  a.desktop = a.modes.empty() ? DisplayMode{} : a.modes.back();
  a.display_formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  a.depth_formats = std::move(depths);
  a.multisample_types = std::move(multisample);
  return a;
}

// Wraps the adapters in a DisplaySystem and returns an owned Direct3D, which enumerate takes over.
std::unique_ptr<Direct3D> direct3d(std::vector<AdapterDescription> adapters) {
  DisplaySystem system;
  system.adapters = std::move(adapters);
  return std::make_unique<Direct3D>(std::move(system));
}

TEST(DisplayEnumerationTest, ModeListKeepsDistinctUsableModesOfAtLeast640x400) {
  struct Case {
    const char* what;
    std::vector<DisplayMode> modes;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"two formats of one size", {{640, 480, 60, D3DFMT_R5G6B5}, {640, 480, 60, D3DFMT_X8R8G8B8}},
       {"640 x 480 16 bits", "640 x 480 32 bits"}},
      {"refresh rates ignored", {{800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 72, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8}},
       {"800 x 600 32 bits"}},
      {"small modes left out", {{640, 350, 60, D3DFMT_X8R8G8B8}, {320, 240, 60, D3DFMT_X8R8G8B8}, {640, 400, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}},
       {"640 x 400 32 bits", "1024 x 768 32 bits"}},
      {"sorted by width then height", {{1280, 1024, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1280, 960, 60, D3DFMT_X8R8G8B8}},
       {"800 x 600 32 bits", "1280 x 960 32 bits", "1280 x 1024 32 bits"}},
      {"unusable format left out", {{800, 600, 60, D3DFMT_R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}}, {"800 x 600 32 bits"}},
  };
  // A fresh enumeration, log and view for each case keep one case's lines and items out of the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayEnumeration e;
    Lines log;
    ASSERT_EQ(e.enumerate(direct3d({adapter(c.modes)}), log), 0);
    ListView view;
    e.fill_dialog_lists(view);
    EXPECT_EQ(view.texts(kVideoModeBox), c.listed);
    // After filling, the first listed mode is the selected one.
    EXPECT_EQ(view.selected[1], 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"\xD1reate D3D complete", "Enumerate Device List complete"}));
  }
}

TEST(DisplayEnumerationTest, StartUpFailures) {
  Lines log;
  DisplayEnumeration none;
  // A null Direct3D is refused before anything is logged.
  EXPECT_EQ(none.enumerate(nullptr, log), kEnumerationNoDirect3D);
  EXPECT_TRUE(log.lines.empty());

  DisplayEnumeration small;
  // The only mode is 320 x 240, below the 640 x 400 minimum, so there is no usable adapter.
  // Afterwards the enumeration holds no Direct3D object.
  EXPECT_EQ(small.enumerate(direct3d({adapter({{320, 240, 60, D3DFMT_X8R8G8B8}})}), log), kEnumerationNoAdapter);
  EXPECT_EQ(log.lines.back(), "Cant Enumerate Device List");
  EXPECT_EQ(small.direct3d(), nullptr);
}

TEST(DisplayEnumerationTest, DepthFormatPrefersD32ThenD24X8ThenD16) {
  struct Case {
    std::vector<Format> offered;
    Format chosen;
  };
  const Case cases[] = {{{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32},
                        {{D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32},
                        {{D3DFMT_D16, D3DFMT_D24X8}, D3DFMT_D24X8},
                        {{D3DFMT_D16}, D3DFMT_D16}};
  // The order offered does not matter: D32 wins even when it is listed last.
  for (const Case& c : cases) {
    DisplayEnumeration e;
    Lines log;
    ASSERT_EQ(e.enumerate(direct3d({adapter({{640, 480, 60, D3DFMT_X8R8G8B8}}, c.offered)}), log), 0);
    EXPECT_EQ(e.choice().depth_format, c.chosen);
  }
}

TEST(DisplayEnumerationTest, ChooseKeepsTheCurrentChoiceWhereNothingMatches) {
  DisplayEnumeration e;
  Lines log;
  // Besides none, this adapter offers only multisample type 2. It has 640 x 480 in 32 bits and 800
  // x 600 in both 16 and 32 bits.
  ASSERT_EQ(e.enumerate(direct3d({adapter({{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5},
                                           {800, 600, 60, D3DFMT_X8R8G8B8}},
                                          {D3DFMT_D16}, {2})}),
                        log),
            0);
  // Stored FSAA 4 where only none and 2 exist; 1024 x 768 x 32 does not exist.
  e.choose(1024, 768, 32, 4);
  // Neither 4 samples nor 1024 x 768 exist, so the choice stays at what enumerate picked: 640 x
  // 480 without multisampling.
  EXPECT_EQ(e.choice().multisample_type, 0u);
  EXPECT_EQ(e.choice().width, 640u);
  EXPECT_EQ(e.choice().height, 480u);
  // Asking for 16 bits picks the R5G6B5 back buffer and marks the choice changed. Asking for 32
  // bits at the same size then picks X8R8G8B8.
  e.choose(800, 600, 16, 2);
  EXPECT_EQ(e.choice().multisample_type, 2u);
  EXPECT_EQ(e.choice().back_buffer_format, D3DFMT_R5G6B5);
  EXPECT_TRUE(e.choice().changed);
  e.choose(800, 600, 32, 2);
  EXPECT_EQ(e.choice().back_buffer_format, D3DFMT_X8R8G8B8);
  // update_choice clears the changed flag.
  e.update_choice();
  EXPECT_FALSE(e.choice().changed);
}

TEST(DisplayEnumerationTest, AntialiasingListAndDialogSelections) {
  DisplayEnumeration e;
  Lines log;
  ASSERT_EQ(e.enumerate(direct3d({adapter({{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}},
                                          {D3DFMT_D16}, {2, 4})}),
                        log),
            0);
  // Four samples exist here, so that choice stands and the list selects its third entry.
  e.choose(640, 480, 32, 4);
  ListView view;
  e.fill_dialog_lists(view);
  EXPECT_EQ(view.texts(kAntialiasingBox), (std::vector<std::string>{"None", "2 samples", "4 samples"}));
  EXPECT_EQ(view.selected[0], 2);
  // The item data counts the listed entries: item 1 is two samples.
  e.select_multisample(view.items[0][1].second);
  EXPECT_EQ(e.choice().multisample_type, 2u);
  // select_mode takes a position in the sorted mode list, so 1 is 800 x 600. Positions 7 and -1
  // fall outside the two entries and leave the choice alone.
  e.select_mode(1);
  EXPECT_EQ(e.choice().width, 800u);
  e.select_mode(7);  // outside the list: ignored
  EXPECT_EQ(e.choice().width, 800u);
  e.select_mode(-1);
  EXPECT_EQ(e.choice().width, 800u);
}

// A Direct3D object whose device creation is scripted; it records every try.
class ScriptedDirect3D : public Direct3D {
 public:
  using Direct3D::Direct3D;
  std::vector<bool> results;  // one per try; missing tries fail
  std::vector<PresentParameters> tries;
  // Behaviour flags, one per try, in the same order as tries.
  std::vector<std::uint32_t> behaviours;
  // Any nonzero multisample type asked for with this back buffer format is refused. Every other
  // check goes to the base class.
  Format multisample_refused_for = D3DFMT_UNKNOWN;
  Status check_device_multisample_type(std::uint32_t a, DeviceType t, Format f, bool w, MultisampleType m) override {
    if (m != 0 && f == multisample_refused_for) return D3DERR_NOTAVAILABLE;
    return Direct3D::check_device_multisample_type(a, t, f, w, m);
  }
  // Records the parameters and behaviour of each try and never makes a device. A try succeeds only
  // if results has a true entry at its position: with {false, true} the first try fails, the
  // second succeeds and any third fails.
  Status create_device(std::uint32_t, DeviceType, SDL_Window*, std::uint32_t behaviour, PresentParameters& p,
                       std::unique_ptr<Device>& out) override {
    tries.push_back(p);
    behaviours.push_back(behaviour);
    out.reset();
    const bool ok = tries.size() <= results.size() && results[tries.size() - 1];
    return ok ? S_OK : D3DERR_NOTAVAILABLE;
  }
};

// One scripted adapter behind an enumeration. The log is cleared after enumerating, so tests see
// only the lines from device creation.
struct Creation {
  DisplayEnumeration enumeration;
  ScriptedDirect3D* d3d = nullptr;
  Lines log;
  explicit Creation(AdapterDescription a) {
    DisplaySystem system;
    system.adapters.push_back(std::move(a));
    auto owned = std::make_unique<ScriptedDirect3D>(std::move(system));
    // The raw pointer is taken before the move. It stays valid while the enumeration owns the
    // object.
    d3d = owned.get();
    enumeration.enumerate(std::move(owned), log);
    log.lines.clear();
  }
  // Fills a request with the client size (1280 x 1024 unless given) and the two flags. It then
  // creates with fresh parameters and returns create_saver_device's code.
  int run(bool use_desktop, std::uint32_t cw = 1280, std::uint32_t ch = 1024, bool present_at_once = false) {
    DeviceCreationRequest r;
    r.client_width = cw;
    r.client_height = ch;
    r.use_desktop_settings = use_desktop;
    r.present_at_once = present_at_once;
    PresentParameters p;
    std::unique_ptr<Device> device;
    return create_saver_device(enumeration, r, p, device, log);
  }
};

TEST(DeviceCreationTest, DesktopSettingsTakeTheWindowSizeAndDesktopFormat) {
  struct Case {
    Format desktop;
    Format back_buffer;
  };
  // The third desktop format, R8G8B8, is not among the adapter's display formats, so the back
  // buffer falls back to R5G6B5.
  const Case cases[] = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8}, {D3DFMT_R5G6B5, D3DFMT_R5G6B5}, {D3DFMT_R8G8B8, D3DFMT_R5G6B5}};
  for (const Case& c : cases) {
    AdapterDescription a = adapter({{640, 480, 60, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8}});
    a.desktop = {1280, 1024, 60, c.desktop};
    Creation creation(a);
    creation.d3d->results = {true};
    EXPECT_EQ(creation.run(true), kDeviceCreated);
    ASSERT_EQ(creation.d3d->tries.size(), 1u);
    const PresentParameters& p = creation.d3d->tries[0];
    // With desktop settings the back buffer takes the client size passed by run, not a listed
    // mode.
    EXPECT_EQ(p.back_buffer_width, 1280u);
    EXPECT_EQ(p.back_buffer_height, 1024u);
    EXPECT_EQ(p.back_buffer_format, c.back_buffer);
    EXPECT_FALSE(p.windowed);
    EXPECT_TRUE(p.enable_auto_depth_stencil);
    EXPECT_EQ(p.swap_effect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.back_buffer_count, 1u);
    EXPECT_EQ(creation.d3d->behaviours[0], D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  }
}

TEST(DeviceCreationTest, ChosenModeWithoutDesktopSettings) {
  AdapterDescription a = adapter({{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_R5G6B5}});
  // The desktop is unreadable, but without desktop settings it is not needed, and the chosen 800 x
  // 600 16-bit mode is used.
  a.desktop_readable = false;
  Creation creation(a);
  creation.enumeration.choose(800, 600, 16, 0);
  creation.d3d->results = {true};
  EXPECT_EQ(creation.run(false), kDeviceCreated);
  EXPECT_EQ(creation.d3d->tries[0].back_buffer_width, 800u);
  EXPECT_EQ(creation.d3d->tries[0].back_buffer_format, D3DFMT_R5G6B5);
}

TEST(DeviceCreationTest, UnreadableDesktopWithDesktopSettings) {
  AdapterDescription a = adapter({{640, 480, 60, D3DFMT_X8R8G8B8}});
  a.desktop_readable = false;
  Creation creation(a);
  // With desktop settings, an unreadable desktop stops creation before any device try and logs
  // exactly one line.
  EXPECT_EQ(creation.run(true), kDeviceNoDesktopMode);
  EXPECT_TRUE(creation.d3d->tries.empty());
  EXPECT_EQ(creation.log.lines, std::vector<std::string>{"Cant get Desktop DisplayMode!"});
}

TEST(DeviceCreationTest, RefusedMultisampleAndDepthFallBack) {
  // The desktop is R5G6B5, the only multisample type is 4, and depths D16 and D32 are offered.
  AdapterDescription a = adapter({{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}},
                                 {D3DFMT_D16, D3DFMT_D32}, {4});
  a.desktop = {640, 480, 60, D3DFMT_R5G6B5};
  Creation creation(a);
  creation.enumeration.choose(640, 480, 32, 4);
  ASSERT_EQ(creation.enumeration.choice().multisample_type, 4u);
  // Multisampling is refused for the desktop's format, so the try goes out with none. The depth is
  // still the preferred D32.
  creation.d3d->multisample_refused_for = D3DFMT_R5G6B5;
  creation.d3d->results = {true};
  EXPECT_EQ(creation.run(true), kDeviceCreated);
  EXPECT_EQ(creation.d3d->tries[0].multisample_type, 0u);
  EXPECT_EQ(creation.d3d->tries[0].auto_depth_stencil_format, D3DFMT_D32);
}

// The first try fails. The second uses safe mode whatever was chosen: 640 x 480, R5G6B5, D16 and
// no multisampling. A third try is never made.
TEST(DeviceCreationTest, SafeModeRetryAndFinalFailure) {
  struct Case {
    std::vector<bool> results;
    int expected;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{false, true}, kDeviceCreated, {"Cant create HAL D3D_Device, try use safe mode."}},
      {{false, false}, kDeviceNotCreated, {"Cant create HAL D3D_Device, try use safe mode.", "Cant create any HAL D3D_Device!"}},
  };
  for (const Case& c : cases) {
    AdapterDescription a = adapter({{1024, 768, 60, D3DFMT_X8R8G8B8}}, {D3DFMT_D24X8}, {2});
    Creation creation(a);
    creation.enumeration.choose(1024, 768, 32, 2);
    creation.d3d->results = c.results;
    EXPECT_EQ(creation.run(false), c.expected);
    EXPECT_EQ(creation.log.lines, c.log);
    // Exactly two tries in both cases; after the safe-mode failure creation gives up.
    ASSERT_EQ(creation.d3d->tries.size(), 2u);
    const PresentParameters& safe = creation.d3d->tries[1];
    EXPECT_EQ(safe.back_buffer_width, 640u);
    EXPECT_EQ(safe.back_buffer_height, 480u);
    EXPECT_EQ(safe.back_buffer_format, D3DFMT_R5G6B5);
    EXPECT_EQ(safe.auto_depth_stencil_format, D3DFMT_D16);
    EXPECT_EQ(safe.multisample_type, 0u);
    EXPECT_EQ(creation.d3d->behaviours[1], D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  }
}

// The saver's device presents at the display's refresh (the default
// interval); one asked to present at once gets IMMEDIATE, in safe mode too.
TEST(DeviceCreationTest, PresentationIntervalInBothTries) {
  for (const bool at_once : {false, true}) {
    AdapterDescription a = adapter({{1024, 768, 60, D3DFMT_X8R8G8B8}});
    a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    Creation creation(a);
    creation.d3d->results = {false, true};
    EXPECT_EQ(creation.run(true, 1024, 768, at_once), kDeviceCreated);
    ASSERT_EQ(creation.d3d->tries.size(), 2u);
    // The same interval must reach both the first try and the safe-mode retry.
    const std::uint32_t expected = at_once ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
    EXPECT_EQ(creation.d3d->tries[0].full_screen_presentation_interval, expected) << at_once;
    EXPECT_EQ(creation.d3d->tries[1].full_screen_presentation_interval, expected) << at_once;
  }
}

// Each ramp is linear in its index: entry i is first plus i times k. Up to 100, first is 0 and k
// grows (76 at 10, 156 at 50, 256 at 100). Above 100 the start rises and the last entry is 65355
// in both cases, e.g. 585 + 255 * 254 at 101.
TEST(GammaRampTest, EntriesForTheDialogRange) {
  struct Case {
    std::uint8_t g;
    std::uint16_t first, second, last;
  };
  const Case cases[] = {
      {10, 0, 76, 76 * 255},     // k = 76
      {50, 0, 156, 39780},       // k = 156
      {100, 0, 256, 65280},      // the straight ramp
      {101, 585, 585 + 254, 65355},  // k = 254
      {200, 38325, 38325 + 106, 65355},  // k = 106
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.g));
    const GammaRamp r = gamma_ramp_for(c.g);
    EXPECT_EQ(r.red[0], c.first);
    EXPECT_EQ(r.green[1], c.second);
    EXPECT_EQ(r.blue[255], c.last);
    EXPECT_EQ(r.red, r.green);
    EXPECT_EQ(r.red, r.blue);
  }
  // The straight ramp ends at 255 * 256 = 65280, the same as setting 100.
  EXPECT_EQ(straight_gamma_ramp().red[255], 65280);
}

}  // namespace
}  // namespace mossvale
