// Surface textures of the forest: mossy bark for the branch, lichen-spotted
// bark for the twigs, a single leaf and a leafy sprig (both with alpha for the
// alpha test).
#include <algorithm>
#include <cmath>

#include "tools/gen/leaf_shape.h"
#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

namespace {

float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Tileable bark: fissures running along v, moss on the side that faces up
// (u near 0 and 1) when moss > 0.
Image paint_bark(int size, uint32_t seed, Rgba dark, Rgba light, float moss, Rgba moss_dark, Rgba moss_light,
                 float lichen) {
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / size, v = float(y) / size;
      // Fissures: dark furrows where stretched noise crosses its middle value,
      // between plates of lighter bark.
      float ridges = fractal_noise(u * 20, v * 3, 4, seed, 20, 3);
      float fine = fractal_noise(u * 64, v * 32, 3, seed + 5, 64, 32);
      float plates = fractal_noise(u * 12, v * 6, 3, seed + 7, 12, 6);
      float furrow = 1 - smoothstep(0.0f, 0.07f, std::fabs(ridges - 0.5f));
      Rgba c = mix(dark, light, std::clamp(plates * 0.9f + fine * 0.35f - 0.1f, 0.0f, 1.0f));
      c = mix(c, dark * 0.55f, furrow * 0.85f);
      c = c * (0.8f + 0.35f * fine);
      if (moss > 0) {
        float facing = 0.5f + 0.5f * std::cos(2 * kPi * u);
        float patch = fractal_noise(u * 8, v * 8, 5, seed + 11, 8);
        float m = smoothstep(0.45f, 0.6f, facing * moss + (patch - 0.5f) * 0.9f);
        float tuft = fractal_noise(u * 96, v * 96, 2, seed + 13, 96);
        Rgba mc = mix(moss_dark, moss_light, std::clamp(patch * 0.8f + tuft * 0.6f - 0.2f, 0.0f, 1.0f));
        c = mix(c, mc, m);
      }
      if (lichen > 0) {
        float l = fractal_noise(u * 10, v * 10, 4, seed + 17, 10);
        float spot = smoothstep(0.62f, 0.68f, l) * lichen;
        c = mix(c, rgb(0.62f, 0.68f, 0.55f) * (0.8f + 0.3f * fine), spot);
      }
      img.at(x, y) = c;
    }
  return img;
}

// Paints one leaf into img: stem at (sx, sy) pixels, pointing along angle
// (radians, 0 = up the picture), len pixels long, width factor wf.
// The alpha fades over `ramp` pixels across the edge: the forest's alpha
// test then cuts a smooth outline out of the magnified, filtered picture
// (an edge sharper than a texel shows its texels as steps), and the pixels
// just inside the outline blend a little with what lies behind.
void paint_leaf(Image& img, float sx, float sy, float angle, float len, float wf, Rgba base, Rgba tip,
                uint32_t seed, float ramp) {
  float dx = std::sin(angle), dy = -std::cos(angle);  // along the leaf
  float px = -dy, py = dx;                              // across
  float reach = len * 0.6f * wf + 4 + ramp;
  int x0 = std::max(0, int(std::min(sx, sx + dx * len) - reach)), x1 = std::min(img.width - 1, int(std::max(sx, sx + dx * len) + reach));
  int y0 = std::max(0, int(std::min(sy, sy + dy * len) - reach)), y1 = std::min(img.height - 1, int(std::max(sy, sy + dy * len) + reach));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float rx = x + 0.5f - sx, ry = y + 0.5f - sy;
      float t = (rx * dx + ry * dy) / len;       // 0 at the stem, 1 at the tip
      float s = (rx * px + ry * py) / len * 42;  // across, in leaf units
      if (t < 0 || t > 1) continue;
      float w = leaf_half_width(t) * wf;
      // Fine teeth along the edge.
      w *= 1 - 0.05f * std::fabs(std::sin(t * 60));
      float edge = (w - std::fabs(s)) * len / 42;  // distance to the edge in pixels
      if (edge < -ramp) continue;
      float a = std::clamp(edge / ramp + 0.5f, 0.0f, 1.0f);
      float vein_mid = std::exp(-s * s * 8);
      // Side veins leave the midrib towards the tip at about 45 degrees.
      float side = std::fabs(std::sin((t * 42 - std::fabs(s) * 0.9f) * 0.9f));
      float vein_side = std::pow(1 - side, 10) * smoothstep(0.0f, 1.5f, std::fabs(s)) * 0.6f;
      float n = fractal_noise(x * 0.08f, y * 0.08f, 3, seed);
      Rgba c = mix(base, tip, std::clamp(t * 0.8f + (n - 0.5f) * 0.5f, 0.0f, 1.0f));
      c = c * (0.85f + 0.25f * n - 0.25f * std::clamp(1 - edge / (len * 0.08f), 0.0f, 1.0f));
      c = mix(c, c * 1.35f + rgb(0.05f, 0.06f, 0.0f), std::clamp(vein_mid + vein_side, 0.0f, 1.0f));
      Rgba& p = img.at(x, y);
      float keep = 1 - a;
      p = {p.r * keep + c.r * a, p.g * keep + c.g * a, p.b * keep + c.b * a, std::max(p.a, a)};
    }
}

