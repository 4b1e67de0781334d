// Pixel tests of the OpenGL device: each draws a few primitives offscreen
// through Mesa and reads the picture back, checking Direct3D 8's behaviour.
#include <gtest/gtest.h>

// Makes glext.h declare function prototypes such as glBindFramebuffer, which the gamma test below
// calls directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/math/matrix_builders.h"
#include "device/offscreen.h"
#include "tests/device/pixel_fixture.h"

namespace mossvale {
namespace {

using namespace pixel;

// The expected colours mark the quad's edges: pixels 10 through 29 across and 20 through 39 down
// are red, and the first pixel past each edge stays black. A half-pixel shift would lose or add a
// row or column and fail one of these six checks.
TEST_F(PixelTest, PretransformedQuadCoversExactlyItsPixels) {
  screen_quad(10, 20, 30, 40, 0xFFFF0000);
  const Image image = picture();
  expect_colour(image, 10, 20, 0xFF0000);
  expect_colour(image, 29, 39, 0xFF0000);
  expect_colour(image, 9, 20, 0x000000);
  expect_colour(image, 30, 20, 0x000000);
  expect_colour(image, 10, 19, 0x000000);
  expect_colour(image, 10, 40, 0x000000);
}

// Triangles wound clockwise or counter-clockwise as seen on the screen, both
// pre-transformed and through the transforms (identity matrices: clip space).
TEST_F(PixelTest, CullModesNameTheWindingOnTheScreen) {
  // One row per combination: the cull mode, the winding as it appears on the screen, whether the
  // vertices go through the transforms, and whether the centre pixel should be filled.
  struct Case {
    std::uint32_t cull;
    bool clockwise;
    bool transformed;
    bool drawn;
  };
  // CW removes only clockwise triangles, CCW removes only counter-clockwise ones, and NONE removes
  // neither. The same six results are expected with and without the transforms.
  const Case cases[] = {
      {D3DCULL_NONE, true, false, true},  {D3DCULL_NONE, false, false, true}, {D3DCULL_CW, true, false, false},
      {D3DCULL_CW, false, false, true},   {D3DCULL_CCW, true, false, true},   {D3DCULL_CCW, false, false, false},
      {D3DCULL_NONE, true, true, true},   {D3DCULL_NONE, false, true, true},  {D3DCULL_CW, true, true, false},
      {D3DCULL_CW, false, true, true},    {D3DCULL_CCW, true, true, true},    {D3DCULL_CCW, false, true, false},
  };
  for (const Case& c : cases) {
    // Each case begins from the fixture's starting state, so a triangle left over from an earlier
    // case cannot fill pixel (16, 16).
    SetUp();
    device().set_render_state(D3DRS_CULLMODE, c.cull);
    // With lighting off, the triangle's own green is what reaches the picture.
    device().set_render_state(D3DRS_LIGHTING, 0);
    // corner_triangle may fail an assertion inside itself; this wrapper stops the case there
    // instead of going on to read a picture it never drew.
    ASSERT_NO_FATAL_FAILURE(corner_triangle(c.transformed, c.clockwise, -0.75f, 1.5f, kSize, 0xFF00FF00));
    const Image image = picture();
    expect_colour(image, 16, 16, c.drawn ? 0x00FF00 : 0x000000);
  }
}

// Full light on a surface facing it: the normal (0, 0, -1) against a light going +z gives a
// diffuse factor of 1. The colour is therefore material diffuse times texel, and the alpha is the
// texel's 0xFF alone.
TEST_F(PixelTest, LitTexturedTriangleUsesMaterialLightAndTextureAlphaAlone) {
  // Facing the viewer; the light travels into the screen (+z), straight onto it.
  const LitVertex v[4] = {{-1, -1, 0.5f, 0, 0, -1, 0, 1}, {-1, 1, 0.5f, 0, 0, -1, 0, 0},
                          {1, -1, 0.5f, 0, 0, -1, 1, 1},  {1, 1, 0.5f, 0, 0, -1, 1, 0}};
  // A white directional light with full diffuse intensity, set on light 0 and enabled before the
  // draw.
  Light light;
  light.type = D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 0};
  light.direction = Vec3(0, 0, 1);
  ASSERT_EQ(device().set_light(0, light), S_OK);
  ASSERT_EQ(device().light_enable(0, true), S_OK);
  Material m;
  m.diffuse = {0.5f, 1.0f, 0.25f, 0.25f};
  m.ambient = {1, 1, 1, 1};  // no ambient light anywhere: must add nothing
  ASSERT_EQ(device().set_material(m), S_OK);
  // Texel alpha 0xFF, red 0x80, green 0xFF, blue 0x80. If the material's 0.25 alpha were
  // multiplied in, blending would give 0.25 * colour + 0.75 * white instead of the expected value.
  device().set_texture(0, texture(1, 1, {0xFF80FF80}));
  // Blending over white: the material's alpha of 0.25 must not make it see-through.
  device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  device().set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  device().set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device().set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  // The FVF code is passed as the vertex shader, as Direct3D 8 does for fixed-function drawing.
  device().set_vertex_shader(kLitFvf);
  // Four strip vertices make two triangles, which cover the whole clip square.
  ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), S_OK);
  // 0.5 * 0x80, 1.0 * 0xFF, 0.25 * 0x80
  expect_colour(picture(), 32, 32, 0x40FF20, 3);
}

