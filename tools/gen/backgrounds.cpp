// The five background pictures: an out-of-focus forest seen past the branch,
// in five moods. Each is painted in layers from far to near: a sky-to-ground
// gradient with a light source, far trunks in haze, foliage masses, nearer
// trunks and soft discs of light (bokeh), each layer blurred by its depth.
#include <algorithm>
#include <cmath>

#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

namespace {

struct Mood {
  uint32_t seed;
  Rgba sky, ground, haze;           // gradient top and bottom; haze mixed into far layers
  Rgba foliage_dark, foliage_light;
  Rgba trunk;
  Rgba light;                       // colour of the light source and the bokeh
  float light_x, light_y;           // light source position (0..1)
  float light_strength;
  float haze_amount;                // 0..1
  float bokeh_count;
};

constexpr int kSize = 1024;

// Adds a soft-edged disc of colour c (alpha = strength) onto the image.
void soft_disc(Image& img, float cx, float cy, float r, Rgba c, float strength, float edge) {
  int x0 = std::max(0, int(cx - r - 2)), x1 = std::min(img.width - 1, int(cx + r + 2));
  int y0 = std::max(0, int(cy - r - 2)), y1 = std::min(img.height - 1, int(cy + r + 2));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      float a = std::clamp((r - d) / std::max(edge, 0.5f), 0.0f, 1.0f) * strength;
      // Out-of-focus highlights are slightly brighter at the rim.
      a *= 0.85f + 0.15f * std::clamp(d / r, 0.0f, 1.0f);
      Rgba& p = img.at(x, y);
      p = {p.r + c.r * a, p.g + c.g * a, p.b + c.b * a, p.a};
    }
}

// A layer of vertical trunks: writes colour and coverage into layer (alpha).
void paint_trunks(Image& layer, Random& rnd, int count, float min_w, float max_w, Rgba colour, float top_fade) {
  for (int i = 0; i < count; ++i) {
    float x = rnd.range(-0.05f, 1.05f) * kSize;
    float w = rnd.range(min_w, max_w);
    float lean = rnd.range(-0.08f, 0.08f);
    float shade = rnd.range(0.75f, 1.15f);
    uint32_t s = rnd.next();
    for (int y = 0; y < kSize; ++y) {
      float fy = float(y) / kSize;
      // Trunks widen towards the ground and wobble a little.
      float cx = x + lean * (y - kSize * 0.5f) + (value_noise(fy * 3, 0.5f, s) - 0.5f) * w * 0.35f;
      float hw = w * (0.5f + 0.25f * fy);
      float cover = std::clamp(top_fade > 0 ? fy / top_fade + 0.25f : 1.0f, 0.0f, 1.0f);
      for (int px = std::max(0, int(cx - hw - 2)); px <= std::min(kSize - 1, int(cx + hw + 2)); ++px) {
        float d = std::fabs(px + 0.5f - cx) / hw;
        if (d > 1) continue;
        float a = std::clamp((1 - d) * hw * 0.5f, 0.0f, 1.0f) * cover;
        // Rounded shading: lighter on the side of the light.
        float lit = 0.8f + 0.35f * (px + 0.5f - cx) / hw;
        Rgba c = colour * (shade * lit);
        Rgba& p = layer.at(px, y);
        float keep = 1 - a;
        p = {p.r * keep + c.r * a, p.g * keep + c.g * a, p.b * keep + c.b * a, p.a + (1 - p.a) * a};
      }
    }
  }
}

