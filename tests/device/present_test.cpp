// Pixel tests of the way pictures reach the window: straight into its
// framebuffer when nothing stands between, otherwise through one last pass
// that scales the picture and looks it up in the gamma ramp.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "device/gl_device.h"
#include "device/presentation_interval.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_drivers.h"
#include "tests/device/pixel_fixture.h"

namespace mossvale {
namespace {

using namespace pixel;

// The window's own framebuffer at (x, y) from the top, as 0xRRGGBB.
std::uint32_t window_pixel(int x, int y, int window_height = kSize) {
  std::uint8_t px[4] = {0, 0, 0, 0};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, window_height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return std::uint32_t{px[0]} << 16 | std::uint32_t{px[1]} << 8 | px[2];
}

// The offscreen video driver's surface is single-buffered: what present()
// put there can be read afterwards.
bool presented_picture_readable() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

GammaRamp ramp_of(int k) {
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(std::min(k * i, 65535));
  }
  return ramp;
}

class PresentTest : public PixelTest {
 protected:
  void TearDown() override { device().set_gamma_ramp(D3DSGR_CALIBRATE, ramp_of(257)); }
};

// With a straight ramp the device draws into the window's framebuffer itself:
// the quad is there before present, with no copy in between.
TEST_F(PresentTest, StraightRampDrawsStraightIntoTheWindow) {
  screen_quad(8, 8, 24, 24, 0xFFFF0000);
  EXPECT_EQ(window_pixel(16, 16), 0xFF0000u);
  EXPECT_EQ(window_pixel(40, 40), 0x000000u);
  EXPECT_EQ(device().present(), S_OK);
}

// A ramp that is not straight is applied on the way to the window, on the
// GPU; the back buffer itself keeps the colours drawn. Back at a straight
// ramp the picture drawn so far stays and drawing goes to the window again.
TEST_F(PresentTest, GammaRampAppliedInTheLastPass) {
  struct Case {
    int k;
    std::uint32_t grey;
    std::uint32_t shown;
  };
  const Case cases[] = {{76, 0x808080, 0x262626}, {156, 0xC0C0C0, 0x757575}, {200, 0x404040, 0x323232}};
  for (const Case& c : cases) {
    device().set_gamma_ramp(D3DSGR_CALIBRATE, ramp_of(c.k));
    ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | c.grey, 1.0f, 0), S_OK);
    expect_colour(picture(), 5, 5, c.grey, 0);
    ASSERT_EQ(device().present(), S_OK);
    if (presented_picture_readable()) {
      const std::uint32_t shown = window_pixel(5, 5);
      EXPECT_NEAR(static_cast<int>(shown & 0xFF), static_cast<int>(c.shown & 0xFF), 1) << "k " << c.k;
    }
  }
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
  device().set_gamma_ramp(D3DSGR_CALIBRATE, ramp_of(257));
  expect_colour(picture(), 5, 5, 0x00FF00, 0);
  screen_quad(8, 8, 24, 24, 0xFF0000FF);
  EXPECT_EQ(window_pixel(16, 16), 0x0000FFu);
  EXPECT_EQ(window_pixel(40, 40), 0x00FF00u);
}

// A back buffer smaller than the window is drawn off-screen and scaled to
// the window's size when presented.
TEST_F(PresentTest, SmallerBackBufferIsScaledToTheWindow) {
  PresentParameters p = target_->parameters();
  p.back_buffer_width = kSize / 2;
  p.back_buffer_height = kSize / 2;
  ASSERT_EQ(device().reset(p), S_OK);
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), S_OK);
  screen_quad(0, 0, 16, 32, 0xFFFF0000);  // the left half
  const Image small = picture();
  EXPECT_EQ(small.width, static_cast<std::uint32_t>(kSize / 2));
  expect_colour(small, 8, 8, 0xFF0000);
  ASSERT_EQ(device().present(), S_OK);
  if (presented_picture_readable()) {
    EXPECT_EQ(window_pixel(8, 32), 0xFF0000u);
    EXPECT_EQ(window_pixel(56, 32), 0x0000FFu);
  }
  PresentParameters back = target_->parameters();
  ASSERT_EQ(device().reset(back), S_OK);
}

// How presents are paced by the presentation parameters: a full-screen
// device keeps to the display's refresh, by itself where the software OpenGL
// returns from the swap at once (the off-screen window shows on no display,
// so the rate is the default); windowed or IMMEDIATE presents at once.
TEST_F(PresentTest, FullScreenPresentsArePacedWindowedOnesAreNot) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!is_software_renderer(renderer != nullptr ? renderer : "")) GTEST_SKIP() << "the swap itself waits here";
  struct Case {
    bool windowed;
    std::uint32_t interval;
    double rate;
  } const cases[] = {
      {true, D3DPRESENT_INTERVAL_DEFAULT, 0.0},
      {false, D3DPRESENT_INTERVAL_IMMEDIATE, 0.0},
      {false, D3DPRESENT_INTERVAL_DEFAULT, kDefaultRefreshRate},
      {false, D3DPRESENT_INTERVAL_ONE, kDefaultRefreshRate},
  };
  for (const Case& c : cases) {
    PresentParameters p = target_->parameters();
    p.windowed = c.windowed;
    p.full_screen_presentation_interval = c.interval;
    ASSERT_EQ(device().reset(p), S_OK);
    EXPECT_EQ(self_paced_rate(device()), c.rate) << "windowed " << c.windowed << ", interval " << c.interval;
  }
  // Paced presents are a period apart at least (the first goes at once).
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 7; ++i) ASSERT_EQ(device().present(), S_OK);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, 6.0 / kDefaultRefreshRate - 0.001);
  PresentParameters back = target_->parameters();
  ASSERT_EQ(device().reset(back), S_OK);
  EXPECT_EQ(self_paced_rate(device()), 0.0);
}

}  // namespace
}  // namespace mossvale