// With COLORVERTEX off, the red vertex colour is ignored in favour of the material's blue. The
// material's alpha of 0.1 must not let the white background show through.
TEST_F(PixelTest, UntexturedAndColourVertexOffUseTheMaterialOpaquely) {
  // One triangle whose long edge passes through (1, 1), so the entire viewport lies inside it.
  const ColourVertex v[3] = {{-1, -1, 0.5f, 0, 0, -1, 0xFFFF0000}, {-1, 3, 0.5f, 0, 0, -1, 0xFFFF0000},
                             {3, -1, 0.5f, 0, 0, -1, 0xFFFF0000}};
  Light light;
  light.diffuse = {1, 1, 1, 0};
  light.direction = Vec3(0, 0, 1);
  device().set_light(0, light);
  device().light_enable(0, true);
  Material m;
  m.diffuse = {0, 0, 1, 0.1f};
  device().set_material(m);
  // With this off, the DIFFUSE colour in each vertex is not used as the lit diffuse source.
  device().set_render_state(D3DRS_COLORVERTEX, 0);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  device().set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  device().set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device().set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device().set_vertex_shader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(ColourVertex)), S_OK);
  expect_colour(picture(), 32, 32, 0x0000FF);
}

// The boundary is tested exactly. The left texel (alpha 169) fails GREATEREQUAL 170, leaving the
// black background. The right texel (alpha 170) passes and shows white.
TEST_F(PixelTest, AlphaTestAt170KeepsOnlyAlphaOf170AndAbove) {
  device().set_texture(0, texture(2, 1, {0xA9FFFFFF, 0xAAFFFFFF}));  // alpha 169, 170
  device().set_render_state(D3DRS_ALPHATESTENABLE, 1);
  device().set_render_state(D3DRS_ALPHAREF, 170);
  device().set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  screen_quad(0, 0, 64, 64, 0xFFFFFFFF);
  const Image image = picture();
  // x = 16 falls in the left texel of the 2-wide texture stretched over 64 pixels; x = 48 falls in
  // the right one.
  expect_colour(image, 16, 32, 0x000000);
  expect_colour(image, 48, 32, 0xFFFFFF);
}

