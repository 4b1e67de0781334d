// Skins of the spider and the insects. Each picture is an atlas whose regions
// the models address (see spider.cpp and insects.cpp).
#include <algorithm>
#include <cmath>

#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

namespace {

float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Calls fn(u, v) for every pixel of the region, u and v 0..1 within it.
template <typename Fn>
void region(Image& img, float u0, float v0, float u1, float v1, Fn fn) {
  int x0 = int(u0 * img.width), x1 = int(u1 * img.width), y0 = int(v0 * img.height), y1 = int(v1 * img.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      img.at(x, y) = fn((x + 0.5f - x0) / float(x1 - x0), (y + 0.5f - y0) / float(y1 - y0), x, y);
}

Image spider_skin() {
  Image img(256, 256);
  // Abdomen seen from above: u across, v from the waist (0) to the spinnerets.
  region(img, 0, 0, 1, 0.6f, [](float u, float v, int x, int y) {
    float across = std::fabs(u - 0.5f) * 2;
    float n = fractal_noise(x * 0.06f, y * 0.06f, 4, 501);
    Rgba c = mix(rgb8(120, 84, 50), rgb8(168, 126, 80), n);
    // The folium: a dark, wavy-edged band down the middle.
    float edge = 0.42f - 0.18f * v + 0.07f * std::sin(v * 28);
    c = mix(c, rgb8(56, 36, 22), smoothstep(edge + 0.04f, edge - 0.04f, across) * 0.85f);
    // A pale cross of dots near the front.
    float cross = std::exp(-std::pow((v - 0.28f) / 0.05f, 2)) * smoothstep(0.5f, 0.1f, across) +
                  std::exp(-std::pow(across / 0.07f, 2)) * smoothstep(0.1f, 0.15f, v) * smoothstep(0.55f, 0.45f, v);
    float dots = smoothstep(0.55f, 0.75f, value_noise(x * 0.35f, y * 0.35f, 502));
    c = mix(c, rgb8(236, 226, 200), std::clamp(cross * (0.6f + 0.6f * dots), 0.0f, 1.0f));
    c = c * (0.8f + 0.3f * fractal_noise(x * 0.3f, y * 0.3f, 2, 503));
    return c;
  });
  // Cephalothorax: brown with a dark median stripe.
  region(img, 0, 0.62f, 0.5f, 1.0f, [](float u, float v, int x, int y) {
    float n = fractal_noise(x * 0.1f, y * 0.1f, 3, 511);
    Rgba c = mix(rgb8(110, 78, 48), rgb8(150, 110, 70), n);
    c = mix(c, rgb8(50, 34, 20), smoothstep(0.16f, 0.08f, std::fabs(u - 0.5f)) * 0.8f);
    c = mix(c, rgb8(60, 40, 24), smoothstep(0.35f, 0.5f, std::fabs(u - 0.5f)));
    (void)v;
    return c;
  });
  // Legs and palps: pale and dark rings along the leg.
  region(img, 0.5f, 0.6f, 1.0f, 1.0f, [](float u, float v, int x, int y) {
    float ring = 0.5f + 0.5f * std::sin(v * 2 * kPi * 4.5f);
    Rgba c = mix(rgb8(70, 48, 30), rgb8(170, 130, 86), smoothstep(0.3f, 0.7f, ring));
    (void)u;
    return c * (0.85f + 0.25f * fractal_noise(x * 0.4f, y * 0.4f, 2, 521));
  });
  return img;
}

Image ant_skin() {
  Image img(128, 128);
  auto glossy = [](Rgba dark, Rgba light, uint32_t seed) {
    return [=](float u, float v, int x, int y) {
      float n = fractal_noise(x * 0.12f, y * 0.12f, 3, seed);
      Rgba c = mix(dark, light, n * 0.8f + 0.2f * std::sin(v * kPi));
      return c * (0.9f + 0.2f * fractal_noise(x * 0.6f, y * 0.6f, 2, seed + 1)) * (0.9f + 0.1f * u);
    };
  };
  region(img, 0, 0, 0.25f, 1, glossy(rgb8(24, 12, 8), rgb8(62, 28, 16), 531));   // head
  region(img, 0.25f, 0, 0.5f, 1, glossy(rgb8(46, 18, 10), rgb8(100, 40, 22), 533));  // thorax
  region(img, 0.5f, 0, 1, 1, [](float u, float v, int x, int y) {  // gaster with faint bands
    float band = smoothstep(0.7f, 0.95f, std::fabs(std::sin(u * kPi * 3)));
    Rgba c = mix(rgb8(26, 12, 8), rgb8(64, 30, 18), fractal_noise(x * 0.1f, y * 0.1f, 3, 535));
    (void)v;
    return mix(c, rgb8(90, 60, 40), band * 0.35f);
  });
  return img;
}

// A shield bug in its autumn colours: rust red to copper, so that it stands
// out from the moss it walks on, with a pale tip to the scutellum and a rim
// banded black and cream.
Image bug_skin() {
  Image img(256, 256);
  // The shield from above: u along the body (head at 0), v across.
  region(img, 0, 0, 1, 0.75f, [](float u, float v, int x, int y) {
    float n = fractal_noise(x * 0.05f, y * 0.05f, 4, 541);
    Rgba c = mix(rgb8(150, 52, 22), rgb8(206, 104, 40), n);
    // Fine dark punctures all over.
    float pits = smoothstep(0.68f, 0.8f, value_noise(x * 0.5f, y * 0.5f, 542));
    c = mix(c, rgb8(70, 26, 14), pits * 0.6f);
    // Scutellum: a darker triangle in the middle of the back with a pale tip.
    float across = std::fabs(v - 0.5f) * 2;
    float tri = smoothstep(0.02f, -0.02f, across - (0.55f - 0.9f * std::fabs(u - 0.45f))) * smoothstep(0.2f, 0.3f, u);
    c = mix(c, rgb8(120, 40, 18), tri * 0.5f);
    c = mix(c, rgb8(236, 214, 150), tri * smoothstep(0.62f, 0.7f, u) * 0.8f);
    // The rim, in alternating black and cream bands along the body.
    float band = smoothstep(-0.2f, 0.2f, std::sin(u * 30.0f));
    c = mix(c, mix(rgb8(28, 20, 16), rgb8(232, 210, 150), band), smoothstep(0.84f, 0.93f, across) * 0.85f);
    // Dark wing membranes at the tail.
    c = mix(c, rgb8(60, 34, 22), smoothstep(0.78f, 0.9f, u) * 0.8f);
    return c;
  });
  region(img, 0, 0.75f, 0.5f, 1, [](float, float, int x, int y) {
    return mix(rgb8(196, 140, 80), rgb8(226, 182, 112), fractal_noise(x * 0.1f, y * 0.1f, 2, 545));
  });
  region(img, 0.5f, 0.75f, 1, 1, [](float, float, int x, int y) {
    return mix(rgb8(40, 26, 20), rgb8(90, 56, 36), fractal_noise(x * 0.2f, y * 0.2f, 2, 547));
  });
  return img;
}

Image ladybird_skin() {
  Image img(256, 256);
  // One wing case: u from the front to the back, v from the seam to the rim.
  region(img, 0, 0, 1, 0.72f, [](float u, float v, int x, int y) {
    Rgba c = mix(rgb8(200, 24, 12), rgb8(236, 60, 24), fractal_noise(x * 0.04f, y * 0.04f, 3, 551));
    struct Spot {
      float u, v, r;
    };
    const Spot spots[] = {{0.22f, 0.45f, 0.09f}, {0.5f, 0.22f, 0.1f}, {0.55f, 0.7f, 0.1f}, {0.82f, 0.42f, 0.09f}};
    for (const Spot& s : spots) {
      float d = std::hypot(u - s.u, (v - s.v) * 0.6f);
      c = mix(c, rgb8(16, 10, 10), smoothstep(s.r, s.r - 0.015f, d));
    }
    c = mix(c, rgb8(16, 10, 10), smoothstep(0.06f, 0.02f, v));  // dark seam
    return c;
  });
  // Pronotum: black with pale patches at its two sides.
  region(img, 0.75f, 0.75f, 1, 1, [](float u, float v, int, int) {
    float across = std::fabs(v - 0.5f) * 2;
    Rgba c = rgb8(14, 12, 12);
    return mix(c, rgb8(236, 230, 210), smoothstep(0.55f, 0.65f, across) * smoothstep(0.9f, 0.6f, u));
  });
  region(img, 0, 0.72f, 0.75f, 1, [](float, float, int, int) { return rgb8(20, 14, 12); });
  return img;
}

}  // namespace

void make_creature_textures(MediaSet& media) {
  const std::pair<const char*, Image> skins[] = {{"spider01.jpg", spider_skin()},
                                                 {"ant01.jpg", ant_skin()},
                                                 {"bug.jpg", bug_skin()},
                                                 {"ladybirdWings01.jpg", ladybird_skin()}};
  for (const auto& [name, image] : skins) media.add_texture(name, image, encode_jpeg(image, 90));
}

}  // namespace mossvale::gen
