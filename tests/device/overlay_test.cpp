// Buffer pool quads, the clock and frame-rate glyph placement, the overlay's
// states, and the texture store, on a device that draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device/texture_store.h"
#include "device/buffer_pool.h"
#include "device/null_device.h"
#include "device/overlay.h"

namespace mossvale {
namespace {

// Copies the first four vertices of a slot out through lock and unlock. If the lock fails, the
// vector stays zero-filled and the failed EXPECT reports it.
std::vector<ScreenVertex> quad_vertices(BufferPool& pool, int handle) {
  std::vector<ScreenVertex> v(4);
  std::uint8_t* p = pool.lock(handle);
  EXPECT_NE(p, nullptr);
  if (p != nullptr) std::memcpy(v.data(), p, sizeof(ScreenVertex) * 4);
  pool.unlock(handle);
  return v;
}

// Handles count from zero in creation order. write_screen_quad maps 0..1 coordinates into the
// viewport's pixels: with the viewport at (100, 50) sized 400 x 300, corner (1, 1) lands at (500,
// 350).
TEST(BufferPoolTest, HandlesCountFromZeroAndQuadsMapToViewportPixels) {
  struct Case {
    Viewport viewport;
    float corners[4][2];
  };
  const Case cases[] = {
      {{0, 0, 800, 600, 0, 1}, {{0, 600}, {0, 0}, {800, 600}, {800, 0}}},
      {{100, 50, 400, 300, 0, 1}, {{100, 350}, {100, 50}, {500, 350}, {500, 50}}},
  };
  for (const Case& c : cases) {
    NullDevice device(800, 600);
    device.set_viewport(c.viewport);
    BufferPool pool;
    pool.bind_device(&device);
    int first = -1, second = -1;
    pool.create_vertex_buffer(first, kScreenVertexFvf, 4);
    pool.create_vertex_buffer(second, kRibbonVertexFvf, 4);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // 28 bytes is the stride of a screen vertex: seven four-byte values.
    EXPECT_EQ(pool.stride(first), 28u);
    EXPECT_EQ(pool.stride(second), 36u);
    pool.write_screen_quad(first, 0, 0, 1, 1, 0xFF123456, 0, 0, 1, 1);
    const auto v = quad_vertices(pool, first);
    // The vertex order suits a triangle strip: bottom-left, top-left, bottom-right, top-right. The
    // bottom has the larger pixel y and v = 1.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(v[i].x, c.corners[i][0]);
      EXPECT_FLOAT_EQ(v[i].y, c.corners[i][1]);
      EXPECT_FLOAT_EQ(v[i].u, uv[i][0]);
      EXPECT_FLOAT_EQ(v[i].v, uv[i][1]);
      EXPECT_EQ(v[i].diffuse, 0xFF123456u);
    }
    // A slot that does not hold screen vertices is not written.
    pool.write_screen_quad(second, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1);
    std::uint8_t* p = pool.lock(second);
    ASSERT_NE(p, nullptr);
    // A new slot reads back as all zero bytes, so any stray write would show.
    for (int i = 0; i < 4 * 36; ++i) EXPECT_EQ(p[i], 0);
    pool.unlock(second);
  }
}

TEST(BufferPoolTest, UnknownHandlesAndFullPoolChangeNothing) {
  NullDevice device;
  BufferPool pool;
  pool.bind_device(&device);
  // Passing a handle that is not -1 creates nothing and leaves the handle as it was.
  int h = 5;
  pool.create_vertex_buffer(h, kScreenVertexFvf, 4);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(pool.vertex_slot_count(), 0);
  EXPECT_EQ(pool.lock(5), nullptr);
  pool.write_screen_quad(5, 0, 0, 1, 1, 0, 0, 0, 1, 1);
  // Fills all kVertexCapacity slots. One more request then gets no handle and keeps -1.
  for (int i = 0; i < BufferPool::kVertexCapacity; ++i) {
    int fresh = -1;
    pool.create_vertex_buffer(fresh, 0x102, 1);
  }
  int beyond = -1;
  pool.create_vertex_buffer(beyond, kScreenVertexFvf, 4);
  EXPECT_EQ(beyond, -1);
}

// Turns placements back into text. Each glyph's place is round((x - first_x) / step), and skipped
// places become blanks. Placements must come left to right, since text is only ever appended.
std::string reading(const std::vector<GlyphPlacement>& glyphs, float first_x, float step) {
  // One character per advance from first_x; empty places as blanks.
  std::string text;
  for (const GlyphPlacement& g : glyphs) {
    const int place = static_cast<int>(std::lround((g.x - first_x) / step));
    while (static_cast<int>(text.size()) < place) text += ' ';
    // Glyph indices 0 to 9 are digits, then 10 ':', 11 '.', 12 'A', 13 'M' and 14 'P'.
    const char* names = "0123456789:.AMP";
    text += names[g.glyph];
  }
  return text;
}

TEST(OverlayTest, ClockReadings) {
  const GlyphLayout layout;
  // One glyph advance, in viewport fractions.
  const float step = layout.glyph_width * layout.advance;
  struct Case {
    const char* time;
    bool h24;
    const char* reads;  // from the 12-hour line's start (two advances left of the clock)
  };
  // In 12-hour form a leading zero hour becomes a blank. Hour 00 reads 12 AM, 12 reads PM and 13
  // reads 1 PM. The 24-hour form starts two places to the right of the 12-hour line.
  const Case cases[] = {
      {"09:05:07", true, "  09:05:07"},
      {"09:05:07", false, " 9:05:07AM"},
      {"00:30:00", false, "12:30:00AM"},
      {"12:30:00", false, "12:30:00PM"},
      {"13:00:00", false, " 1:00:00PM"},
      {"23:59:59", false, "11:59:59PM"},
      {"10:00:00", false, "10:00:00AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const auto glyphs = clock_glyphs(c.time, c.h24, layout);
    EXPECT_EQ(reading(glyphs, layout.clock_x - 2 * step, step), c.reads);
    for (const GlyphPlacement& g : glyphs) EXPECT_FLOAT_EQ(g.y, layout.clock_y);
  }
}

// At 60 the readout is glyph 6 at (0.01, 0.01), then a 0 further right. A negative rate starts
// with a dot.
TEST(OverlayTest, FrameRateReadout) {
  const GlyphLayout layout;
  const auto glyphs = fps_glyphs(60, layout);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0], (GlyphPlacement{6, 0.01f, 0.01f}));
  EXPECT_EQ(glyphs[1].glyph, 0);
  EXPECT_FLOAT_EQ(glyphs[1].x, 0.01f + 0.047f * 0.79f);
  EXPECT_EQ(fps_glyphs(-3, layout)[0].glyph, kGlyphDot);
}