// Each case draws one textured quad over a cleared background and compares the centre pixel with a
// blend computed on the CPU.
TEST_F(PixelTest, BlendModesOfTheSceneAndOverlay) {
  struct Case {
    std::uint32_t src, dst;
    std::uint32_t expected;
  };
  // Background 0x408020; source colour 0x80C0FF with texture alpha 0x40 (0.25).
  const std::uint32_t kBack = 0xFF408020, kSource = 0x4080C0FF;
  // Adds source times its factor and destination times its factor, clamped at 255 like an 8-bit
  // target. For example, SRCCOLOR/ONE in blue gives 255 * 1 + 32 = 287, which is clamped to 255.
  auto blend = [](double s, double d, double sf, double df) { return std::min(255.0, s * sf + d * df); };
  // fs and fd are factor functions of (source channel, source alpha, destination channel), each on
  // a 0 to 1 scale. The three colour channels are packed back into 0xRRGGBB, and alpha is not
  // compared.
  auto expect = [&](auto fs, auto fd) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const double s = (kSource >> shift) & 0xFF, d = (kBack >> shift) & 0xFF;
      // The alpha is taken as 0.25, while 0x40 / 255 is about 0.251. The tolerance of 3 at the
      // check absorbs this. For SRCALPHA/INVSRCALPHA in red: 128 * 0.25 + 64 * 0.75 = 80 = 0x50.
      const double v = blend(s, d, fs(s / 255.0, 0.25, d / 255.0), fd(s / 255.0, 0.25, d / 255.0));
      // Rounds to the nearest integer, so 87.75 in blue becomes 88.
      out |= static_cast<std::uint32_t>(std::lround(v)) << shift;
    }
    return out;
  };
  auto zero = [](double, double, double) { return 0.0; };
  auto one = [](double, double, double) { return 1.0; };
  auto src_colour = [](double s, double, double) { return s; };
  auto inv_src_colour = [](double s, double, double) { return 1.0 - s; };
  auto src_alpha = [](double, double a, double) { return a; };
  auto inv_src_alpha = [](double, double a, double) { return 1.0 - a; };
  auto dest_colour = [](double, double, double d) { return d; };
  const Case cases[] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, expect(src_alpha, inv_src_alpha)},  // forest model
      {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, expect(src_colour, one)},                  // light rays
      {D3DBLEND_SRCCOLOR, D3DBLEND_DESTCOLOR, expect(src_colour, dest_colour)},    // drops
      {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, expect(src_colour, inv_src_colour)},  // web
      {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, expect(zero, inv_src_colour)},          // glyph shadow
      {D3DBLEND_SRCALPHA, D3DBLEND_ONE, expect(src_alpha, one)},                    // glyph
  };
  for (const Case& c : cases) {
    SetUp();
    device().clear(0, nullptr, D3DCLEAR_TARGET, kBack, 1.0f, 0);
    // The quad's vertex colour is white, so the expected value is worked out from the texel alone.
    device().set_texture(0, texture(1, 1, {kSource}));
    device().set_render_state(D3DRS_ALPHABLENDENABLE, 1);
    device().set_render_state(D3DRS_SRCBLEND, c.src);
    device().set_render_state(D3DRS_DESTBLEND, c.dst);
    screen_quad(0, 0, 64, 64, 0xFFFFFFFF);
    // Puts the case's blend pair into any failure message from the check below.
    SCOPED_TRACE(testing::Message() << "blend " << c.src << "/" << c.dst);
    expect_colour(picture(), 32, 32, c.expected, 3);
  }
}

// The near red quad (z 0.2) is drawn first and the far green quad (z 0.8) second. The centre shows
// which one survives.
TEST_F(PixelTest, DepthTestAndDepthWrites) {
  struct Case {
    std::uint32_t z_enable, z_write;
    std::uint32_t expected;  // near red first, then far green
  };
  const Case cases[] = {
      {D3DZB_TRUE, 1, 0xFF0000},   // the far quad fails the test
      {D3DZB_FALSE, 1, 0x00FF00},  // no test: the later quad wins
      {D3DZB_TRUE, 0, 0x00FF00},   // the near quad left no depth behind
  };
  for (const Case& c : cases) {
    SetUp();
    device().set_render_state(D3DRS_ZENABLE, c.z_enable);
    device().set_render_state(D3DRS_ZWRITEENABLE, c.z_write);
    screen_quad(0, 0, 64, 64, 0xFFFF0000, 0.2f);
    screen_quad(0, 0, 64, 64, 0xFF00FF00, 0.8f);
    expect_colour(picture(), 32, 32, c.expected);
  }
}

