/*
 * Turns the time and the frame rate into glyph placements, fitted to the viewport's shape and
 * size, and draws each placement as a shadow quad and a coloured quad over the scene. It also
 * draws the loading picture without distortion, into the viewport or into each head.
 * fit_glyph_layout and fit_picture only compute fractions, and clock_glyphs and fps_glyphs only
 * turn text into placements. Overlay::draw chains them, and add_glyph turns each placement into
 * two GlyphDraws. These go to the per-head GlyphLayer, or are drawn one by one. Glyph textures
 * come from load_glyphs, and the loading quad from show_loading_screen.
 */
#include "device/overlay.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "assets/media_archives.h"
#include "device/texture_store.h"
#include "device/buffer_pool.h"
#include "device/glyph_layer.h"
#include "device/texture_loader.h"

namespace mossvale {

// The order must agree with the kGlyph constants, because load_glyphs stores the texture of entry
// i as glyph i.
const std::array<const char*, kGlyphCount> kGlyphFileNames = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",   "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG",    "digit_8.JPG",   "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};

namespace {
// Maps '0'..'9' to 0..9. Because ':' follows '9' in ASCII, ':' maps to 10, which is kGlyphColon.
// Any other character gives a number outside 0..10, for example '.' gives -2, so callers must
// filter the result.
int glyph_of(char c) { return c - '0'; }
}  // namespace

// localtime_r fills a local tm, so no shared static is used. The 16-byte buffer holds the eight
// characters and the NUL.
std::string local_time_string() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::optional<GlyphLayout> fit_glyph_layout(const GlyphLayout& layout, float width, float height) {
  // The negated comparisons also reject NaN, so a zero, negative or NaN size gives no layout.
  if (!(width > 0.0f) || !(height > 0.0f)) return std::nullopt;
  // Horizontal fractions shrink on a wider screen and grow on a taller one,
  // so that a glyph is as many pixels wide as it is at 4:3 for its height.
  const float sideways = (4.0f * height) / (3.0f * width);
  // Example: on 160x120, the glyph is 0.06375*120 = 7.65 pixels tall, so grow = 12/7.65 ≈ 1.57 and
  // the glyphs are drawn 12 pixels tall. On 1080 rows, grow stays 1.
  const float grow = std::max(1.0f, kLeastGlyphPixels / (layout.glyph_height * height));
  // A 4:3 viewport of 189 or more rows gets the layout back unchanged.
  if (sideways == 1.0f && grow == 1.0f) return layout;
  GlyphLayout fitted = layout;
  fitted.glyph_height = layout.glyph_height * grow;
  fitted.glyph_width = layout.glyph_width * sideways * grow;
  // The clock's distances from the right and bottom edges are scaled, so it stays tied to the
  // bottom-right corner. On 1920x1080, clock_x = 1 - 0.31*0.75 = 0.7675.
  fitted.clock_x = 1.0f - (1.0f - layout.clock_x) * sideways * grow;
  fitted.clock_y = 1.0f - (1.0f - layout.clock_y) * grow;
  // The readout's distances from the left and top edges are scaled, which ties it to the top-left
  // corner.
  fitted.fps_x = layout.fps_x * sideways * grow;
  fitted.fps_y = layout.fps_y * grow;
  // The 12-hour clock, the wider form, starts two advances left of the
  // 24-hour one; it and the readout above it must both fit.
  const float clock_left = fitted.clock_x - 2.0f * fitted.glyph_width * fitted.advance;
  // The factor 1.07 is the shadow's enlargement in add_glyph, so it is the readout's shadowed
  // bottom that must stay above the clock.
  const float fps_bottom = fitted.fps_y + fitted.glyph_height * 1.07f;
  if (clock_left < 0.0f || fps_bottom > fitted.clock_y) return std::nullopt;
  return fitted;
}

