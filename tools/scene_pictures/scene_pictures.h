#pragma once
// The still pictures of the scene (the preview window's picture and the
// settings dialog's) taken from the scene itself: the saver's scene and
// device drawn off-screen, from a fixed seed, with the web grown on from the
// half-finished state until the spider has woven its spiral, at a fixed
// scene time after that. The same media give the same bytes on every run.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/asset_texture.h"
#include "tools/gen/image.h"

namespace mossvale::scene_pictures {

inline constexpr std::uint32_t kSeed = 20261217;
// The scene is drawn this many times larger than the largest picture, then
// shrunk by averaging, so that threads a pixel wide stay visible and smooth.
inline constexpr int kOversample = 4;
// Scene time after the web is finished, so that the spider has settled.
inline constexpr float kSettleSeconds = 6.0f;
// Weaving longer than this (scene time) means something is wrong.
inline constexpr float kWeaveLimitSeconds = 3600.0f;

struct PictureRequest {
  std::string name;  // file name, e.g. "BITMAP_432.bmp"
  int width = 0;
  int height = 0;
};

struct PictureResult {
  bool ok = false;
  std::string error;
  float woven_at = 0.0f;  // scene time when the spider finished the web
  float drawn_at = 0.0f;  // scene time of the picture
  std::vector<gen::Image> pictures;  // one per request, in order
};

// Grows the web and draws the scene once at `kOversample` times the largest
// request, with the saver's camera and projection; each picture is the
// middle of that frame at the request's proportions, shrunk to its size.
PictureResult make_scene_pictures(const AssetSource& assets, int background,
                                  const std::vector<PictureRequest>& requests);

// The middle of `frame` with the proportions of width x height, shrunk to
// that size by averaging.
gen::Image centre_crop(const gen::Image& frame, int width, int height);

}  // namespace mossvale::scene_pictures