// The texture matrix maps the camera-space normal to u = 0.5 * nx + 0.5 and v = 0.5 - 0.5 * ny.
// For n = (0.6, 0.6) that gives u 0.8 and v 0.2, the top-right texel.
TEST_F(PixelTest, SphereMapFromTheCameraSpaceNormal) {
  // 2 x 2 texture: top-left red, top-right green, bottom-left blue, bottom-right white.
  device().set_texture(0, texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
  Matrix4 sphere;
  sphere.m[0] = 0.5f;
  // Negative, so a normal pointing up (+y) reads the top row (small v).
  sphere.m[5] = -0.5f;
  sphere.m[12] = 0.5f;
  sphere.m[13] = 0.5f;
  device().set_transform(D3DTS_TEXTURE0, sphere);
  // Only two coordinates come out of the texture transform.
  device().set_texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // Texture coordinates are generated from the normal in camera space, so each vertex's own (0, 0)
  // is not used.
  device().set_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  device().set_render_state(D3DRS_LIGHTING, 0);
  device().set_render_state(D3DRS_NORMALIZENORMALS, 1);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  struct Case {
    float nx, ny;
    bool turned;  // world turned half a turn about z
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0.6f, 0.6f, false, 0x00FF00},    // u 0.8, v 0.2: top right
      {-0.6f, -0.6f, false, 0x0000FF},  // bottom left
      {-0.6f, 0.6f, false, 0xFF0000},   // top left
      {0.6f, 0.6f, true, 0x0000FF},     // turned: (-0.6, -0.6) in camera space
  };
  for (const Case& c : cases) {
    // A half turn about z turns (0.6, 0.6) into (-0.6, -0.6) in camera space. That is why the
    // fourth case reads the bottom-left texel.
    device().set_transform(D3DTS_WORLD, c.turned ? matrix_rotation_z(3.14159265f) : Matrix4{});
    // Completes a unit normal pointing toward the viewer: sqrt(1 - 0.36 - 0.36) is about 0.53,
    // negated.
    const float nz = -std::sqrt(1.0f - c.nx * c.nx - c.ny * c.ny);
    // All three vertices share one normal, so the whole triangle samples a single texel. The
    // triangle reaches past the clip square on every side.
    const LitVertex v[3] = {{-3, -3, 0.5f, c.nx, c.ny, nz, 0, 0}, {-3, 9, 0.5f, c.nx, c.ny, nz, 0, 0},
                            {9, -3, 0.5f, c.nx, c.ny, nz, 0, 0}};
    device().set_vertex_shader(kLitFvf);
    ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(LitVertex)), S_OK);
    expect_colour(picture(), 32, 32, c.expected);
  }
}

// The scene's camera: a left-handed view with a right-handed projection. The
// picture is then seen behind the eye and mirrored; a point straight ahead
// (in the view's own sense) is not drawn.
TEST_F(PixelTest, RightHandedProjectionWithLeftHandedView) {
  // An eye at the origin looking along +z with y up.
  device().set_transform(D3DTS_VIEW, matrix_look_at_lh(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)));
  // A 90 degree field of view (pi / 2), aspect 1, near 1, far 100. Clip w is -z here, which is why
  // only negative z reaches the picture.
  device().set_transform(D3DTS_PROJECTION, matrix_perspective_fov_rh(1.5707964f, 1.0f, 1.0f, 100.0f));
  device().set_render_state(D3DRS_LIGHTING, 0);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  // Each marker is a square of half-size 0.2 around the point. At w = 5 this is 0.04 in NDC, or
  // about 1.3 pixels, so the red marker spans roughly x 37 to 40 and y 27.5 to 30.
  auto marker = [&](float x, float y, float z, std::uint32_t colour) {
    struct V {
      float x, y, z;
      std::uint32_t c;
    };
    const float r = 0.2f;
    const V v[4] = {{x - r, y - r, z, colour}, {x - r, y + r, z, colour}, {x + r, y - r, z, colour}, {x + r, y + r, z, colour}};
    device().set_vertex_shader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), S_OK);
  };
  // (1, 0.5, -5): clip x = 1, y = 0.5, w = 5 -> NDC (0.2, 0.1) -> pixel (38.4, 28.8).
  marker(1.0f, 0.5f, -5.0f, 0xFFFF0000);
  // In front of the view: w < 0, clipped away.
  marker(-1.0f, -0.5f, 5.0f, 0xFF00FF00);
  const Image image = picture();
  expect_colour(image, 38, 29, 0xFF0000);
  expect_colour(image, 25, 35, 0x000000);  // where a mirrored point would land
  // Scans the green byte of every pixel, stored as RGBA with four bytes each. The red marker has
  // no green, so any nonzero value could only come from the clipped marker.
  for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
    ASSERT_EQ(image.rgba[4 * i + 1], 0) << "nothing green anywhere";
  }
}