Image paint_background(const Mood& m) {
  Random rnd(m.seed);
  Image img(kSize, kSize);
  // Sky-to-ground gradient with broad colour variation.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float fy = float(y) / kSize, fx = float(x) / kSize;
      float n = fractal_noise(fx * 3, fy * 3, 4, m.seed + 1);
      Rgba c = mix(m.sky, m.ground, std::clamp(fy * 1.1f - 0.05f + (n - 0.5f) * 0.3f, 0.0f, 1.0f));
      float d = std::hypot(fx - m.light_x, (fy - m.light_y) * 1.2f);
      float glow = std::exp(-d * d * 6) * m.light_strength;
      img.at(x, y) = c + m.light * glow;
    }

  // Far trunks, deep in the haze.
  Image far(kSize, kSize, {0, 0, 0, 0});
  paint_trunks(far, rnd, 22, 8, 22, mix(m.trunk, m.haze, 0.6f), 0.0f);
  blur(far, 14);
  for (Rgba& p : far.pixels) p.a *= 0.55f;
  composite_over(img, far);

  // Foliage masses: clumps of noise, darker below, lit at the edges.
  Image foliage(kSize, kSize, {0, 0, 0, 0});
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float fx = float(x) / kSize, fy = float(y) / kSize;
      float n = fractal_noise(fx * 5, fy * 5, 5, m.seed + 7);
      float band = 0.5f + 0.5f * std::sin(fy * 5.5f + 1.0f);
      float a = std::clamp((n * 0.9f + band * 0.25f - 0.55f) * 4, 0.0f, 1.0f);
      float t = fractal_noise(fx * 12, fy * 12, 3, m.seed + 9);
      Rgba c = mix(m.foliage_dark, m.foliage_light, std::clamp(t * 1.3f - 0.15f, 0.0f, 1.0f));
      foliage.at(x, y) = {c.r, c.g, c.b, a * 0.85f};
    }
  blur(foliage, 9);
  composite_over(img, foliage);

  // Haze between the far forest and the near trunks.
  for (Rgba& p : img.pixels) p = mix(p, m.haze, m.haze_amount * 0.5f);

  // Nearer trunks, less blurred, few.
  Image near(kSize, kSize, {0, 0, 0, 0});
  paint_trunks(near, rnd, 4, 40, 90, mix(m.trunk, m.haze, 0.15f), 0.0f);
  blur(near, 13);
  for (Rgba& p : near.pixels) p.a *= 0.92f;
  composite_over(img, near);

  // Bokeh: light seen through leaves, larger and softer towards the light.
  Image bokeh(kSize, kSize, {0, 0, 0, 0});
  int count = int(m.bokeh_count);
  for (int i = 0; i < count; ++i) {
    float x = rnd.range(0, 1), y = rnd.range(0, 0.8f);
    // Cluster around the light source.
    x = x * 0.6f + m.light_x * 0.4f + rnd.range(-0.2f, 0.2f);
    y = y * 0.6f + m.light_y * 0.4f + rnd.range(-0.15f, 0.15f);
    float r = rnd.range(6, 28);
    float s = rnd.range(0.05f, 0.22f);
    soft_disc(bokeh, x * kSize, y * kSize, r, m.light, s, 2.5f);
  }
  blur(bokeh, 2);
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = img.pixels[i] + bokeh.pixels[i];

  // Gentle vignette and a touch of film grain so that gradients do not band.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float dx = (x - kSize * 0.5f) / kSize, dy = (y - kSize * 0.5f) / kSize;
      float v = 1 - 0.45f * (dx * dx + dy * dy) * 2;
      float g = (value_noise(x * 0.9f, y * 0.9f, m.seed + 99) - 0.5f) * 0.02f;
      Rgba& p = img.at(x, y);
      p = {p.r * v + g, p.g * v + g, p.b * v + g, 1};
    }
  return img;
}

}  // namespace

std::vector<Image> make_backgrounds(MediaSet& media) {
  const Mood moods[5] = {
      // 1: misty morning — pale, cool, soft light high on the left.
      {11, rgb8(196, 208, 206), rgb8(92, 110, 96), rgb8(190, 202, 198), rgb8(70, 92, 78), rgb8(150, 170, 140),
       rgb8(62, 70, 66), rgb8(255, 250, 230), 0.3f, 0.18f, 0.55f, 0.75f, 40},
      // 2: sunlit green — bright greens, golden light on the right.
      {22, rgb8(180, 214, 140), rgb8(44, 78, 30), rgb8(150, 190, 110), rgb8(34, 80, 24), rgb8(150, 200, 70),
       rgb8(50, 44, 30), rgb8(255, 244, 180), 0.72f, 0.2f, 0.7f, 0.25f, 140},
      // 3: autumn — ochre and rust foliage, warm haze.
      {33, rgb8(232, 196, 130), rgb8(92, 52, 24), rgb8(214, 170, 110), rgb8(120, 52, 18), rgb8(230, 150, 50),
       rgb8(58, 40, 28), rgb8(255, 220, 150), 0.55f, 0.25f, 0.6f, 0.35f, 110},
      // 4: evening — deep blue-violet with a low warm glow.
      {44, rgb8(70, 74, 120), rgb8(16, 18, 34), rgb8(80, 80, 120), rgb8(20, 28, 44), rgb8(70, 80, 110),
       rgb8(14, 14, 22), rgb8(255, 170, 110), 0.35f, 0.62f, 0.65f, 0.3f, 70},
      // 5: after rain — cool teal greens, wet and saturated, many small glints.
      {55, rgb8(150, 196, 190), rgb8(22, 56, 50), rgb8(120, 170, 165), rgb8(18, 64, 52), rgb8(90, 170, 120),
       rgb8(24, 34, 32), rgb8(220, 250, 255), 0.5f, 0.1f, 0.45f, 0.45f, 180},
  };
  std::vector<Image> all;
  for (int i = 0; i < 5; ++i) {
    Image img = paint_background(moods[i]);
    media.add("assets481/background_0" + std::to_string(i + 1) + ".jpg", encode_jpeg(img, 88));
    all.push_back(std::move(img));
  }
  return all;
}

}  // namespace mossvale::gen
