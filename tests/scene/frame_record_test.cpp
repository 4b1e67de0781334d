// One frame of the scene through the recording device, held against the
// draw order and render states the scene is meant to draw with.
#include <gtest/gtest.h>

#include "device/null_device.h"
#include "scene/scene.h"
#include "tests/scene/scene_fixture.h"

namespace mossvale {
namespace {

// The states that matter for each draw, read back at the moment of the draw.
struct DrawStates {
  std::uint32_t fvf, z, zwrite, lighting, blend, src, dest, alpha_test, alpha_ref, alpha_func, specular, cull;
  bool textured;
  bool operator==(const DrawStates&) const = default;
};

class StateRecorder final : public NullDevice {
 public:
  using NullDevice::NullDevice;
  std::vector<DrawStates> log;

  Status draw_primitive(PrimitiveType t, std::uint32_t s, std::uint32_t n) override {
    note();
    return NullDevice::draw_primitive(t, s, n);
  }
  Status draw_indexed_primitive(PrimitiveType t, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                std::uint32_t n) override {
    note();
    return NullDevice::draw_indexed_primitive(t, a, b, c, n);
  }
  Status draw_primitive_up(PrimitiveType t, std::uint32_t n, const void* v, std::uint32_t s) override {
    note();
    return NullDevice::draw_primitive_up(t, n, v, s);
  }
  Status draw_indexed_primitive_up(PrimitiveType t, std::uint32_t a, std::uint32_t b, std::uint32_t n,
                                   const void* i, Format f, const void* v, std::uint32_t s) override {
    note();
    return NullDevice::draw_indexed_primitive_up(t, a, b, n, i, f, v, s);
  }

 private:
  std::uint32_t rs(RenderState state) {
    std::uint32_t v = 0;
    get_render_state(state, v);
    return v;
  }
  void note() {
    TexturePtr t;
    get_texture(0, t);
    log.push_back({fvf(), rs(D3DRS_ZENABLE), rs(D3DRS_ZWRITEENABLE), rs(D3DRS_LIGHTING), rs(D3DRS_ALPHABLENDENABLE),
                   rs(D3DRS_SRCBLEND), rs(D3DRS_DESTBLEND), rs(D3DRS_ALPHATESTENABLE), rs(D3DRS_ALPHAREF),
                   rs(D3DRS_ALPHAFUNC), rs(D3DRS_SPECULARENABLE), rs(D3DRS_CULLMODE), t != nullptr});
  }
};

constexpr std::uint32_t kForest = 0;  // any mesh format: the rows of the forest model
constexpr std::uint32_t kOn = 1, kOff = 0;

TEST(SceneFrame, DrawOrderAndStatesOfOneFrame) {
  testing::FixtureAssets assets;
  StateRecorder device(800, 600);
  Scene scene(assets.source());
  scene.set_background_name("background_01.jpg");
  scene.set_rays_enabled(true);
  ASSERT_EQ(scene.create_device_resources(device), S_OK);
  scene.update(0.02f);
  Matrix4 world;
  world(3, 0) = 7.0f;
  device.set_transform(D3DTS_WORLD, world);
  device.log.clear();
  ASSERT_EQ(scene.render(device), S_OK);

  // What is drawn, in order, and under which states. Blending by alpha with
  // the alpha test for the forest; by colour, without depth writes, for the
  // rays (onto the picture) and the threads (over it); the drops last,
  // glassy (colour times colour, specular) and sphere-mapped.
  // clang-format off
  const std::vector<DrawStates> expected_kinds{
    //  fvf            z     zwrite lighting blend src                   dest                    test  ref  func                 specular cull          textured
      {kBackgroundFvf, kOff, kOn,   kOff,    kOn,  D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,   kOff, 0,   D3DCMP_ALWAYS,       kOff, D3DCULL_NONE, true},
      {kForest,        kOn,  kOn,   kOn,     kOn,  D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,   kOn,  170, D3DCMP_GREATEREQUAL, kOff, D3DCULL_NONE, false},
      {kRayFvf,        kOn,  kOff,  kOn,     kOn,  D3DBLEND_SRCCOLOR,    D3DBLEND_ONE,           kOff, 170, D3DCMP_GREATEREQUAL, kOff, D3DCULL_NONE, true},
      {kRayFvf,        kOn,  kOff,  kOn,     kOn,  D3DBLEND_SRCCOLOR,    D3DBLEND_ONE,           kOff, 170, D3DCMP_GREATEREQUAL, kOff, D3DCULL_NONE, true},
      {kRibbonFvf,     kOn,  kOff,  kOn,     kOn,  D3DBLEND_SRCCOLOR,    D3DBLEND_INVSRCCOLOR,   kOff, 170, D3DCMP_GREATEREQUAL, kOff, D3DCULL_NONE, true},
      {kSurfaceVertexFvf, kOn, kOff, kOn,    kOn,  D3DBLEND_SRCCOLOR,    D3DBLEND_INVSRCCOLOR,   kOff, 170, D3DCMP_GREATEREQUAL, kOn,  D3DCULL_CCW,  true},
  };
  // clang-format on

  // The forest model gives one row per mesh subset: fold them into one.
  std::vector<DrawStates> seen;
  for (DrawStates d : device.log) {
    const bool forest = d.fvf != kBackgroundFvf && d.fvf != kRayFvf && d.fvf != kRibbonFvf &&
                        d.fvf != kSurfaceVertexFvf;
    if (forest) {
      d.fvf = kForest;
      d.textured = false;  // the fixture forest has no textures
      if (!seen.empty() && seen.back().fvf == kForest) continue;
    }
    seen.push_back(d);
  }
  ASSERT_EQ(seen.size(), expected_kinds.size());
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected_kinds[i]) << "row " << i;

