// One 1920 × 1080 frame through the OpenGL device (off-screen, the machine's
// own OpenGL): clearing and presenting alone, then with a full-screen textured
// quad (the background), then with the forest model under the saver's
// camera, projection, light and alpha test. Each frame is finished before the
// next begins.
#include <benchmark/benchmark.h>
#include <GL/gl.h>

#include <memory>
#include <string>

#include "device/math/matrix_builders.h"
#include "device/math/vec_transform.h"
#include "device/offscreen.h"
#include "models/model.h"
#include "resources/resources.h"

namespace {

using namespace mossvale;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};

// One device for every case: making a context costs far more than a frame.
OffscreenTarget* target() {
  static std::unique_ptr<OffscreenTarget> t = [] {
    std::string error;
    auto made = OffscreenTarget::create(kWidth, kHeight, &error);
    if (!made) std::fprintf(stderr, "no off-screen device: %s\n", error.c_str());
    return made;
  }();
  return t.get();
}

void clear(Device& d) {
  d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
}

TexturePtr background_texture(Device& d) {
  TexturePtr t;
  d.create_texture(1024, 1024, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, t);
  Image image(1024, 1024);
  for (std::uint32_t y = 0; y < 1024; ++y)
    for (std::uint32_t x = 0; x < 1024; ++x) image.set_argb(x, y, 0xFF000000u | (x / 4) << 16 | (y / 4) << 8 | 0x40);
  t->set_level(0, image);
  return t;
}

void draw_background(Device& d, const TexturePtr& texture) {
  const float w = kWidth - 0.5f, h = kHeight - 0.5f;
  const ScreenVertex quad[4] = {{-0.5f, h, 0.99f, 0.5f, 0xFFFFFFFF, 0, 1},
                                {-0.5f, -0.5f, 0.99f, 0.5f, 0xFFFFFFFF, 0, 0},
                                {w, h, 0.99f, 0.5f, 0xFFFFFFFF, 1, 1},
                                {w, -0.5f, 0.99f, 0.5f, 0xFFFFFFFF, 1, 0}};
  d.set_render_state(D3DRS_LIGHTING, 0);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  d.set_texture(0, texture);
  d.set_vertex_shader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d.draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
  d.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  d.set_render_state(D3DRS_LIGHTING, 1);
}

// The saver's fixed camera, its projection and its one light, and the states
// it draws the forest with.
void saver_view(Device& d) {
  d.set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  d.set_render_state(D3DRS_NORMALIZENORMALS, 1);
  d.set_render_state(D3DRS_COLORVERTEX, 0);
  d.set_transform(D3DTS_PROJECTION, matrix_perspective_fov_rh(0.7853982f, 4.0f / 3.0f, 20.0f, 600.0f));
  const Vec3 eye(-10.0f, -138.308f, -14.0f);
  const Vec3 look = vec3_transform_coord(Vec3(0, -100, 0), matrix_rotation_x(0.0142799672f));
  d.set_transform(D3DTS_VIEW, matrix_look_at_lh(eye, Vec3(eye.x + look.x, eye.y + look.y, eye.z + look.z),
                                                Vec3(0, 0, 1)));
  Light light;
  light.type = D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 0};
  light.specular = {0.99f, 0.99f, 0.99f, 0};
  light.ambient = {0.35f, 0.35f, 0.35f, 0};
  light.position = Vec3(0, 1, 0);
  light.direction = Vec3(0, 1, 0);
  light.range = 1000.0f;
  d.set_light(0, light);
  d.light_enable(0, true);
}

void forest_states(Device& d) {
  d.set_render_state(D3DRS_SPECULARENABLE, 0);
  d.set_render_state(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  d.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  d.set_render_state(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.set_render_state(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  d.set_render_state(D3DRS_ALPHATESTENABLE, 1);
  d.set_render_state(D3DRS_ALPHAREF, 170);
  d.set_render_state(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}

enum class Content { Nothing, Quad, Forest };

void BM_Frame1080(benchmark::State& state) {
  OffscreenTarget* t = target();
  if (t == nullptr) {
    state.SkipWithError("no off-screen device");
    return;
  }
  Device& d = t->device();
  PresentParameters p = t->parameters();
  d.reset(p);
  const auto content = static_cast<Content>(state.range(0));
  TexturePtr background;
  std::unique_ptr<Model> forest;
  if (content != Content::Nothing) background = background_texture(d);
  if (content == Content::Forest) {
    ensure_resources_linked();
    forest = std::make_unique<Model>("forest.x");
    if (failed(forest->load(d))) {
      state.SkipWithError("forest.x did not load");
      return;
    }
    saver_view(d);
  }
  for (auto _ : state) {
    clear(d);
    d.begin_scene();
    if (background) draw_background(d, background);
    if (forest) {
      forest_states(d);
      forest->draw();
      d.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
      d.set_render_state(D3DRS_ALPHATESTENABLE, 0);
    }
    d.end_scene();
    d.present();
    // The off-screen surface has no real swap to wait on: the frame is
    // finished here, as a window's swap would, so that its work is counted.
    glFinish();
  }
  state.SetLabel(content == Content::Nothing ? "clear+present" : content == Content::Quad ? "+quad" : "+forest");
}
BENCHMARK(BM_Frame1080)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
