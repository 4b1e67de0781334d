#pragma once
// Pictures of a headless weaving run, drawn offscreen: the forest model, the
// web's links as thin lines and the spider; one frame or a strip of frames
// spread evenly over the run, side by side.
#include <cstdint>
#include <string>

namespace mossvale::tool {

struct SpiderPictureOptions {
  std::string out;
  int width = 800;
  int height = 600;
  float seconds = 1500.0f;  // the last frame's simulated time
  int frames = 1;           // frames spread over the seconds (the last at `seconds`)
  bool follow = false;      // a close view that follows the spider
  std::uint32_t seed = 1;
  int rate = 60;
};

// Returns the process exit code.
int render_spider_pictures(const SpiderPictureOptions& options);

}  // namespace mossvale::tool
