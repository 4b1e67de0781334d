// Drawing into textures, laying a kept frame back with a layer added, and the
// held-back clear of the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/device.h"
#include "tests/device/pixel_fixture.h"

namespace mossvale {
namespace {

using namespace pixel;

constexpr std::uint32_t kTargetSize = 32;

TexturePtr render_target(Device& d, std::uint32_t size = kTargetSize) {
  TexturePtr t;
  EXPECT_EQ(d.create_texture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, t), S_OK);
  return t;
}

class RenderTargetTest : public PixelTest {
 protected:
  // The texture over the whole back buffer, texel colours as they are.
  void show(const TexturePtr& t) {
    device().set_render_state(D3DRS_LIGHTING, 0);
    device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
    device().set_texture(0, t);
    screen_quad(0, 0, kSize, kSize, 0xFFFFFFFF);
    device().set_texture(0, nullptr);
  }
  void check_laying_back_with_a_layer();
};

// What is drawn at the top of a target texture is at the top of the texture
// (v = 0) as for a loaded picture, through the transforms and pre-transformed
// alike, and the cull modes still name the winding seen in the picture.
TEST_F(RenderTargetTest, DrawnIntoATextureReadsTheRightWayUp) {
  struct Case {
    const char* name;
    bool transformed;
    bool clockwise;
    std::uint32_t cull;
    bool drawn;
  };
  const Case cases[] = {
      {"pre-transformed", false, true, D3DCULL_NONE, true},
      {"pre-transformed, clockwise kept", false, true, D3DCULL_CCW, true},
      {"pre-transformed, counter-clockwise culled", false, false, D3DCULL_CCW, false},
      {"transformed", true, true, D3DCULL_NONE, true},
      {"transformed, clockwise kept", true, true, D3DCULL_CCW, true},
      {"transformed, counter-clockwise culled", true, false, D3DCULL_CCW, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const TexturePtr target = render_target(device());
    ASSERT_EQ(device().set_render_target(target), S_OK);
    Viewport v;
    device().get_viewport(v);
    EXPECT_EQ(v.width, kTargetSize);
    EXPECT_EQ(v.height, kTargetSize);
    ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
    device().set_render_state(D3DRS_LIGHTING, 0);
    device().set_render_state(D3DRS_CULLMODE, c.cull);
    ASSERT_NO_FATAL_FAILURE(
        corner_triangle(c.transformed, c.clockwise, -1.0f, 1.5f, kTargetSize, 0xFFFF0000));
    ASSERT_EQ(device().set_render_target(nullptr), S_OK);
    device().get_viewport(v);
    EXPECT_EQ(v.width, static_cast<std::uint32_t>(kSize));
    show(target);
    const Image image = picture();
    expect_colour(image, 4, 4, c.drawn ? 0xFF0000 : 0x000000);
    expect_colour(image, 4, kSize - 4, 0x000000);
    expect_colour(image, kSize - 4, 4, 0x000000);
  }
}

TEST_F(RenderTargetTest, OnlyRenderTargetTexturesOfOneLevelAreTargets) {
  TexturePtr plain, chain;
  ASSERT_EQ(device().create_texture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, plain), S_OK);
  ASSERT_EQ(device().create_texture(16, 16, 0, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, chain), S_OK);
  EXPECT_EQ(device().set_render_target(plain), D3DERR_INVALIDCALL);
  EXPECT_EQ(device().set_render_target(chain), D3DERR_INVALIDCALL);
  // Nothing changed: drawing still goes to the back buffer.
  screen_quad(0, 0, kSize, kSize, 0xFF00FF00);
  expect_colour(picture(), 8, 8, 0x00FF00);
}

GammaRamp ramp_times(int factor) {
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i)
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(std::min(65535, factor * i));
  return ramp;
}