TEST_F(PixelTest, ClearKeepsToTheViewport) {
  // The viewport starts at x 16, y 8 and is 32 by 24 pixels, so the clear must cover x 16 to 47
  // and y 8 to 31 only.
  Viewport vp{16, 8, 32, 24, 0.0f, 1.0f};
  ASSERT_EQ(device().set_viewport(vp), S_OK);
  device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  const Image image = picture();
  expect_colour(image, 15, 8, 0x000000);
  expect_colour(image, 16, 8, 0xFF0000);
  expect_colour(image, 47, 31, 0xFF0000);
  expect_colour(image, 48, 31, 0x000000);
  // y = 32 is the first row below the viewport (8 + 24).
  expect_colour(image, 16, 32, 0x000000);
}

TEST_F(PixelTest, IndexedStripFromMemoryAndBadIndices) {
  const ScreenVertex v[4] = {{0, 64, 0.5f, 1, 0xFF0000FF, 0, 0}, {0, 0, 0.5f, 1, 0xFF0000FF, 0, 0},
                             {64, 64, 0.5f, 1, 0xFF0000FF, 0, 0}, {64, 0, 0.5f, 1, 0xFF0000FF, 0, 0}};
  const std::uint16_t good[4] = {0, 1, 2, 3};
  // Index 4 is outside the four vertices named by the range 0 to 3, so the whole draw is refused
  // and nothing is drawn.
  const std::uint16_t bad[4] = {0, 1, 2, 4};
  device().set_vertex_shader(kScreenFvf);
  // The arguments are minimum index 0, vertex count 4 and primitive count 2.
  EXPECT_EQ(device().draw_indexed_primitive_up(D3DPT_TRIANGLESTRIP, 0, 4, 2, bad, D3DFMT_INDEX16, v, sizeof(ScreenVertex)),
            D3DERR_INVALIDCALL);
  expect_colour(picture(), 32, 32, 0x000000);
  EXPECT_EQ(device().draw_indexed_primitive_up(D3DPT_TRIANGLESTRIP, 0, 4, 2, good, D3DFMT_INDEX16, v, sizeof(ScreenVertex)),
            S_OK);
  expect_colour(picture(), 32, 32, 0x0000FF);
}

TEST_F(PixelTest, VertexBufferDrawAndOutOfRangeStart) {
  VertexBufferPtr vb;
  // Room for exactly four vertices, which is all a two-triangle strip starting at 0 can use.
  ASSERT_EQ(device().create_vertex_buffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY, kScreenFvf, D3DPOOL_MANAGED, vb), S_OK);
  std::uint8_t* p = nullptr;
  // Offset 0 and size 0 lock the whole buffer, as in Direct3D 8. The four vertices are then copied
  // through p before unlock.
  ASSERT_EQ(vb->lock(0, 0, &p, 0), S_OK);
  const ScreenVertex v[4] = {{0, 64, 0.5f, 1, 0xFFFFFF00, 0, 0}, {0, 0, 0.5f, 1, 0xFFFFFF00, 0, 0},
                             {64, 64, 0.5f, 1, 0xFFFFFF00, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFF00, 0, 0}};
  std::memcpy(p, v, sizeof(v));
  ASSERT_EQ(vb->unlock(), S_OK);
  device().set_vertex_shader(kScreenFvf);
  device().set_stream_source(0, vb, sizeof(ScreenVertex));
  // Starting at vertex 1, two strip triangles need vertices 1 to 4, one past the end of the
  // four-vertex buffer.
  EXPECT_EQ(device().draw_primitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device().draw_primitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
  expect_colour(picture(), 32, 32, 0xFFFF00);
}

