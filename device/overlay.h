#pragma once
// The screen-space drawing over the scene: the loading screen, the clock and
// the frame-rate readout. The clock and the readout are made of fifteen glyph
// pictures (digits, colon, dot, A, M, P) from the media archive, each drawn
// twice: a slightly larger darkening shadow, then added in the clock colour.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/device.h"
#include "device/glyph_layer.h"
#include "platform/log_sink.h"

namespace mossvale {

// Glyph indices: 0 ... 9 digits, then colon, dot, A, M, P.
constexpr int kGlyphColon = 10;
constexpr int kGlyphDot = 11;
constexpr int kGlyphA = 12;
constexpr int kGlyphM = 13;
constexpr int kGlyphP = 14;
constexpr int kGlyphCount = 15;
// The archive entry names under the folder "Digits\".
extern const std::array<const char*, kGlyphCount> kGlyphFileNames;

// Where the clock and the frame-rate readout go, in fractions of the
// viewport, and the clock's colour. (The shell keeps one of these and hands it
// to the graphics host by reference each frame.)
struct GlyphLayout {
  float glyph_height = 0.06375f;
  float glyph_width = 0.047f;
  float advance = 0.79f;
  float clock_x = 0.69f;
  float clock_y = 0.92f;
  float fps_x = 0.01f;
  float fps_y = 0.01f;
  std::uint8_t red = 255, green = 255, blue = 255;  // clock colour
};

// The glyphs' least height on the screen in pixels: smaller, the digits blur
// into smudges (a small host window, such as XScreenSaver's preview).
inline constexpr float kLeastGlyphPixels = 12.0f;

// The layout as drawn on a viewport of width x height pixels. The layout's
// fractions are made for a 4:3 picture; on any other shape the glyphs keep
// their 4:3 proportions (their width follows the height), the clock keeps its
// distance from the right edge and the readout from the left, both in glyph
// widths. Where the glyphs would be less than kLeastGlyphPixels tall they are
// drawn that tall, still anchored to their corners (bottom right, top left).
// None when even so the 12-hour clock would not fit across the viewport (a
// window about 60 pixels wide or less): nothing is drawn there.
std::optional<GlyphLayout> fit_glyph_layout(const GlyphLayout& layout, float width, float height);

// Where a picture of picture_w x picture_h shows whole and undistorted in a
// viewport of view_w x view_h, centred, as fractions of the viewport (the
// rest is left black). The whole viewport when a size is not positive.
struct PictureFrame {
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
};
PictureFrame fit_picture(float picture_w, float picture_h, float view_w, float view_h);

// What the overlay shows.
struct OverlaySettings {
  bool show_time = true;   // "ShowTime"
  bool clock_24h = true;   // "DigClock_24H"
  bool show_fps = false;   // "ShowFPS"
};

struct GlyphPlacement {
  int glyph = 0;
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const GlyphPlacement&, const GlyphPlacement&) = default;
};

// Where the clock's glyphs go for the time "HH:MM:SS" (24- or 12-hour form).
std::vector<GlyphPlacement> clock_glyphs(std::string_view time_hhmmss, bool clock_24h, const GlyphLayout& layout);
// Where the frame-rate readout's glyphs go.
std::vector<GlyphPlacement> fps_glyphs(int fps_value, const GlyphLayout& layout);
// The local time as "HH:MM:SS".
std::string local_time_string();

class Overlay {
 public:
  GlyphLayout layout;  // used by draw(device, settings, fps_value)
  // Where the time comes from; local_time_string unless pinned (snapshots).
  std::function<std::string()> clock = &local_time_string;

  // The loading screen: makes the overlay's quad in the buffer pool, shows
  // "Notification\Loader.jpg" of the media archive twice (once per buffer of
  // the swap chain), toggling frame_parity at each present. The picture keeps
  // its proportions: whole and centred, with black bars on the sides of a
  // wider screen or above and below on a taller one. With `heads` (several
  // screens drawn through one back buffer), the picture is fitted into each
  // head's viewport in turn, the whole back buffer cleared first.
  void show_loading_screen(Device& device, LogSink& log, int& frame_parity, std::span<const Viewport> heads = {});
  // The fifteen glyph textures into the texture store.
  void load_glyphs(LogSink& log);
  // The clock and the frame rate; switches z off and blending on around them.
  // The layout is fitted to the device's viewport (fit_glyph_layout).
  void draw(Device& device, const OverlaySettings& settings, int fps_value) {
    draw(device, layout, settings, fps_value);
  }
  void draw(Device& device, const GlyphLayout& at, const OverlaySettings& settings, int fps_value);

  // The glyphs go through two small textures made again only when the text
  // changes (glyph_layer.h); false: every glyph drawn straight over the
  // frame, two draws each (the picture the layers stand for).
  bool draw_through_layers = true;
  // Drops the layers' textures (before the device goes).
  void release_layers();
  // The glyph draws of the last draw(), in order (inspection).
  const std::vector<GlyphDraw>& last_draws() const { return draws_; }

  int quad_handle() const { return quad_; }
  // Texture-store entry of a glyph; -1 when its picture could not be extracted.
  int glyph_entry(int glyph) const { return glyphs_[static_cast<std::size_t>(glyph)]; }

 private:
  // Appends the glyph's two draws (shadow, then the glyph) at x, y.
  void add_glyph(std::vector<GlyphDraw>& out, const GlyphLayout& at, int glyph, float x, float y) const;
  // The layer of the viewport the glyphs are placed on (one per head).
  GlyphLayer& layer_for(const Viewport& viewport);
  struct HeadLayer {
    Viewport viewport;
    GlyphLayer layer;
  };
  int quad_ = -1;
  std::vector<GlyphDraw> draws_;
  std::vector<HeadLayer> layers_;
  std::array<int, kGlyphCount> glyphs_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace mossvale