  // Afterwards: the caller's world transform again and depth writes on;
  // blending stays as the drops left it (the next frame and the overlay set
  // their own).
  Matrix4 after;
  device.get_transform(D3DTS_WORLD, after);
  EXPECT_EQ(after(3, 0), 7.0f);
  std::uint32_t v = 0;
  device.get_render_state(D3DRS_ZWRITEENABLE, v);
  EXPECT_EQ(v, kOn);
  device.get_render_state(D3DRS_ALPHABLENDENABLE, v);
  EXPECT_EQ(v, kOn);
  device.get_render_state(D3DRS_CULLMODE, v);
  EXPECT_EQ(v, D3DCULL_NONE);
}

TEST(SceneFrame, WhileTheCameraStaysPutTheStillLayerComesFromItsPicture) {
  testing::FixtureAssets assets;
  StateRecorder device(800, 600);
  Scene scene(assets.source());
  scene.set_background_name("background_01.jpg");
  scene.set_rays_enabled(false);
  ASSERT_EQ(scene.create_device_resources(device), S_OK);
  scene.update(0.02f);
  scene.render(device);  // the camera's first frame: drawn in full
  EXPECT_FALSE(scene.forest_layers().has_picture());
  scene.render(device);  // the camera did not move: drawn in full, then kept
  ASSERT_TRUE(scene.forest_layers().has_picture());
  device.log.clear();
  scene.render(device);

  // clang-format off
  const std::vector<DrawStates> expected{
    // (the alpha test is off; its reference and function stay from the previous frame)
    //  fvf                         z     zwrite lighting blend src                dest                  test  ref  func                 specular cull          textured
      {D3DFVF_XYZ,                  kOn,  kOn,   kOff,    kOff, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kOff, 170, D3DCMP_GREATEREQUAL, kOff, D3DCULL_NONE, false},
      {D3DFVF_XYZRHW | D3DFVF_TEX1, kOff, kOn,   kOff,    kOff, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kOff, 170, D3DCMP_GREATEREQUAL, kOff, D3DCULL_NONE, true},
  };
  // clang-format on
  ASSERT_GE(device.log.size(), 3u);
  EXPECT_EQ(device.log[0], expected[0]);
  EXPECT_EQ(device.log[1], expected[1]);
  // Then the live parts of the forest (the fixture's see-through paths have
  // no picture, so all its subsets are still), the web and the drops; no
  // background.
  for (std::size_t i = 2; i < device.log.size(); ++i) EXPECT_NE(device.log[i].fvf, kBackgroundFvf);
  EXPECT_EQ(device.log[device.log.size() - 2].fvf, kRibbonFvf);
  EXPECT_EQ(device.log.back().fvf, kSurfaceVertexFvf);

  // A moved camera draws everything in full again.
  Matrix4 view;
  view(3, 0) = 1.0f;
  device.set_transform(D3DTS_VIEW, view);
  device.log.clear();
  scene.render(device);
  EXPECT_EQ(device.log.front().fvf, kBackgroundFvf);
}

}  // namespace
}  // namespace mossvale