// On every shape and size the glyphs keep their 4:3 proportions (pixel width
// against pixel height), the clock its distance from the right and bottom
// edges and the readout from the left and top, in glyph sizes; below the
// least readable height the glyphs are drawn that tall; in a window too small
// for even that, nothing is drawn. A 4:3 screen keeps the layout exactly.
TEST(OverlayLayoutTest, GlyphsKeepTheirProportionsOnEveryShape) {
  // Above the least readable size, the glyph height is 0.06375 of the screen height. At 150 x 110
  // that is only about 7 pixels, and at 320 x 90 even less, so kLeastGlyphPixels is used. The last
  // three windows cannot fit even that.
  const GlyphLayout base;
  struct Case {
    float width, height;
    bool shown;
    float glyph_pixels;  // glyph height on the screen
  };
  const Case cases[] = {
      {800, 600, true, 600 * 0.06375f},   {1920, 1080, true, 1080 * 0.06375f}, {5120, 1440, true, 1440 * 0.06375f},
      {1080, 1920, true, 1920 * 0.06375f}, {150, 110, true, kLeastGlyphPixels}, {320, 90, true, kLeastGlyphPixels},
      {60, 45, false, 0},                  {200, 20, false, 0},                 {0, 100, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::optional<GlyphLayout> fitted = fit_glyph_layout(base, c.width, c.height);
    ASSERT_EQ(fitted.has_value(), c.shown);
    if (!fitted) continue;
    const GlyphLayout& f = *fitted;
    const float w = c.width, h = c.height;
    // Converts the fitted layout's fractions to pixels for this screen.
    const float glyph_w = f.glyph_width * w, glyph_h = f.glyph_height * h;
    EXPECT_NEAR(glyph_h, c.glyph_pixels, 0.01f);
    const float base_w = base.glyph_width * 800, base_h = base.glyph_height * 600;
    // The pixel aspect must match the base layout's at 800 x 600.
    EXPECT_NEAR(glyph_w / glyph_h, base_w / base_h, 1e-4f);
    // Margins in glyph sizes, as at 800 x 600.
    EXPECT_NEAR((1 - f.clock_x) * w / glyph_w, (1 - base.clock_x) / base.glyph_width, 1e-3f);
    EXPECT_NEAR((1 - f.clock_y) * h / glyph_h, (1 - base.clock_y) / base.glyph_height, 1e-3f);
    EXPECT_NEAR(f.fps_x * w / glyph_w, base.fps_x / base.glyph_width, 1e-3f);
    EXPECT_NEAR(f.fps_y * h / glyph_h, base.fps_y / base.glyph_height, 1e-3f);
    // Every glyph of the wider clock form inside the viewport.
    for (const GlyphPlacement& g : clock_glyphs("23:59:59", false, f)) {
      EXPECT_GE(g.x, 0.0f);
      EXPECT_LE(g.x + f.glyph_width, 1.0f);
      EXPECT_LE(g.y + f.glyph_height * 1.07f, 1.0001f);
    }
  }
  // 1024 x 768 is 4:3, so the layout comes back unchanged and is compared exactly.
  const std::optional<GlyphLayout> same = fit_glyph_layout(base, 1024, 768);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->glyph_width, base.glyph_width);
  EXPECT_EQ(same->clock_x, base.clock_x);
  EXPECT_EQ(same->fps_y, base.fps_y);
}

