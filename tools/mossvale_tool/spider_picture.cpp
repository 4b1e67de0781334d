/*
 * Draws a headless weaving run offscreen and saves it as one PNG strip. render_spider_pictures
 * owns the offscreen target and the run, and steps the run at a fixed rate up to each frame's
 * time. draw_frame then paints the forest, the web's links and the spider through set_camera's
 * view, and each read-back picture is copied into its own column of the strip. Any failure prints
 * to stderr and returns exit code 1.
 */
#include "tools/mossvale_tool/spider_picture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "device/math/geometry.h"
#include "device/math/matrix_builders.h"
#include "device/offscreen.h"
#include "device/png_writer.h"
#include "tools/weaving/weaving_run.h"

namespace mossvale::tool {
namespace {

// Position then packed colour, the layout the D3DFVF_XYZ | D3DFVF_DIFFUSE format in draw_frame
// expects; sizeof gives the stride.
struct LineVertex {
  Vec3 p;
  std::uint32_t colour;
};

// Frame and thread links each get their own colour; every other kind shares the default one.
std::uint32_t link_colour(const WebLink& l) {
  switch (l.kind) {
    case FrameLink: return 0xFF8A6A40u;
    case ThreadLink: return 0xFFF0F0F0u;
    default: return 0xFF6080C0u;
  }
}

// Aims at the centre of the box around every frame thread node in world space, with extent set to
// 0.6 of the wider of its x and z spans. Dividing by tan(22.5°) makes extent the field's
// half-height: extent 10 gives a distance of about 24.1, a near plane of 1.2 and a far plane of
// 96.6.
void set_camera(Device& device, const weaving::WeavingRun& run, bool follow, int width, int height) {
  // With no placing matrix, a default-constructed Matrix4 is used, here and in draw_frame.
  const Matrix4 placing = run.web.placing_matrix != nullptr ? *run.web.placing_matrix : Matrix4();
  // The web's frame in the world, or the spider up close.
  Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (const WebThread& t : run.web.frame_threads)
    for (const std::int32_t n : t.nodes) {
      const Vec3 p = transform_point(run.web.nodes[static_cast<std::size_t>(n)].position, placing);
      lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
  Vec3 at = (lo + hi) / 2.0f;
  float extent = std::max(hi.x - lo.x, hi.z - lo.z) * 0.6f;
  // Following replaces both the centre and the extent, so the frame box plays no part then.
  if (follow) {
    at = transform_point(run.spider->position, placing);
    extent = run.spider->display_radius * 1.5f;
  }
  const float distance = extent / 0.41421356f;  // half of a 45 degree field
  const Vec3 eye = at + vec_normalized(Vec3(0.25f, -1.0f, 0.3f)) * distance;
  device.set_transform(D3DTS_VIEW, matrix_look_at_lh(eye, at, Vec3(0.0f, 0.0f, 1.0f)));
  device.set_transform(D3DTS_PROJECTION,
                       matrix_perspective_fov_lh(0.7853982f, static_cast<float>(width) / static_cast<float>(height),
                                                 distance * 0.05f, distance * 4.0f));
  Light light;
  light.type = D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  light.direction = vec_normalized(Vec3(-0.3f, 1.0f, -0.6f));
  device.set_light(0, light);
  device.light_enable(0, true);
  device.set_render_state(D3DRS_AMBIENT, 0xFF505050u);
  device.set_render_state(D3DRS_NORMALIZENORMALS, 1);
}

// The order of states matters. The forest draws lit under a default world matrix. The links draw
// unlit, coloured per vertex, under the placing matrix. Lighting, colour source and world are then
// put back before the spider draws.
void draw_frame(Device& device, weaving::WeavingRun& run, bool follow, int width, int height) {
  device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203028u, 1.0f, 0);
  device.begin_scene();
  set_camera(device, run, follow, width, height);
  device.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  device.set_render_state(D3DRS_LIGHTING, 1);
  device.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device.set_transform(D3DTS_WORLD, Matrix4());
  run.forest.draw();

  // The links in web space under the placing matrix, unlit.
  std::vector<LineVertex> lines;
  for (const WebLink& l : run.web.links) {
    // A link with a negative end index has no node to draw and is skipped.
    if (l.a < 0 || l.b < 0) continue;
    const std::uint32_t c = link_colour(l);
    lines.push_back({run.web.nodes[static_cast<std::size_t>(l.a)].position, c});
    lines.push_back({run.web.nodes[static_cast<std::size_t>(l.b)].position, c});
  }
  device.set_transform(D3DTS_WORLD, run.web.placing_matrix != nullptr ? *run.web.placing_matrix : Matrix4());
  device.set_render_state(D3DRS_LIGHTING, 0);
  device.set_render_state(D3DRS_COLORVERTEX, 1);
  device.set_texture(0, nullptr);
  device.set_vertex_shader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  if (!lines.empty())
    device.draw_primitive_up(D3DPT_LINELIST, static_cast<std::uint32_t>(lines.size() / 2), lines.data(),
                             sizeof(LineVertex));
  device.set_render_state(D3DRS_LIGHTING, 1);
  device.set_render_state(D3DRS_COLORVERTEX, 0);
  device.set_transform(D3DTS_WORLD, Matrix4());
  run.spider->draw();
  run.spider->draw_laying_thread();
  device.end_scene();
}

}  // namespace

// Frame k is shot at seconds*(k+1)/frames, so 1500 s over 3 frames gives 500, 1000 and 1500; a
// frame count below 1 counts as 1. At rate 60 each step is 1/60 s, and stepping stops once the run
// is within half a step of the frame's time.
int render_spider_pictures(const SpiderPictureOptions& o) {
  std::string error;
  auto target = OffscreenTarget::create(o.width, o.height, &error);
  if (!target) {
    std::fprintf(stderr, "spider: %s\n", error.c_str());
    return 1;
  }
  Device& device = target->device();
  weaving::WeavingRun run(&device);
  if (!run.ok()) {
    std::fprintf(stderr, "spider: %s\n", run.error().c_str());
    return 1;
  }
  run.start(o.seed);
  const int frames = std::max(o.frames, 1);
  Image strip(static_cast<std::uint32_t>(o.width * frames), static_cast<std::uint32_t>(o.height));
  const float dt = 1.0f / static_cast<float>(o.rate);
  for (int k = 0; k < frames; ++k) {
    const float when = o.seconds * static_cast<float>(k + 1) / static_cast<float>(frames);
    while (run.time() + dt / 2.0f < when) run.step(dt);
    draw_frame(device, run, o.follow, o.width, o.height);
    Image picture;
    if (!target->read_pixels(picture)) {
      std::fprintf(stderr, "spider: cannot read the picture back\n");
      return 1;
    }
    // Frame k fills columns k*width up to k*width+width-1 of a strip that is width*frames wide.
    for (std::uint32_t y = 0; y < picture.height; ++y)
      for (std::uint32_t x = 0; x < picture.width; ++x)
        strip.set_argb(static_cast<std::uint32_t>(k * o.width) + x, y, picture.argb(x, y));
    const weaving::Figures f = run.figures();
    std::printf("frame %d at %.1f s: task %d, radii %zu, anchors %zu, spiral %zu\n", k + 1,
                static_cast<double>(run.time()), run.spider->top_task(), f.radii, f.anchors, f.spiral_segments);
  }
  if (!write_png(o.out, strip)) {
    std::fprintf(stderr, "spider: cannot write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mossvale::tool
