// Effect textures (threads, light shafts, the dew's environment) and the
// dialog pictures (background thumbnails, the About box's spider, the icon).
#include <algorithm>
#include <cmath>

#include "tools/gen/creatures.h"
#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/preview.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

namespace {

// A thread seen across its width: u 0..1 across, bright core, black edges
// (black is clear: the ribbons use their colour as their opacity).
Image thread_texture(uint32_t seed, float core, int beads) {
  const int w = 32, h = 256;
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    float v = (y + 0.5f) / h;
    float glint = 0.8f + 0.25f * fractal_noise(v * 24, 0.5f, 3, seed, 24);
    float bead = 0;
    if (beads > 0) {
      float f = v * beads - std::floor(v * beads);
      bead = std::exp(-std::pow((f - 0.5f) / 0.12f, 2));
    }
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w - 0.5f;
      float width = core * (1 + 1.3f * bead);
      float a = std::exp(-u * u / (width * width));
      float c = std::clamp(a * glint * (0.85f + 0.3f * bead), 0.0f, 1.0f);
      img.at(x, y) = rgb(c * 0.95f, c * 0.97f, c);
    }
  }
  return img;
}

// Soft shafts of light slanting down from the top, on black.
Image rays_texture() {
  const int s = 256;
  Image img(s, s);
  Random rnd(701);
  for (int k = 0; k < 9; ++k) {
    float x0 = rnd.range(0.1f, 0.9f), width = rnd.range(0.03f, 0.09f), strength = rnd.range(0.25f, 0.6f);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        float u = (x + 0.5f) / s, v = (y + 0.5f) / s;
        float cx = x0 + (v - 0.5f) * 0.25f;
        float d = (u - cx) / width;
        float fade = std::pow(1 - v, 1.3f) * std::clamp(v * 6, 0.0f, 1.0f);
        float a = std::exp(-d * d) * strength * fade;
        img.at(x, y) = img.at(x, y) + rgb(1.0f, 0.93f, 0.75f) * a;
      }
  }
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      // Edges fall to black so that the quad's border never shows.
      float u = (x + 0.5f) / s;
      float edge = std::clamp(std::min(u, 1 - u) * 8, 0.0f, 1.0f);
      float n = 0.85f + 0.3f * fractal_noise(u * 6, (y + 0.5f) / s * 2, 3, 702, 6);
      img.at(x, y) = img.at(x, y) * (edge * n);
    }
  blur(img, 3);
  return img;
}

// Sphere map for the dew, indexed by the camera-space normal. A water drop
// is mostly clear: the middle (normals towards the camera) is dark, so the
// picture behind shows through only a little darkened, with the faint
// upside-down forest a drop refracts (light sky below, dark moss above).
// Towards the silhouette the mirrored share grows into a bright rim, and a
// small hot spot up left is the sky's brightest patch mirrored.
Image environment_texture() {
  const int s = 256;
  Image img(s, s);
  const Vec3 sun = normalize({-0.42f, 0.5f, 0.76f});  // the normal that mirrors it
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float nx = (x + 0.5f) / s * 2 - 1, ny = 1 - (y + 0.5f) / s * 2;
      float r = std::min(1.0f, std::sqrt(nx * nx + ny * ny));
      float nz = std::sqrt(std::max(0.0f, 1 - r * r));
      // Seen through: sky below the middle, moss above, both dim.
      float through = std::clamp(0.5f - ny * 0.6f, 0.0f, 1.0f);
      Rgba c = mix(rgb8(14, 22, 16), rgb8(46, 56, 58), through);
      c = c * (0.85f + 0.3f * fractal_noise(nx * 3 + 7, ny * 3 + 7, 3, 712));
      // Mirrored towards the edge (Fresnel-like), brightest on the upper rim.
      float rim = std::pow(std::clamp((r - 0.62f) / 0.38f, 0.0f, 1.0f), 2.2f);
      Rgba edge = mix(rgb8(120, 140, 135), rgb8(215, 228, 225), std::clamp(0.5f + ny * 0.5f, 0.0f, 1.0f));
      c = mix(c, edge, rim * 0.85f);
      // A thin dark band just inside the rim, where the light bends away.
      float band = std::exp(-std::pow((r - 0.8f) / 0.06f, 2));
      c = c * (1 - 0.45f * band);
      // The highlight and a soft glint opposite it (light gathered in the drop).
      float hot = std::exp(-std::pow(length(Vec3{nx, ny, nz} - sun) / 0.11f, 2));
      float glint = std::exp(-std::pow(length(Vec3{nx, ny, nz} - normalize({0.45f, -0.55f, 0.7f})) / 0.16f, 2));
      c = c + rgb(1, 1, 0.95f) * (hot * 1.2f) + rgb(0.75f, 0.85f, 0.8f) * (glint * 0.25f);
      img.at(x, y) = c;
    }
  return img;
}