// A 1024 x 768 picture scaled to 1920 x 1080 is 1440 pixels wide, i.e. 0.75 of the width, centred
// at (1 - 0.75) / 2 = 0.125. In 1080 x 1920 its height is 810 / 1920 = 0.421875, starting at
// 0.2890625. A zero size on either side gives the whole screen.
TEST(OverlayLayoutTest, PicturesShowWholeAndUndistorted) {
  struct Case {
    float pw, ph, vw, vh;
    PictureFrame expected;
  };
  const Case cases[] = {
      {1024, 768, 800, 600, {0, 0, 1, 1}},
      {1024, 768, 1920, 1080, {0.125f, 0, 0.75f, 1}},               // bars left and right
      {1024, 768, 1080, 1920, {0, 0.2890625f, 1, 0.421875f}},        // bars above and below
      {1024, 768, 5120, 1440, {0.3125f, 0, 0.375f, 1}},
      {0, 768, 1920, 1080, {0, 0, 1, 1}},                             // unknown picture: the whole screen
      {1024, 768, 0, 0, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vw) + "x" + std::to_string(c.vh));
    const PictureFrame f = fit_picture(c.pw, c.ph, c.vw, c.vh);
    EXPECT_NEAR(f.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(f.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(f.width, c.expected.width, 1e-5f);
    EXPECT_NEAR(f.height, c.expected.height, 1e-5f);
  }
}

// In an XScreenSaver preview window the readout's glyphs are drawn at the
// least readable height, not at 7 pixels.
TEST(OverlayTest, SmallWindowDrawsReadableGlyphs) {
  // A 150 x 110 viewport would give glyphs about 7 pixels tall, below kLeastGlyphPixels.
  NullDevice device(150, 110);
  buffer_pool().reset();
  buffer_pool().bind_device(&device);
  Overlay overlay;
  int parity = 0;
  struct Quiet : LogSink {
    void line(std::string_view) override {}
  } log;
  overlay.show_loading_screen(device, log, parity);
  // The loading screen's draws are dropped, so the count below holds only the readout: two passes
  // of the single digit 7.
  device.draws.clear();
  OverlaySettings settings;
  settings.show_time = false;
  settings.show_fps = true;
  overlay.draw(device, settings, 7);
  ASSERT_EQ(device.draws.size(), 2u);
  ASSERT_FALSE(overlay.last_draws().empty());
  const ScreenVertex* v = overlay.last_draws().back().quad;  // the last glyph's colour pass
  // v[0] is bottom-left and v[1] top-left, so their y difference is the glyph's height in pixels.
  EXPECT_NEAR(v[0].y - v[1].y, kLeastGlyphPixels, 0.01f);
  EXPECT_GE(v[0].x, 0.0f);
  buffer_pool().release_buffers();
  buffer_pool().reset();
}

// With nothing to show, draw still leaves depth testing on and alpha blending off. blend starts at
// 1, so a read that sets nothing would fail.
TEST(OverlayTest, NothingShownOnlySwitchesStates) {
  NullDevice device;
  buffer_pool().reset();
  buffer_pool().bind_device(&device);
  Overlay overlay;
  overlay.clock = [] { return std::string("09:05:07"); };
  OverlaySettings settings;
  settings.show_time = false;
  settings.show_fps = false;
  overlay.draw(device, settings, 60);
  EXPECT_TRUE(device.draws.empty());
  std::uint32_t z = 0, blend = 1;
  device.get_render_state(D3DRS_ZENABLE, z);
  device.get_render_state(D3DRS_ALPHABLENDENABLE, blend);
  EXPECT_EQ(z, D3DZB_TRUE);
  EXPECT_EQ(blend, 0u);
  buffer_pool().release_buffers();
  buffer_pool().reset();
}

// Glyphs whose pictures were not loaded still draw, untextured: both passes
// of each of the two digits of "60".
TEST(OverlayTest, GlyphWithoutPictureDrawsAPlainRectangle) {
  NullDevice device(800, 600);
  buffer_pool().reset();
  buffer_pool().bind_device(&device);
  Overlay overlay;
  int parity = 0;
  struct Quiet : LogSink {
    void line(std::string_view) override {}
  } log;
  overlay.show_loading_screen(device, log, parity);
  device.draws.clear();
  // Glyph pictures were never loaded here, so glyph 6 has no texture store entry.
  ASSERT_EQ(overlay.glyph_entry(6), -1);
  OverlaySettings settings;
  settings.show_time = false;
  settings.show_fps = true;
  overlay.draw(device, settings, 60);
  // Two digits with two passes each make four strips, none of them textured.
  ASSERT_EQ(device.draws.size(), 4u);
  for (const RecordedDraw& d : device.draws) {
    EXPECT_EQ(d.texture0, nullptr);
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
  }
  buffer_pool().release_buffers();
  buffer_pool().reset();
}

TEST(OverlayTest, LoadingScreenPresentsTwiceWithTheFullScreenQuad) {
  NullDevice device(800, 600);
  buffer_pool().reset();
  buffer_pool().bind_device(&device);
  Overlay overlay;
  struct Lines : LogSink {
    std::vector<std::string> lines;
    void line(std::string_view t) override { lines.emplace_back(t); }
  } log;
  int parity = 0;
  overlay.show_loading_screen(device, log, parity);
  // The pool was reset just before, so the full-screen quad takes handle 0.
  EXPECT_EQ(overlay.quad_handle(), 0);
  EXPECT_EQ(device.presents, 2);
  // After the two presents, parity is back where it started.
  EXPECT_EQ(parity, 0);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(device.draws[0].fvf, kScreenVertexFvf);
  const auto v = quad_vertices(buffer_pool(), 0);
  EXPECT_FLOAT_EQ(v[0].z, 0.99f);
  EXPECT_FLOAT_EQ(v[0].rhw, 0.5f);
  // v[2] is the bottom-right corner, so x = 800 means the quad spans the whole 800-pixel width.
  EXPECT_FLOAT_EQ(v[2].x, 800.0f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Load Loading Texture complete.", "Draw Loading Screen complete.",
                                                 "Unload Loading Data complete.", ""}));
  buffer_pool().release_buffers();
  buffer_pool().reset();
}

