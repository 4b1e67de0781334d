// Drawing the drops: the environment picture is looked up by the camera-space
// normal through the sphere map, the placing matrix turns the normals, and
// the states the drawing changes are restored afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/math/matrix_builders.h"
#include "device/offscreen.h"
#include "drops/drop_draw.h"

namespace mossvale {
namespace {

constexpr int kSize = 64;

TexturePtr quadrant_texture(Device& device) {
  // Top-left red, top-right green, bottom-left blue, bottom-right white.
  TexturePtr t;
  EXPECT_EQ(device.create_texture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t), S_OK);
  Image image(2, 2);
  image.set_argb(0, 0, 0xFFFF0000);
  image.set_argb(1, 0, 0xFF00FF00);
  image.set_argb(0, 1, 0xFF0000FF);
  image.set_argb(1, 1, 0xFFFFFFFF);
  EXPECT_EQ(t->set_level(0, image), S_OK);
  return t;
}

// One triangle over the whole viewport (clockwise on the screen), every
// vertex with the same normal.
std::vector<SurfaceVertex> covering_triangle(const Vec3& normal) {
  std::vector<SurfaceVertex> v(3);
  v[0].position = Vec3(-3, -3, 0.5f);
  v[1].position = Vec3(-3, 9, 0.5f);
  v[2].position = Vec3(9, -3, 0.5f);
  for (SurfaceVertex& s : v) s.normal = normal;
  return v;
}

TEST(DropDraw, SphereMapLooksUpTheEnvironmentByTheCameraSpaceNormal) {
  std::string error;
  auto target = OffscreenTarget::create(kSize, kSize, &error);
  ASSERT_NE(target, nullptr) << error;
  Device& device = target->device();
  DropDrawResources resources;
  resources.material = drop_material();
  resources.environment = quadrant_texture(device);

  struct Case {
    const char* what;
    float nx, ny;
    Matrix4 placing;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"up and right: top right", 0.6f, 0.6f, Matrix4{}, 0x00FF00},
      {"down and left: bottom left", -0.6f, -0.6f, Matrix4{}, 0x0000FF},
      {"up and left: top left", -0.6f, 0.6f, Matrix4{}, 0xFF0000},
      {"down and right: bottom right", 0.6f, -0.6f, Matrix4{}, 0xFFFFFF},
      {"placed half a turn about z", 0.6f, 0.6f, matrix_rotation_z(3.14159265f), 0x0000FF},
  };
  for (const Case& c : cases) {
    device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Unlit, so the picture shows the texel itself (squared by the blending
    // over black: pure colours stay as they are).
    device.set_render_state(D3DRS_LIGHTING, 0);
    device.set_render_state(D3DRS_NORMALIZENORMALS, 1);
    const Matrix4 world = matrix_translation(0.25f, 0.0f, 0.0f);
    device.set_transform(D3DTS_WORLD, world);
    const float nz = -std::sqrt(1.0f - c.nx * c.nx - c.ny * c.ny);
    draw_drop_surface(device, c.placing, covering_triangle(Vec3(c.nx, c.ny, nz)), resources);

    Image image;
    ASSERT_EQ(device.read_back_buffer(image, false), S_OK);
    const std::uint32_t got = image.argb(kSize / 2, kSize / 2) & 0xFFFFFF;
    EXPECT_EQ(got, c.expected) << c.what << std::hex << " got " << got;

    // What the drawing changed is back.
    std::uint32_t value = 0;
    device.get_render_state(D3DRS_ZWRITEENABLE, value);
    EXPECT_EQ(value, 1u);
    device.get_render_state(D3DRS_CULLMODE, value);
    EXPECT_EQ(value, D3DCULL_NONE);
    device.get_render_state(D3DRS_AMBIENT, value);
    EXPECT_EQ(value, 0u);
    device.get_texture_stage_state(0, D3DTSS_TEXCOORDINDEX, value);
    EXPECT_EQ(value, 0u);
    device.get_texture_stage_state(0, D3DTSS_TEXTURETRANSFORMFLAGS, value);
    EXPECT_EQ(value, D3DTTFF_DISABLE);
    Matrix4 after;
    device.get_transform(D3DTS_WORLD, after);
    EXPECT_EQ(after, world);
  }
}

TEST(DropDraw, WithoutEnvironmentTheDropsAreDrawnInTheirLitColour) {
  std::string error;
  auto target = OffscreenTarget::create(kSize, kSize, &error);
  ASSERT_NE(target, nullptr) << error;
  Device& device = target->device();
  DropDrawResources resources;
  resources.material = drop_material();
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device.set_render_state(D3DRS_LIGHTING, 0);
  draw_drop_surface(device, Matrix4{}, covering_triangle(Vec3(0, 0, -1)), resources);
  Image image;
  ASSERT_EQ(device.read_back_buffer(image, false), S_OK);
  EXPECT_EQ(image.argb(kSize / 2, kSize / 2) & 0xFFFFFF, 0xFFFFFFu);  // white, unlit, untextured
}

}  // namespace
}  // namespace mossvale