// The kept colour plus the layer, and the kept depth, replace the whole back
// buffer, whatever was cleared or drawn there since: drawing straight into the
// window, and into a framebuffer of the device's own (which a gamma ramp needs).
TEST_F(RenderTargetTest, KeptFrameLaidBackWithALayerAddsItAndKeepsTheDepth) {
  for (const int gamma : {257, 200}) {
    SCOPED_TRACE(gamma == 257 ? "into the window" : "off-screen, through a gamma ramp");
    SetUp();
    device().set_gamma_ramp(D3DSGR_NO_CALIBRATION, ramp_times(gamma));
    check_laying_back_with_a_layer();
    device().set_gamma_ramp(D3DSGR_NO_CALIBRATION, ramp_times(257));
    if (HasFatalFailure()) return;
  }
}

// The same into a surface whose own depth buffer has 32 bits (as some X
// servers' visuals give the saver's window when it asks for 24): the kept
// copy takes the surface's depth layout, or no copy can be made at all.
class DeepDepthRenderTargetTest : public RenderTargetTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    target_ = OffscreenTarget::create(kSize, kSize, &error, 0, 32).release();
    if (target_ == nullptr) GTEST_FAIL() << error;
  }
};

TEST_F(DeepDepthRenderTargetTest, KeptFrameLaidBackWithALayerAddsItAndKeepsTheDepth) {
  check_laying_back_with_a_layer();
}

void RenderTargetTest::check_laying_back_with_a_layer() {
  device().set_render_state(D3DRS_LIGHTING, 0);
  device().set_render_state(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  screen_quad(0, 0, kSize, kSize, 0xFF402010, 0.25f);
  const KeptFramePtr kept = device().keep_frame();
  ASSERT_NE(kept, nullptr);

  const TexturePtr layer = render_target(device(), 16);
  ASSERT_EQ(device().set_render_target(layer), S_OK);
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0), S_OK);
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);

  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0), S_OK);
  ASSERT_EQ(device().lay_back_frame(*kept, layer.get()), S_OK);
  Image image = picture();
  for (int y : {0, kSize / 2, kSize - 1})
    for (int x : {0, kSize / 2, kSize - 1}) expect_colour(image, x, y, 0x606090);

  // Each pixel takes the one layer texel it falls in, unfiltered: across the
  // edge between two texels (four pixels each) the colour steps, with no
  // blend of the two on either side.
  ASSERT_EQ(device().set_render_target(layer), S_OK);
  const ClearRect right_half{8, 0, 16, 16};
  ASSERT_EQ(device().clear(1, &right_half, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);
  ASSERT_EQ(device().lay_back_frame(*kept, layer.get()), S_OK);
  image = picture();
  for (int y : {0, kSize / 2, kSize - 1}) {
    for (int x : {0, kSize / 2 - 2, kSize / 2 - 1}) expect_colour(image, x, y, 0x606090);
    for (int x : {kSize / 2, kSize / 2 + 1, kSize - 1}) expect_colour(image, x, y, 0x402010);
  }
  ASSERT_EQ(device().set_render_target(layer), S_OK);
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0), S_OK);
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);
  ASSERT_EQ(device().lay_back_frame(*kept, layer.get()), S_OK);

  // Behind the kept depth: hidden; in front of it: drawn.
  screen_quad(0, 0, kSize / 2, kSize, 0xFF00FF00, 0.5f);
  screen_quad(kSize / 2, 0, kSize, kSize, 0xFF00FF00, 0.1f);
  image = picture();
  expect_colour(image, 8, 8, 0x606090);
  expect_colour(image, kSize - 8, 8, 0x00FF00);

  // A texture that is not a render target is not added, and nothing is drawn.
  TexturePtr plain;
  ASSERT_EQ(device().create_texture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, plain), S_OK);
  EXPECT_EQ(device().lay_back_frame(*kept, plain.get()), E_FAIL);
  // Nor while drawing into a texture.
  ASSERT_EQ(device().set_render_target(layer), S_OK);
  EXPECT_EQ(device().lay_back_frame(*kept, nullptr), E_FAIL);
  EXPECT_EQ(device().keep_frame(), nullptr);
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);
}

