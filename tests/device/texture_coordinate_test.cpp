// Pixel tests of texture coordinates and points: the texture transform on two
// coordinates, generated coordinates, normalised normals without lighting,
// points from pre-transformed vertices and 16-bit R5G6B5 textures.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>

#include "tests/device/pixel_fixture.h"

namespace mossvale {
namespace {

using namespace pixel;

class TextureCoordinateTest : public PixelTest {
 protected:
  // Left texel red, right texel green, point sampled: u below 0.5 reads red.
  TexturePtr red_green() { return texture(2, 1, {0xFFFF0000, 0xFF00FF00}); }

  // A triangle over the whole viewport in clip space (identity transforms),
  // unlit, every vertex with the same normal and texture coordinates.
  void draw_covering(float nx, float ny, float nz, float u, float v) {
    const LitVertex tri[3] = {{-3, -3, 0.5f, nx, ny, nz, u, v}, {-3, 9, 0.5f, nx, ny, nz, u, v},
                              {9, -3, 0.5f, nx, ny, nz, u, v}};
    device().set_render_state(D3DRS_LIGHTING, 0);
    device().set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
    device().set_vertex_shader(kLitFvf);
    ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLELIST, 1, tri, sizeof(LitVertex)), S_OK);
  }
};

// Two coordinates go through the transform as (u, v, 1, 0): the third row
// shifts them. Unprojected, OpenGL's fourth output must be 1, not the 0 the
// third row's last column holds.
TEST_F(TextureCoordinateTest, TransformOfTwoCoordinatesIsNotDividedByZero) {
  device().set_texture(0, red_green());
  struct Case {
    float shift;  // the third row's u
    std::uint32_t flags;
    float u;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0.5f, D3DTTFF_COUNT2, 0.25f, 0x00FF00},  // 0.75: green
      {0.0f, D3DTTFF_COUNT2, 0.75f, 0x00FF00},  // identity transform
      {0.5f, D3DTTFF_COUNT2, 0.75f, 0xFF0000},  // 1.25 wraps to 0.25: red
      {0.5f, D3DTTFF_DISABLE, 0.25f, 0xFF0000},
  };
  for (const Case& c : cases) {
    SetUp();
    device().set_texture(0, red_green());
    Matrix4 m;
    m.m[8] = c.shift;
    device().set_transform(D3DTS_TEXTURE0, m);
    device().set_texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    draw_covering(0, 0, -1, c.u, 0.5f);
    expect_colour(picture(), 32, 32, c.expected);
  }
}

// Generated coordinates have no q of their own; whatever an earlier draw left
// as the current q must not divide them.
TEST_F(TextureCoordinateTest, GeneratedCoordinatesSetQ) {
  device().set_texture(0, red_green());
  device().set_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  glMultiTexCoord4f(GL_TEXTURE0, 0.0f, 0.0f, 0.0f, 0.0f);
  draw_covering(0.75f, 0.25f, -0.5f, 0, 0);  // s = 0.75: green
  expect_colour(picture(), 32, 32, 0x00FF00);
}

// Normalised normals also shape generated coordinates when lighting is off.
TEST_F(TextureCoordinateTest, NormalisedNormalsApplyToGeneratedCoordinatesUnlit) {
  struct Case {
    std::uint32_t normalize;
    std::uint32_t expected;
  };
  for (const Case c : {Case{1, 0x00FF00}, Case{0, 0xFF0000}}) {
    SetUp();
    device().set_texture(0, red_green());
    device().set_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device().set_render_state(D3DRS_NORMALIZENORMALS, c.normalize);
    // Length 0.5: s is 0.3 as given (red), 0.6 normalised (green).
    draw_covering(0.3f, 0.0f, -0.4f, 0, 0);
    expect_colour(picture(), 32, 32, c.expected);
  }
}

// A pre-transformed point at (x, y) lights pixel (x, y) and nothing around it.
TEST_F(TextureCoordinateTest, PretransformedPointsLandOnTheirPixel) {
  const ScreenVertex points[2] = {{10, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {40, 50, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  device().set_render_state(D3DRS_LIGHTING, 0);
  device().set_vertex_shader(kScreenFvf);
  ASSERT_EQ(device().draw_primitive_up(D3DPT_POINTLIST, 2, points, sizeof(ScreenVertex)), S_OK);
  const Image image = picture();
  for (const ScreenVertex& p : points) {
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    expect_colour(image, x, y, 0xFFFFFF);
    for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
      expect_colour(image, x + dx, y + dy, 0x000000);
    }
  }
}

// R5G6B5 keeps six bits of green: 12 survives (a five-bit green reads 8).
TEST_F(TextureCoordinateTest, R5G6B5TexturesKeepSixBitsOfGreen) {
  device().set_texture(0, texture(1, 1, {0xFF000C00}, D3DFMT_R5G6B5));
  screen_quad(0, 0, 64, 64, 0xFFFFFFFF);
  expect_colour(picture(), 32, 32, 0x000C00, 1);
}

}  // namespace
}  // namespace mossvale