Image spider_portrait(const MediaSet& media, int size) {
  Model spider = build_spider_model();
  Bounds b = model_bounds(spider);
  PreviewCamera cam;
  cam.forward = normalize({-0.4f, -1.0f, -0.9f});
  cam.eye = b.centre - cam.forward * (b.radius * 2.0f);
  cam.up = {0, 0, 1};
  cam.aspect = 1;
  PreviewTarget t(size * 2, size * 2);
  for (int y = 0; y < size * 2; ++y)
    for (int x = 0; x < size * 2; ++x) {
      float d = std::hypot(x - size + 0.5f, y - size + 0.5f) / size;
      t.image.at(x, y) = mix(rgb8(60, 96, 60), rgb8(14, 30, 18), std::clamp(d, 0.0f, 1.0f));
    }
  t.draw(spider, media.textures, cam, Mat4{}, 2, 0);
  return resize(t.image, size, size);
}

// The icon: a small orb web with a spider, on a mossy green disc.
Image icon_picture(int size) {
  Image img(size, size, {0, 0, 0, 0});
  float c = size * 0.5f, r = size * 0.47f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float dx = x + 0.5f - c, dy = y + 0.5f - c, d = std::hypot(dx, dy);
      float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      if (a <= 0) continue;
      Rgba col = mix(rgb8(70, 120, 50), rgb8(20, 50, 24), d / r);
      // Radii and rings of the web.
      float ang = std::atan2(dy, dx);
      float radial = std::fabs(std::sin(ang * 5)) < 0.06f * r / std::max(d, 1.0f) * 4 ? 1.0f : 0.0f;
      float ring = std::fabs(std::fmod(d, size * 0.1f) - size * 0.05f) < 0.6f ? 1.0f : 0.0f;
      col = mix(col, rgb8(230, 236, 220), std::max(radial, ring) * 0.8f * std::clamp(d / (size * 0.08f), 0.0f, 1.0f));
      // The spider: a dark body at the hub.
      float body = std::hypot(dx / 1.0f, (dy - size * 0.02f) / 1.3f);
      if (body < size * 0.09f) col = rgb8(30, 20, 14);
      img.at(x, y) = {col.r, col.g, col.b, a};
    }
  return img;
}

}  // namespace

void make_effect_textures(MediaSet& media) {
  media.add("assets481/radii.jpg", encode_jpeg(thread_texture(721, 0.16f, 0), 92));
  media.add("assets481/spirals.jpg", encode_jpeg(thread_texture(722, 0.12f, 24), 92));
  media.add("assets481/Rays.jpg", encode_jpeg(rays_texture(), 90));
  media.add("assets481/env.jpg", encode_jpeg(environment_texture(), 90));
}

void make_dialog_pictures(MediaSet& media, const std::vector<Image>& backgrounds) {
  // Coloured thumbnails are 469..473 and grey ones 474..478, for the backgrounds
  // 5, 1, 2, 3, 4 in that order.
  for (int k = 0; k < 5; ++k) {
    const Image& bg = backgrounds[size_t((k + 4) % 5)];
    Image thumb = resize(bg, 84, 84);
    media.add("resources/Images_" + std::to_string(469 + k) + ".jpg", encode_jpeg(thumb, 92));
    media.add("resources/Images_" + std::to_string(474 + k) + ".jpg", encode_jpeg(greyscale(thumb), 92));
  }
  // The preview's and the dialog's pictures of the scene (432, 434) are drawn
  // by the scene itself once the media exist (tools/scene_pictures).
  media.add("resources/BITMAP_437.bmp", encode_bmp(spider_portrait(media, 70)));
  media.add("resources/ICON_224.png", encode_png(icon_picture(48)));
}

void make_desktop_icons(MediaSet& media) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    media.add("hicolor/" + folder + "/apps/mossvale.png", encode_png(icon_picture(size)));
  }
}

}  // namespace mossvale::gen