// A store over a device with every DXT format, whose texture maker is scripted.
struct StoreFixture {
  NullDevice device;
  std::unique_ptr<Direct3D> d3d;
  TextureStore store;
  std::vector<std::string> warnings;
  std::vector<std::pair<Format, std::uint32_t>> attempts;  // format, width
  std::vector<Status> results;                             // per attempt; missing ones succeed
  StoreFixture() {
    DisplaySystem system;
    AdapterDescription a;
    a.display_formats = {D3DFMT_X8R8G8B8};
    a.texture_formats = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_DXT1, D3DFMT_DXT5};
    system.adapters.push_back(a);
    d3d = std::make_unique<Direct3D>(system);
    device.caps.max_texture_width = 128;
    // Warnings must come with the caption "Warning!", and their texts are kept for comparison.
    store.bind(d3d.get(), &device, D3DFMT_X8R8G8B8,
               [this](std::string_view text, std::string_view caption) {
                 EXPECT_EQ(caption, "Warning!");
                 warnings.emplace_back(text);
               },
               nullptr);
    store.set_texture_maker([this](Device& d, const std::uint8_t*, std::size_t, std::uint32_t w, std::uint32_t,
                                   Format f, TexturePtr& out) {
      attempts.emplace_back(f, w);
      const Status s = attempts.size() <= results.size() ? results[attempts.size() - 1] : S_OK;
      if (succeeded(s)) d.create_texture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, out);
      return s;
    });
  }
  // The maker ignores the bytes, so any four will do. The folder defaults to "Digits\\".
  int load(const char* name, const char* folder = "Digits\\") {
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    return store.load_from_memory(bytes, sizeof bytes, name, folder);
  }
};

