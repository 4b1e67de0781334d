#pragma once
// The off-screen device the pixel tests draw with, the vertex layouts they
// use and a colour check with a tolerance.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/offscreen.h"

namespace mossvale::pixel {

constexpr int kSize = 64;

struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
constexpr std::uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {  // XYZ | NORMAL | TEX1
  float x, y, z, nx, ny, nz, u, v;
};
constexpr std::uint32_t kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct ColourVertex {  // XYZ | NORMAL | DIFFUSE
  float x, y, z, nx, ny, nz;
  std::uint32_t colour;
};

class PixelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    target_ = OffscreenTarget::create(kSize, kSize, &error).release();
    if (target_ == nullptr) GTEST_FAIL() << error;
  }
  static void TearDownTestSuite() {
    delete target_;
    target_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(target_, nullptr);
    PresentParameters p = target_->parameters();
    ASSERT_EQ(device().reset(p), S_OK);
    ASSERT_EQ(device().clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), S_OK);
  }
  Device& device() { return target_->device(); }
  Image picture() {
    Image image;
    EXPECT_EQ(device().read_back_buffer(image, false), S_OK);
    return image;
  }
  // A screen-space rectangle as a strip, in the order the buffer pool writes it.
  void screen_quad(float x0, float y0, float x1, float y1, std::uint32_t colour, float z = 0.5f) {
    const ScreenVertex v[4] = {{x0, y1, z, 1, colour, 0, 1},
                               {x0, y0, z, 1, colour, 0, 0},
                               {x1, y1, z, 1, colour, 1, 1},
                               {x1, y0, z, 1, colour, 1, 0}};
    ASSERT_EQ(device().set_vertex_shader(kScreenFvf), S_OK);
    ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), S_OK);
  }
  // A right triangle in the top-left of a square target `size` pixels wide:
  // its right-angle corner at clip (corner, -corner), legs `leg` long in clip
  // units, running top-left, top-right, bottom-left (clockwise on the
  // screen) or the other way round. Pre-transformed in pixels, or through
  // the transforms as they stand (identity: clip space).
  void corner_triangle(bool transformed, bool clockwise, float corner, float leg, int size, std::uint32_t colour) {
    const float x[3] = {corner, corner + leg, corner};
    const float y[3] = {-corner, -corner, -corner - leg};  // clip y, up
    const int order[3] = {0, clockwise ? 1 : 2, clockwise ? 2 : 1};
    if (!transformed) {
      ScreenVertex v[3];
      for (int i = 0; i < 3; ++i) {
        const int k = order[i];
        v[i] = {(x[k] + 1) / 2 * size, (1 - y[k]) / 2 * size, 0.5f, 1, colour, 0, 0};
      }
      ASSERT_EQ(device().set_vertex_shader(kScreenFvf), S_OK);
      ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), S_OK);
    } else {
      struct V {
        float x, y, z;
        std::uint32_t c;
      };
      V v[3];
      for (int i = 0; i < 3; ++i) v[i] = {x[order[i]], y[order[i]], 0.5f, colour};
      ASSERT_EQ(device().set_vertex_shader(D3DFVF_XYZ | D3DFVF_DIFFUSE), S_OK);
      ASSERT_EQ(device().draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(V)), S_OK);
    }
  }
  TexturePtr texture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& argb,
                     Format format = D3DFMT_A8R8G8B8) {
    TexturePtr t;
    EXPECT_EQ(device().create_texture(w, h, 1, 0, format, D3DPOOL_MANAGED, t), S_OK);
    Image image(w, h);
    for (std::uint32_t i = 0; i < w * h; ++i) image.set_argb(i % w, i / w, argb[i]);
    EXPECT_EQ(t->set_level(0, image), S_OK);
    return t;
  }

  inline static OffscreenTarget* target_ = nullptr;
};

inline void expect_colour(const Image& image, int x, int y, std::uint32_t argb, int tolerance = 2) {
  const std::uint32_t got = image.argb(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((argb >> shift) & 0xFF);
    EXPECT_NEAR(a, b, tolerance) << "at (" << x << ", " << y << ") got " << std::hex << got << " want " << argb;
  }
}

}  // namespace mossvale::pixel
