// The clock and the readout drawn through their two small textures look like
// the glyphs drawn one by one over the frame, on a real (software) OpenGL
// device off-screen, with the program's own glyph pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "device/buffer_pool.h"
#include "device/image_compare.h"
#include "device/offscreen.h"
#include "device/overlay.h"
#include "device/png_writer.h"
#include "device/texture_store.h"
#include "resources/resources.h"

namespace mossvale {
namespace {

struct Quiet : LogSink {
  void line(std::string_view) override {}
};

// One device for the suite: the texture store keeps its entries for the
// process, and their textures belong to the device they were loaded on.
class GlyphLayerPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ensure_resources_linked();
    target_ = OffscreenTarget::create(320, 240).release();
    if (target_ == nullptr) return;
    Device& d = target_->device();
    texture_store().bind(&target_->direct3d(), &d, target_->parameters().back_buffer_format, {}, &log_);
    buffer_pool().reset();
    buffer_pool().bind_device(&d);
    overlay_ = new Overlay;
    int parity = 0;
    overlay_->show_loading_screen(d, log_, parity);
    overlay_->load_glyphs(log_);
  }
  static void TearDownTestSuite() {
    if (overlay_ != nullptr) overlay_->release_layers();
    delete overlay_;
    overlay_ = nullptr;
    texture_store().release_all();
    texture_store().unbind();
    buffer_pool().release_buffers();
    delete target_;
    target_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(target_, nullptr);
    for (int g = 0; g < kGlyphCount; ++g) ASSERT_GE(overlay_->glyph_entry(g), 0) << g;
  }
  // The glyphs over bands of colour, so that the shadows' darkening shows.
  static Image draw(const std::string& time, bool layers, const OverlaySettings& settings, int fps) {
    Device& d = target_->device();
    overlay_->clock = [time] { return time; };
    overlay_->draw_through_layers = layers;
    d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (std::uint32_t band = 0; band < 8; ++band) {
      const ClearRect rect{0, static_cast<std::int32_t>(band * 30), 320, static_cast<std::int32_t>(band * 30 + 30)};
      d.clear(1, &rect, D3DCLEAR_TARGET, 0xFF000000u | ((0x1F3F5Fu * (band + 1)) & 0xFFFFFFu), 1.0f, 0);
    }
    d.begin_scene();
    overlay_->draw(d, settings, fps);
    d.end_scene();
    Image picture;
    d.read_back_buffer(picture, false);
    return picture;
  }

  static inline Quiet log_;
  static inline OffscreenTarget* target_ = nullptr;
  static inline Overlay* overlay_ = nullptr;
};

TEST_F(GlyphLayerPicture, LayersDrawTheGlyphsPicture) {
  struct Case {
    const char* time;
    bool clock_24h;
    bool show_fps;
    int fps;
  };
  const Case cases[] = {{"12:34:56", true, false, 0}, {"23:59:08", false, true, 58}, {"07:00:01", true, true, 143}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const OverlaySettings settings{true, c.clock_24h, c.show_fps};
    const Image one_by_one = draw(c.time, false, settings, c.fps);
    const Image layered = draw(c.time, true, settings, c.fps);
    const Image bare = draw(c.time, false, OverlaySettings{false, true, false}, 0);
    if (const char* dir = std::getenv("SCREENSHOT_DIR")) {
      write_png(std::string(dir) + "/glyphs_one_by_one.png", one_by_one);
      write_png(std::string(dir) + "/glyphs_layered.png", layered);
    }
    const PictureDifference d = picture_difference(one_by_one, layered);
    ASSERT_TRUE(d.same_size);
    // Multiplying by the shade and adding the light rounds once where the
    // glyph draws round at each step.
    EXPECT_LE(d.largest, 3);
    EXPECT_LT(d.worst_mean(), 0.02);
    // The glyphs are there at all.
    EXPECT_GT(picture_difference(bare, layered).worst_mean(), 10.0 * d.worst_mean() + 0.1);
  }
}

TEST_F(GlyphLayerPicture, AChangedTextShowsAtOnce) {
  const OverlaySettings settings{true, true, true};
  const Image first = draw("10:20:30", true, settings, 60);
  const Image again = draw("10:20:30", true, settings, 60);
  EXPECT_EQ(picture_difference(first, again).largest, 0);
  draw("10:20:31", true, settings, 60);
  const Image later = draw("10:20:31", true, settings, 61);
  const Image later_by_glyph = draw("10:20:31", false, settings, 61);
  EXPECT_LE(picture_difference(later, later_by_glyph).largest, 3);
  EXPECT_GT(picture_difference(first, later).worst_mean(), 0.0);

}

}  // namespace
}  // namespace mossvale