// D3DFVF_XYZB1 gives each vertex one weight, w0, for matrix 0; matrix 1 gets 1 - w0. With w0 = 1,
// only the shift of -0.5 applies.
TEST_F(PixelTest, VertexBlendingPicksTheWorldMatricesByWeight) {
  struct V {
    float x, y, z, w0;
    std::uint32_t c;
  };
  device().set_transform(D3DTS_WORLDMATRIX(0), matrix_translation(-0.5f, 0, 0));
  device().set_transform(D3DTS_WORLDMATRIX(1), matrix_translation(0.5f, 0, 0));
  device().set_render_state(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
  device().set_render_state(D3DRS_LIGHTING, 0);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  // Weight 1 for matrix 0: the quad lands on the left half only.
  const V v[4] = {{-0.25f, -0.25f, 0.5f, 1, 0xFFFF00FF}, {-0.25f, 0.25f, 0.5f, 1, 0xFFFF00FF},
                  {0.25f, -0.25f, 0.5f, 1, 0xFFFF00FF}, {0.25f, 0.25f, 0.5f, 1, 0xFFFF00FF}};
  device().set_vertex_shader(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
  ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), S_OK);
  const Image image = picture();
  // The quad's x range of -0.25 to 0.25 moves to -0.75 to -0.25, which is pixels 8 to 24. Matrix 1
  // would instead have put it at pixels 40 to 56, around x = 48.
  expect_colour(image, 16, 32, 0xFF00FF);
  expect_colour(image, 48, 32, 0x000000);
}

// A texture made before the loss and drawn after the reset checks that managed textures survive.
// ZENABLE is changed before the loss so the reset can be seen restoring its default.
TEST_F(PixelTest, LostDeviceWaitsResetsToDefaultsAndKeepsManagedTextures) {
  TexturePtr t = texture(1, 1, {0xFF00FFFF});
  device().set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  // By the expectations below, the argument is how many cooperative-level checks report
  // DEVICELOST. After that the device reports DEVICENOTRESET until reset.
  device().simulate_device_loss(2);
  EXPECT_EQ(device().test_cooperative_level(), D3DERR_DEVICELOST);
  EXPECT_EQ(device().test_cooperative_level(), D3DERR_DEVICELOST);
  EXPECT_EQ(device().test_cooperative_level(), D3DERR_DEVICENOTRESET);
  // While not reset, present still fails as lost.
  EXPECT_EQ(device().present(), D3DERR_DEVICELOST);
  PresentParameters p = target_->parameters();
  // Resetting with the target's current parameters brings the device back to S_OK.
  ASSERT_EQ(device().reset(p), S_OK);
  EXPECT_EQ(device().test_cooperative_level(), S_OK);
  std::uint32_t z = 0;
  device().get_render_state(D3DRS_ZENABLE, z);
  EXPECT_EQ(z, D3DZB_TRUE);
  device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device().set_texture(0, t);
  screen_quad(0, 0, 64, 64, 0xFFFFFFFF);
  expect_colour(picture(), 32, 32, 0x00FFFF);
}

TEST_F(PixelTest, GammaRampAppliesToWhatTheScreenShows) {
  device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0);
  GammaRamp ramp;
  // Each 16-bit entry is 76 * i, at most 76 * 255 = 19380, so none overflows.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<std::uint16_t>(76 * i);
  device().set_gamma_ramp(D3DSGR_CALIBRATE, ramp);
  Image shown;
  // Passing true reads the picture as it will be shown. The expected 0x262626, rather than the
  // cleared 0x808080, is the ramp applied to it.
  ASSERT_EQ(device().read_back_buffer(shown, true), S_OK);
  expect_colour(shown, 5, 5, 0x262626, 1);  // 76 * 128 >> 8 = 38
  EXPECT_EQ(device().present(), S_OK);
  // The presented picture itself carries the ramp (the offscreen driver's
  // single-buffered surface can be read after present).
  const char* driver = SDL_GetCurrentVideoDriver();
  // Only the offscreen driver's single-buffered surface still holds the presented picture to read.
  if (driver != nullptr && std::strcmp(driver, "offscreen") == 0) {
    std::uint8_t px[4] = {0, 0, 0, 0};
    // Framebuffer 0 is the window's own, not the device's back buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The clear is uniform, so the middle pixel stands for the whole picture, even though GL
    // counts rows from the bottom.
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_NEAR(px[0], 38, 1);
    EXPECT_NEAR(px[2], 38, 1);
  }
}