// A screen layer joins the draws through the transforms, each pixel taking
// the layer texel it falls in, also where the depth varies across the draw
// (the layer's place is divided per pixel, not per vertex); pre-transformed
// draws, draws after the layer is taken away and draws into a texture do not
// take it.
TEST_F(RenderTargetTest, ScreenLayerIsAddedUnderDrawsThroughTheTransforms) {
  const TexturePtr layer = render_target(device(), 16);
  ASSERT_EQ(device().set_render_target(layer), S_OK);
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
  const ClearRect top_left{0, 0, 8, 8};
  ASSERT_EQ(device().clear(1, &top_left, D3DCLEAR_TARGET, 0xFF204080, 1.0f, 0), S_OK);
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);

  device().set_render_state(D3DRS_LIGHTING, 0);
  device().set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  // w = z: the left edge of the quad at depth 1, the right one at depth 3,
  // each spanning the whole picture.
  Matrix4 projection;
  projection.m[10] = 0.5f;
  projection.m[11] = 1.0f;
  projection.m[15] = 0.0f;
  device().set_transform(D3DTS_PROJECTION, projection);
  struct V {
    float x, y, z;
    std::uint32_t c;
  };
  constexpr std::uint32_t kColour = 0xFF402010;
  const V quad[4] = {{-1, -1, 1, kColour}, {-1, 1, 1, kColour}, {3, -3, 3, kColour}, {3, 3, 3, kColour}};
  auto draw_quad = [&] {
    ASSERT_EQ(device().set_vertex_shader(D3DFVF_XYZ | D3DFVF_DIFFUSE), S_OK);
    ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), S_OK);
  };
  device().set_screen_layer(layer);
  draw_quad();
  Image image = picture();
  for (int y : {0, kSize / 2 - 1})
    for (int x : {0, kSize / 2 - 2, kSize / 2 - 1}) expect_colour(image, x, y, 0x606090);
  for (int y : {0, kSize / 2 - 1, kSize / 2, kSize - 1})
    for (int x : {kSize / 2, kSize / 2 + 1, kSize - 1}) expect_colour(image, x, y, 0x402010);
  for (int x : {0, kSize / 2 - 1}) expect_colour(image, x, kSize / 2, 0x402010);

  screen_quad(0, 0, kSize, kSize, 0xFF102030);
  expect_colour(picture(), 4, 4, 0x102030);

  // Into a texture: the layer stays out (and it can be drawn into meanwhile).
  const TexturePtr other = render_target(device(), kSize);
  ASSERT_EQ(device().set_render_target(other), S_OK);
  draw_quad();
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);

  device().set_screen_layer(nullptr);
  show(other);
  expect_colour(picture(), 4, 4, 0x402010);
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), S_OK);
  device().set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  draw_quad();
  expect_colour(picture(), 4, 4, 0x402010);
  device().set_transform(D3DTS_PROJECTION, Matrix4{});
  device().set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
}

// A clear of the whole back buffer may wait, but whatever looks at the back
// buffer next sees it, also across drawing into a texture.
TEST_F(RenderTargetTest, AHeldBackClearShowsWhereNothingReplacedIt) {
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
  expect_colour(picture(), 8, 8, 0xFF0000);

  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), S_OK);
  const TexturePtr target = render_target(device());
  ASSERT_EQ(device().set_render_target(target), S_OK);
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
  ASSERT_EQ(device().set_render_target(nullptr), S_OK);
  device().set_render_state(D3DRS_LIGHTING, 0);
  screen_quad(0, 0, 16, 16, 0xFFFFFFFF);
  const Image image = picture();
  expect_colour(image, 8, 8, 0xFFFFFF);
  expect_colour(image, 40, 40, 0x0000FF);

  // A clear of part of the back buffer after a held-back one: both show.
  ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), S_OK);
  const ClearRect corner{0, 0, 16, 16};
  ASSERT_EQ(device().clear(1, &corner, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), S_OK);
  const Image both = picture();
  expect_colour(both, 8, 8, 0x00FF00);
  expect_colour(both, 40, 40, 0xFF0000);
}

}  // namespace
}  // namespace mossvale