PictureFrame fit_picture(float picture_w, float picture_h, float view_w, float view_h) {
  PictureFrame frame;
  // Any size that is not positive, NaN included, leaves the default frame, which is the whole
  // viewport.
  if (!(picture_w > 0.0f) || !(picture_h > 0.0f) || !(view_w > 0.0f) || !(view_h > 0.0f)) return frame;
  const float picture_aspect = picture_w / picture_h, view_aspect = view_w / view_h;
  // Example: a 640x480 picture (1.333) in 1920x1080 (1.778) gives width 0.75 and x 0.125, so the
  // bars are left and right. Equal aspects keep the full frame.
  if (view_aspect > picture_aspect) {
    frame.width = picture_aspect / view_aspect;
    frame.x = (1.0f - frame.width) / 2.0f;
  } else if (view_aspect < picture_aspect) {
    // On a taller view the height shrinks instead and y centres it, leaving bars above and below.
    frame.height = view_aspect / picture_aspect;
    frame.y = (1.0f - frame.height) / 2.0f;
  }
  return frame;
}

std::vector<GlyphPlacement> clock_glyphs(std::string_view time, bool clock_24h, const GlyphLayout& layout) {
  std::vector<GlyphPlacement> out;
  // Only positions 0..7 are read, so a shorter string gives no glyphs.
  if (time.size() < 8) return out;
  // The step is the distance between the left edges of neighbouring glyphs. With the default
  // advance of 0.79, neighbours overlap.
  const float step = layout.glyph_width * layout.advance;
  // Only digits and colons become glyphs; anything else is left out.
  auto valid = [](int g) { return g >= 0 && g <= kGlyphColon; };
  if (clock_24h) {
    for (int k = 0; k < 8; ++k) {
      const int g = glyph_of(time[static_cast<std::size_t>(k)]);
      if (valid(g)) out.push_back({g, layout.clock_x + static_cast<float>(k) * step, layout.clock_y});
    }
    return out;
  }
  // The ten 12-hour glyphs (eight plus AM/PM) then end at clock_x + 8 steps, the same right edge
  // as the eight 24-hour glyphs.
  const float x0 = layout.clock_x - 2.0f * step;
  int h = (time[0] - '0') * 10 + (time[1] - '0');
  bool pm = false;
  int d0 = time[0] - '0', d1 = time[1] - '0';
  // Examples: "13:05:09" gives h = 1, d0 = 0 and d1 = 1, so "1:05:09 PM" is drawn. "12:30:00"
  // keeps 12 and gets PM. "00:30:00" becomes "12:30:00 AM".
  if (h >= 12) {
    // Noon to one o'clock is PM (12:30 PM), not AM.
    pm = true;
    if (h > 12) h -= 12;
    d0 = h < 10 ? 0 : 1;
    d1 = h < 10 ? h : h - 10;
  } else if (h == 0) {
    d0 = 1;
    d1 = 2;
  }
  for (int k = 0; k < 8; ++k) {
    int g = k == 0 ? d0 : k == 1 ? d1 : glyph_of(time[static_cast<std::size_t>(k)]);
    // The first slot is left empty, not closed up, so every other glyph keeps its place.
    if (k == 0 && g == 0) continue;  // a blank leading zero
    if (valid(g)) out.push_back({g, x0 + static_cast<float>(k) * step, layout.clock_y});
  }
  out.push_back({pm ? kGlyphP : kGlyphA, x0 + 8.0f * step, layout.clock_y});
  out.push_back({kGlyphM, x0 + 9.0f * step, layout.clock_y});
  return out;
}

std::vector<GlyphPlacement> fps_glyphs(int fps_value, const GlyphLayout& layout) {
  std::vector<GlyphPlacement> out;
  char text[16];
  // "%i" of any int, sign included, fits the 16 bytes.
  std::snprintf(text, sizeof text, "%i", fps_value);
  const float step = layout.glyph_width * layout.advance;
  for (int k = 0; text[k] != '\0'; ++k) {
    // A character below '0', such as the minus sign of a negative value, gets the dot glyph. Every
    // character yields one placement, and none is filtered.
    const int g = text[k] < '0' ? kGlyphDot : glyph_of(text[k]);
    out.push_back({g, layout.fps_x + static_cast<float>(k) * step, layout.fps_y});
  }
  return out;
}