// The 64-texel texture is drawn onto a 4 by 4 quad. With a mip filter this selects the 4 by 4
// level, which is green; without one, level 0 is red.
TEST_F(PixelTest, MipLevelsAreUsedOnlyWithAMipFilter) {
  // Level 0 red, every smaller level green; drawn at a sixteenth of its size.
  TexturePtr t;
  // Level count 0 asks for the full chain: 64, 32, 16, 8, 4, 2 and 1, which makes the 7 levels
  // checked next.
  ASSERT_EQ(device().create_texture(64, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, t), S_OK);
  ASSERT_EQ(t->level_count(), 7u);
  for (std::uint32_t level = 0; level < t->level_count(); ++level) {
    Image image(t->level_width(level), t->level_height(level));
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) image.set_argb(x, y, level == 0 ? 0xFFFF0000 : 0xFF00FF00);
    }
    ASSERT_EQ(t->set_level(level, image), S_OK);
  }
  struct Case {
    std::uint32_t mip_filter;
    std::uint32_t expected;
  };
  const Case cases[] = {{D3DTEXF_NONE, 0xFF0000}, {D3DTEXF_POINT, 0x00FF00}, {D3DTEXF_LINEAR, 0x00FF00}};
  for (const Case& c : cases) {
    // SetUp clears the texture binding along with everything else, so the texture is set again for
    // each case.
    SetUp();
    device().set_texture(0, t);
    device().set_texture_stage_state(0, D3DTSS_MIPFILTER, c.mip_filter);
    screen_quad(0, 0, 4, 4, 0xFFFFFFFF);
    expect_colour(picture(), 2, 2, c.expected);
  }
}

TEST_F(PixelTest, SpecularOnlyWhenEnabled) {
  const LitVertex v[3] = {{-1, -1, 0.5f, 0, 0, -1, 0, 0}, {-1, 3, 0.5f, 0, 0, -1, 0, 0}, {3, -1, 0.5f, 0, 0, -1, 0, 0}};
  // Moves the triangle to 5.5 units in front of the eye, inside the near 1 and far 100 planes set
  // next.
  device().set_transform(D3DTS_VIEW, matrix_translation(0, 0, 5));  // the eye 5 units in front
  device().set_transform(D3DTS_PROJECTION, matrix_perspective_fov_lh(1.5f, 1.0f, 1.0f, 100.0f));
  Light light;
  light.diffuse = {1, 1, 1, 0};
  light.specular = {1, 1, 1, 0};
  // Straight onto a surface whose normal faces back along -z. The reflection returns toward the
  // eye, which maximises the specular term with power 4.
  light.direction = Vec3(0, 0, 1);
  device().set_light(0, light);
  device().light_enable(0, true);
  Material m;
  m.specular = {1, 1, 1, 1};
  m.power = 4.0f;
  device().set_material(m);
  device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device().set_vertex_shader(kLitFvf);
  struct Case {
    std::uint32_t enabled;
    bool bright;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    // Depth is cleared with the colour, so the second draw, at the same depth as the first, starts
    // from an empty buffer.
    device().clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device().set_render_state(D3DRS_SPECULARENABLE, c.enabled);
    ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(LitVertex)), S_OK);
    // The pixel as 0xAARRGGBB; the red byte is tested when bright.
    const std::uint32_t centre = picture().argb(32, 32);
    if (c.bright) {
      EXPECT_GT((centre >> 16) & 0xFF, 200u);
    } else {
      EXPECT_EQ(centre & 0xFFFFFF, 0u);
    }
  }
}

TEST(MultisampleTest, EdgesOfAMultisampledDeviceAreBlended) {
  std::string error;
  // The last argument asks for a 4-sample target. Without samples, every pixel on the edge would
  // be 0 or 255.
  auto target = OffscreenTarget::create(kSize, kSize, &error, 4);
  ASSERT_NE(target, nullptr) << error;
  Device& d = target->device();
  d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // A steep white edge: some pixels along it are partly covered.
  const ScreenVertex v[3] = {{10, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {30, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  d.set_vertex_shader(kScreenFvf);
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(d.draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), S_OK);
  Image image;
  ASSERT_TRUE(target->read_pixels(image));
  int partial = 0;
  for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
    const int r = image.rgba[4 * i];
    // Values strictly between the fully off and fully on ranges count as blended. More than 10
    // such pixels are required.
    if (r > 20 && r < 235) ++partial;
  }
  EXPECT_GT(partial, 10);
}

}  // namespace
}  // namespace mossvale