// With both DXT1 and DXT5 offered, DXT5 is chosen. The fallback is A1R5G5B5, and the largest width
// comes from the device caps.
TEST(TextureStoreTest, FormatsChosenAtBinding) {
  StoreFixture f;
  EXPECT_TRUE(f.store.compression_available());
  EXPECT_EQ(f.store.compressed_format(), D3DFMT_DXT5);
  EXPECT_EQ(f.store.fallback_format(), D3DFMT_A1R5G5B5);
  EXPECT_EQ(f.store.largest_texture_width(), 128);
}

// Entries are keyed by name and folder. A repeat returns the same index without a new attempt,
// while another folder gets its own entry.
TEST(TextureStoreTest, EachNameAndFolderLoadsOnce) {
  StoreFixture f;
  const int a = f.load("digit_0.JPG");
  EXPECT_EQ(f.load("digit_0.JPG"), a);
  EXPECT_EQ(f.attempts.size(), 1u);
  const int b = f.load("digit_0.JPG", "Other\\");
  EXPECT_NE(a, b);
  EXPECT_EQ(f.store.entry_count(), 2);
  EXPECT_TRUE(f.store.entry(a).loaded);
}

TEST(TextureStoreTest, NamesEndingInAOrSKeepTheirOwnFormat) {
  struct Case {
    const char* name;
    Format first;
  };
  // Names whose last letter is a or s, in either case, are tried first with D3DFMT_UNKNOWN. Others
  // use the compressed format.
  const Case cases[] = {{"digit_0.JPG", D3DFMT_DXT5}, {"leaves.dds", D3DFMT_UNKNOWN}, {"bark.DDS", D3DFMT_UNKNOWN},
                        {"alpha_A", D3DFMT_UNKNOWN}, {"alpha_a", D3DFMT_UNKNOWN}};
  for (const Case& c : cases) {
    StoreFixture f;
    f.load(c.name);
    ASSERT_EQ(f.attempts.size(), 1u);
    EXPECT_EQ(f.attempts[0].first, c.first) << c.name;
  }
}

