// The clock glyphs (white on black, a clean segmented digital face with a soft
// glow) and the loading picture with the product name.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/gen/media.h"
#include "tools/gen/noise.h"
#include "tools/gen/text.h"
#include "tools/gen/vecmath.h"

namespace mossvale::gen {

namespace {

struct Stroke {
  float x0, y0, x1, y1;  // in the glyph cell: x 0..1 left to right, y 0..1 top to bottom
};

// Seven segments of a digit cell, with the classic lettering:
// a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
std::vector<Stroke> segments(const char* on) {
  const float l = 0.1f, r = 0.9f, t = 0.06f, m = 0.5f, b = 0.94f, gap = 0.07f;
  std::vector<Stroke> out;
  for (const char* p = on; *p; ++p) switch (*p) {
      case 'a': out.push_back({l + gap, t, r - gap, t}); break;
      case 'b': out.push_back({r, t + gap, r, m - gap}); break;
      case 'c': out.push_back({r, m + gap, r, b - gap}); break;
      case 'd': out.push_back({l + gap, b, r - gap, b}); break;
      case 'e': out.push_back({l, m + gap, l, b - gap}); break;
      case 'f': out.push_back({l, t + gap, l, m - gap}); break;
      case 'g': out.push_back({l + gap, m, r - gap, m}); break;
    }
  return out;
}

// Draws capsule strokes white on black into a size x size picture; the cell
// sits in the left part so that glyphs placed at 0.79 of their width apart
// do not touch.
Image render_glyph(const std::vector<Stroke>& strokes, std::vector<std::pair<float, float>> dots, int size) {
  const float cx0 = 0.14f, cx1 = 0.66f, cy0 = 0.12f, cy1 = 0.88f, slant = 0.06f;
  const float half = 0.045f * size;  // stroke half width in pixels
  Image img(size, size, rgb(0, 0, 0));
  auto to_px = [&](float x, float y) {
    float px = (cx0 + (cx1 - cx0) * x + slant * (0.5f - y)) * size;
    float py = (cy0 + (cy1 - cy0) * y) * size;
    return std::pair<float, float>{px, py};
  };
  Image core(size, size, rgb(0, 0, 0));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float px = x + 0.5f, py = y + 0.5f, best = 1e9f;
      for (const Stroke& s : strokes) {
        auto [ax, ay] = to_px(s.x0, s.y0);
        auto [bx, by] = to_px(s.x1, s.y1);
        float dx = bx - ax, dy = by - ay;
        float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / std::max(1e-6f, dx * dx + dy * dy), 0.0f, 1.0f);
        best = std::min(best, std::hypot(px - ax - dx * t, py - ay - dy * t));
      }
      for (auto [dx, dy] : dots) {
        auto [ax, ay] = to_px(dx, dy);
        best = std::min(best, std::hypot(px - ax, py - ay) - half * 0.3f);
      }
      float v = std::clamp(half - best + 0.5f, 0.0f, 1.0f);
      core.at(x, y) = rgb(v, v, v);
    }
  Image glow = core;
  blur(glow, size * 0.06f);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    float v = std::min(1.0f, core.pixels[i].r + glow.pixels[i].r * 0.55f);
    img.pixels[i] = rgb(v, v, v);
  }
  return img;
}

}  // namespace

void make_clock_glyphs(MediaSet& media) {
  const int size = 64;
  const char* digit_segments[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"};
  for (int d = 0; d < 10; ++d)
    media.add("media452/Digits/digit_" + std::to_string(d) + ".jpg",
              encode_jpeg(render_glyph(segments(digit_segments[d]), {}, size), 92));
  media.add("media452/Digits/digit_A.jpg", encode_jpeg(render_glyph(segments("abcefg"), {}, size), 92));
  media.add("media452/Digits/digit_P.jpg", encode_jpeg(render_glyph(segments("abefg"), {}, size), 92));
  // M: the two outer uprights and a V from the top corners to the middle.
  std::vector<Stroke> m = segments("bcef");
  m.push_back({0.12f, 0.1f, 0.5f, 0.55f});
  m.push_back({0.88f, 0.1f, 0.5f, 0.55f});
  media.add("media452/Digits/digit_M.jpg", encode_jpeg(render_glyph(m, {}, size), 92));
  media.add("media452/Digits/digit_ddot.jpg", encode_jpeg(render_glyph({}, {{0.5f, 0.3f}, {0.5f, 0.72f}}, size), 92));
  media.add("media452/Digits/digit_dot.jpg", encode_jpeg(render_glyph({}, {{0.5f, 0.92f}}, size), 92));
}

void make_loader_picture(MediaSet& media) {
  const int w = 1024, h = 768;
  Image img(w, h);
  // Deep green dusk with a soft light behind the title.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float fx = float(x) / w, fy = float(y) / h;
      float n = fractal_noise(fx * 4, fy * 3, 4, 601);
      Rgba c = mix(rgb8(14, 34, 24), rgb8(4, 10, 8), std::clamp(fy * 0.8f + (n - 0.5f) * 0.4f, 0.0f, 1.0f));
      float d = std::hypot(fx - 0.5f, (fy - 0.45f) * 1.3f);
      img.at(x, y) = c + rgb8(90, 130, 80) * (std::exp(-d * d * 9) * 0.5f);
    }
  // A web in the upper right corner: radii and a spiral of fine threads.
  Image web(w, h, {0, 0, 0, 0});
  const float hx = 900, hy = 110;
  auto line = [&](float x0, float y0, float x1, float y1, float a) {
    int n = int(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int k = 0; k <= n; ++k) {
      float t = float(k) / n;
      int x = int(x0 + (x1 - x0) * t), y = int(y0 + (y1 - y0) * t);
      if (x >= 0 && y >= 0 && x < w && y < h) web.at(x, y) = {1, 1, 1, std::max(web.at(x, y).a, a)};
    }
  };
  const int radii = 18;
  for (int i = 0; i < radii; ++i) {
    float a = 2 * kPi * i / radii;
    line(hx, hy, hx + std::cos(a) * 420, hy + std::sin(a) * 420, 0.5f);
  }
  for (float r = 14; r < 380; r += 11)
    for (int i = 0; i < radii; ++i) {
      float a0 = 2 * kPi * i / radii, a1 = 2 * kPi * (i + 1) / radii;
      float r0 = r + 11.0f * i / radii, r1 = r + 11.0f * (i + 1) / radii;
      line(hx + std::cos(a0) * r0, hy + std::sin(a0) * r0, hx + std::cos(a1) * r1, hy + std::sin(a1) * r1,
           0.35f * (1 - r / 400));
    }
  for (Rgba& p : web.pixels) p = {0.75f, 0.85f, 0.75f, p.a * 0.6f};
  composite_over(img, web);

  const std::string title = "Mossvale 3D Screensaver";
  int tw = text_width(title, kSerifFont, 64);
  draw_text(img, title, kSerifFont, 64, (w - tw) / 2.0f + 2, 392, rgb(0, 0, 0));
  draw_text(img, title, kSerifFont, 64, (w - tw) / 2.0f, 390, rgb8(226, 236, 206));
  const std::string studio = "QUILLFEN Studio";
  draw_text(img, studio, kSansFont, 26, (w - text_width(studio, kSansFont, 26)) / 2.0f, 440, rgb8(150, 176, 140));
  const std::string loading = "Loading...";
  draw_text(img, loading, kSansFont, 22, (w - text_width(loading, kSansFont, 22)) / 2.0f, 680, rgb8(170, 190, 160));
  media.add("media452/Notification/Loader.jpg", encode_jpeg(img, 90));
}

}  // namespace mossvale::gen