// A thick stroke of colour c from a to b (pixels), opaque.
void paint_stalk(Image& img, float ax, float ay, float bx, float by, float width, Rgba c) {
  float len = std::hypot(bx - ax, by - ay);
  int steps = int(len) + 1;
  for (int k = 0; k <= steps; ++k) {
    float f = float(k) / steps;
    float cx = ax + (bx - ax) * f, cy = ay + (by - ay) * f;
    float w = width * (1 - 0.5f * f);
    for (int y = int(cy - w - 1); y <= int(cy + w + 1); ++y)
      for (int x = int(cx - w - 1); x <= int(cx + w + 1); ++x) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        if (d > w) continue;
        float shade = 0.8f + 0.3f * (x + 0.5f - cx) / w;
        img.at(x, y) = {c.r * shade, c.g * shade, c.b * shade, 1};
      }
  }
}

}  // namespace

void make_surface_textures(MediaSet& media) {
  Image big = paint_bark(512, 71, rgb8(48, 40, 32), rgb8(120, 108, 92), 1.0f, rgb8(40, 70, 18), rgb8(150, 176, 52), 0);
  media.add_texture("Tree_big.jpg", big, encode_jpeg(big, 88));
  Image small = paint_bark(256, 72, rgb8(58, 50, 42), rgb8(128, 118, 104), 0.55f, rgb8(52, 80, 26), rgb8(140, 160, 60),
                           0.7f);
  media.add_texture("Tree_small.jpg", small, encode_jpeg(small, 88));

  // One leaf filling the picture as the leaf mesh maps it: u = 0.5 + x / 22,
  // v = (21 - y) / 42 in leaf space; the corners stay transparent.
  Image leaf(256, 256, {0.25f, 0.4f, 0.1f, 0});
  paint_leaf(leaf, 128, 256, 0, 256, 256.0f / 22 / (256.0f / 42), rgb8(52, 110, 30), rgb8(120, 160, 40), 81, 2.5f);
  media.add_texture("Leaves.dds", leaf, encode_dds_argb(leaf));

  // A sprig: a thin stalk with leaves alternating up it, on a transparent card
  // whose bottom centre is the sprig's base.
  Image sprig(512, 512, {0.2f, 0.35f, 0.1f, 0});
  Random rnd(82);
  const float base_x = 256, base_y = 512, top_x = 270, top_y = 40;
  for (int k = 0; k < 9; ++k) {
    float f = 0.15f + 0.85f * k / 8.0f;
    float sx = base_x + (top_x - base_x) * f + std::sin(f * 5) * 10, sy = base_y + (top_y - base_y) * f;
    float side = (k % 2 == 0) ? 1.0f : -1.0f;
    float angle = side * rnd.range(0.5f, 0.95f) * (1.1f - f * 0.5f);
    float len = rnd.range(150, 200) * (1.05f - f * 0.45f);
    Rgba base = mix(rgb8(40, 96, 26), rgb8(70, 120, 30), rnd.uniform());
    paint_leaf(sprig, sx, sy, angle, len, 0.75f, base, rgb8(130, 170, 50), 90 + uint32_t(k), 5.0f);
    if (k == 0) paint_stalk(sprig, base_x, base_y, top_x, top_y, 5, rgb8(70, 60, 40));
  }
  paint_leaf(sprig, top_x, top_y + 30, 0.05f, 60, 0.7f, rgb8(90, 140, 40), rgb8(150, 190, 60), 99, 5.0f);
  // Painted large, kept at the size it is seen at.
  Image sprig_small = resize(sprig, 256, 256);
  media.add_texture("Leaves_brunch.dds", sprig_small, encode_dds_argb(sprig_small));
}

}  // namespace mossvale::gen