void Overlay::show_loading_screen(Device& device, LogSink& log, int& frame_parity, std::span<const Viewport> heads) {
  BufferPool& pool = buffer_pool();
  quad_ = -1;
  pool.create_vertex_buffer(quad_, kScreenVertexFvf, 4);
  // Writes the four strip corners with white diffuse and their UVs. If lock returns null, this
  // fill is skipped.
  if (std::uint8_t* p = pool.lock(quad_)) {
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      ScreenVertex v = overlay_vertex();
      v.diffuse = 0xFFFFFFFF;
      v.u = uv[i][0];
      v.v = uv[i][1];
      std::memcpy(p + i * sizeof(ScreenVertex), &v, sizeof v);
    }
    pool.unlock(quad_);
  }

  TexturePtr loading;
  // The picture's own proportions, known when it loaded at its own size.
  float picture_w = 0.0f, picture_h = 0.0f;
  const std::vector<std::uint8_t> picture = extract_media_entry("Notification\\Loader.jpg");
  if (!picture.empty()) {
    const std::uint8_t* bytes = picture.data();
    const std::size_t size = picture.size();
    // The first call keeps the picture's own size and format. If it fails, a 128x128 R5G6B5
    // texture is tried, and picture_w/h stay 0. fit_picture then gives the whole viewport, which
    // stretches the picture.
    if (failed(create_texture_from_file_in_memory_ex(device, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0,
                                                     D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                     loading))) {
      create_texture_from_file_in_memory_ex(device, bytes, size, 128, 128, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, loading);
    } else if (loading) {
      picture_w = static_cast<float>(loading->width());
      picture_h = static_cast<float>(loading->height());
    }
  }
  log.line("Load Loading Texture complete.");
  Viewport viewport;
  device.get_viewport(viewport);
  const PictureFrame frame =
      fit_picture(picture_w, picture_h, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
  // Between heads, or where the picture leaves bars, the screen is black.
  const bool bars = !heads.empty() || frame.width < 1.0f || frame.height < 1.0f;
  auto draw_picture = [&](const PictureFrame& at) {
    pool.write_screen_quad(quad_, at.x, at.y, at.width, at.height, 0xFFFFFFFF, 0, 0, 1, 1);
    pool.select(0, quad_);
    device.set_texture(0, loading);
    device.draw_primitive(D3DPT_TRIANGLESTRIP, 0, 2);
  };
  // Each pass presents once, so frame_parity flips twice and ends at the value it had on entry.
  for (int pass = 0; pass < 2; ++pass) {
    device.clear(0, nullptr, bars ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device.begin_scene();
    // Depth is switched off so that no leftover depth hides the quad, and it is switched back on
    // before end_scene.
    device.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
    if (heads.empty()) {
      draw_picture(frame);
    } else {
      for (const Viewport& head : heads) {
        // A head whose viewport the device refuses is skipped.
        if (failed(device.set_viewport(head))) continue;
        pool.bind_device(&device);  // the quad is placed on the head's viewport
        draw_picture(fit_picture(picture_w, picture_h, static_cast<float>(head.width), static_cast<float>(head.height)));
      }
      // Restores the whole viewport and rebinds the pool, so later quads are placed on the whole
      // back buffer again.
      device.set_viewport(viewport);
      pool.bind_device(&device);
    }
    device.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
    device.end_scene();
    frame_parity ^= 1;
    device.present();
  }
  log.line("Draw Loading Screen complete.");
  // Stage 0 is unbound before the texture is dropped, so no stage is left pointing at the loading
  // picture.
  device.set_texture(0, nullptr);
  loading.reset();
  log.line("Unload Loading Data complete.");
  log.line("");
}

void Overlay::load_glyphs(LogSink& log) {
  for (int i = 0; i < kGlyphCount; ++i) {
    const std::string entry = std::string("Digits\\") + kGlyphFileNames[static_cast<std::size_t>(i)];
    const std::vector<std::uint8_t> bytes = extract_media_entry(entry);
    // A glyph whose entry is missing or empty keeps entry -1.
    if (bytes.empty()) continue;
    glyphs_[static_cast<std::size_t>(i)] = texture_store().load_from_memory(
        bytes.data(), bytes.size(), kGlyphFileNames[static_cast<std::size_t>(i)], "Digits\\");
  }
  log.line("Load Digit textures complete");
}

void Overlay::add_glyph(std::vector<GlyphDraw>& out, const GlyphLayout& layout, int glyph, float x, float y) const {
  const Viewport& viewport = buffer_pool().viewport();
  const int entry = glyphs_[static_cast<std::size_t>(glyph)];
  GlyphDraw shadow{entry, true, {}};
  GlyphDraw lit{entry, false, {}};
  // Both quads start from overlay_vertex, and place_screen_quad then sets their corners.
  for (GlyphDraw* g : {&shadow, &lit}) std::fill(std::begin(g->quad), std::end(g->quad), overlay_vertex());
  // A slightly larger darkening shadow, then the glyph added in the clock colour.
  place_screen_quad(shadow.quad, viewport, x, y, layout.glyph_width * 1.07f, layout.glyph_height * 1.07f, 0xFFFFFFFF,
                    0, 0, 1, 1);
  // The colour is packed as opaque ARGB. Example: red 255, green 128 and blue 0 give 0xFFFF8000.
  // The shadow shares the corner at x, y and is 7% larger.
  const std::uint32_t colour = 0xFF000000u | (std::uint32_t{layout.red} << 16) | (std::uint32_t{layout.green} << 8) | layout.blue;
  place_screen_quad(lit.quad, viewport, x, y, layout.glyph_width, layout.glyph_height, colour, 0, 0, 1, 1);
  // The shadow goes first so that the glyph is drawn over it.
  out.push_back(shadow);
  out.push_back(lit);
}

GlyphLayer& Overlay::layer_for(const Viewport& viewport) {
  // All four fields must match exactly, so any change of size or position gets a new layer.
  auto same = [&](const HeadLayer& h) {
    return h.viewport.x == viewport.x && h.viewport.y == viewport.y && h.viewport.width == viewport.width &&
           h.viewport.height == viewport.height;
  };
  auto it = std::find_if(layers_.begin(), layers_.end(), same);
  if (it != layers_.end()) return it->layer;
  // Viewports come and go with the window's size: keep a few heads' worth.
  if (layers_.size() >= 8) layers_.clear();
  layers_.push_back(HeadLayer{viewport, {}});
  return layers_.back().layer;
}

void Overlay::release_layers() { layers_.clear(); }

void Overlay::draw(Device& device, const GlyphLayout& layout, const OverlaySettings& settings, int fps_value) {
  // An empty clock function falls back to the local time.
  const std::string time = clock ? clock() : local_time_string();
  Viewport viewport;
  device.get_viewport(viewport);
  const std::optional<GlyphLayout> fitted =
      fit_glyph_layout(layout, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
  draws_.clear();
  // With no fitted layout, draws_ stays empty, but the render states below are still switched.
  if (fitted && settings.show_time) {
    for (const GlyphPlacement& g : clock_glyphs(time, settings.clock_24h, *fitted))
      add_glyph(draws_, *fitted, g.glyph, g.x, g.y);
  }
  if (fitted && settings.show_fps) {
    for (const GlyphPlacement& g : fps_glyphs(fps_value, *fitted)) add_glyph(draws_, *fitted, g.glyph, g.x, g.y);
  }
  device.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  device.set_render_state(D3DRS_ALPHABLENDENABLE, 1);
  device.set_texture(0, nullptr);
  // The layer is chosen by the buffer pool's viewport, not the device viewport read above. If
  // layers are off or the layer's draw returns false, each GlyphDraw is drawn directly, in order.
  if (!draw_through_layers || !layer_for(buffer_pool().viewport()).draw(device, draws_))
    for (const GlyphDraw& g : draws_) draw_glyph(device, g);
  // Z is left on and blending off, whatever they were before draw was called.
  device.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  device.set_render_state(D3DRS_ALPHABLENDENABLE, 0);
}

}  // namespace mossvale