// After a failed first attempt the retry uses the fallback format at the largest width, 128. A
// successful retry warns nothing.
TEST(TextureStoreTest, SecondAttemptIsSmallAndSixteenBit) {
  StoreFixture f;
  f.results = {D3DXERR_INVALIDDATA, S_OK};
  const int i = f.load("digit_1.JPG");
  ASSERT_EQ(f.attempts.size(), 2u);
  EXPECT_EQ(f.attempts[1], (std::pair<Format, std::uint32_t>{D3DFMT_A1R5G5B5, 128}));
  EXPECT_TRUE(f.store.entry(i).loaded);
  EXPECT_TRUE(f.warnings.empty());
}

// Each picture fails both attempts. The warning text follows the second attempt's status, and two
// failing pictures produce only one warning.
TEST(TextureStoreTest, TwoFailingPicturesWarnOnce) {
  struct Case {
    Status second_failure;
    std::string_view text;
  };
  const Case cases[] = {{D3DXERR_INVALIDDATA, TextureStore::kNotLoadedText},
                        {D3DERR_OUTOFVIDEOMEMORY, TextureStore::kOutOfVideoMemoryText}};
  for (const Case& c : cases) {
    StoreFixture f;
    f.results = {E_FAIL, c.second_failure, E_FAIL, c.second_failure};
    const int a = f.load("digit_2.JPG");
    const int b = f.load("digit_3.JPG");
    EXPECT_FALSE(f.store.entry(a).loaded);
    EXPECT_FALSE(f.store.entry(b).loaded);
    EXPECT_EQ(f.store.entry(b).texture, nullptr);
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_EQ(f.warnings[0], c.text);
  }
}

TEST(TextureStoreTest, SetTextureIgnoresBadStagesAndIndices) {
  StoreFixture f;
  const int a = f.load("digit_4.JPG");
  TexturePtr t;
  f.store.set_texture(0, a);
  f.device.get_texture(0, t);
  EXPECT_EQ(t, f.store.entry(a).texture);
  // An index equal to entry_count is out of range and leaves stage 0 unchanged.
  f.store.set_texture(0, f.store.entry_count());  // one past the end: nothing
  f.device.get_texture(0, t);
  EXPECT_EQ(t, f.store.entry(a).texture);
  f.store.set_texture(8, a);  // no stage 8: nothing
  // An index of -1 clears stage 0.
  f.store.set_texture(0, -1);
  f.device.get_texture(0, t);
  EXPECT_EQ(t, nullptr);
}

// release_all drops the textures but keeps the entries. Asking for a released name again returns
// its old index without reloading it. After unbind, loading returns -1 and adds no entry.
TEST(TextureStoreTest, ReleaseKeepsEntriesAndNoDeviceAddsNothing) {
  StoreFixture f;
  const int a = f.load("digit_5.JPG");
  f.store.release_all();
  EXPECT_EQ(f.store.entry(a).texture, nullptr);
  EXPECT_EQ(f.load("digit_5.JPG"), a);
  EXPECT_FALSE(f.store.entry(a).loaded);
  f.store.unbind();
  EXPECT_EQ(f.load("digit_6.JPG"), -1);
  EXPECT_EQ(f.store.entry_count(), 1);
}

}  // namespace
}  // namespace mossvale
