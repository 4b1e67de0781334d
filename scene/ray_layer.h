#pragma once
// The light rays drawn at a third of the frame's width and height into a
// texture of their own, which the kept frame adds as it is laid back
// (Device::lay_back_frame), each pixel from the layer's texel it falls in.
// The rays are soft light, so the reduced picture looks the same at a ninth
// of the drawing, and adding it costs no pass of its own. The layer has a
// depth buffer of its own too: whenever a frame is kept, the still forest is
// drawn into it once, so the branch and the twigs still hide the rays behind
// them. Where the device cannot draw into textures or keep frames, the rays
// are drawn as before.
//
// The parts drawn over the kept frame (the moving leaves, the spider, the
// insects) take their rays from a second layer as they are drawn
// (Device::set_screen_layer): the near rectangle's pass alone, the one
// between the eye and the web. Everything that moves stays between the two
// rectangles, so the near one lights it and the far one lies behind it, as
// the rays drawn in full after them would do.
//
// Why a third, read unfiltered, rather than a quarter, filtered: the edges
// where the branch hides the rays are hard, and a filtered read spreads them
// as a glow of two or three pixels over the branch, while three-pixel steps
// along them are hardly seen. At 1920 x 1080 the third is closer to the rays
// drawn in full (0.18 instead of 0.24 levels per channel on average) and the
// whole frame is cheaper, since on a software OpenGL the filtered read over
// every pixel cost more than drawing the rays into the larger layer.
#include <cstdint>
#include <memory>

namespace mossvale {

class Device;
class ForestLayers;
class LightRays;
class Texture;
class WorkProbe;

class RayLayer {
 public:
  // How much smaller than the frame, across and down.
  static constexpr std::uint32_t kReduction = 3;

  // Right after the forest layers kept the frame: the still forest into the
  // layer's depth, from the same view. Without success the layer is not used.
  void prepare(Device& device, const ForestLayers& layers);
  // The rays into the layer; the texture to add to the kept frame, or null
  // when there is no layer ready (then the rays are drawn in full). The
  // rays are drawn into it every other frame: from one frame to the next
  // they drift by under a pixel and brighten by a few levels at most, so a
  // layer one frame old is not seen, and half of their drawing is saved. With
  // `near_pass` 0 or 1 (LightRays::pass_between), that pass alone also goes
  // into a second layer, without the still forest's depth: the light that
  // falls on the parts drawn over the kept frame (near_texture()).
  const Texture* draw(Device& device, LightRays& rays, WorkProbe* probe, int near_pass = -1);
  // The kept frame went, or the device cannot add the layer.
  void forget() {
    ready_ = false;
    holds_rays_ = false;
    near_ready_ = false;
  }
  // Whether the next frame over the kept frame takes its rays from the layer.
  bool ready() const { return ready_; }
  // The near pass's layer as the last draw left it; null when it has none.
  const std::shared_ptr<Texture>& near_texture() const { return near_ready_ ? near_ : no_texture_; }
  void release_device_resources();

 private:
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Texture> near_;
  const std::shared_ptr<Texture> no_texture_;
  bool ready_ = false;
  bool near_ready_ = false;
  // The layer holds rays (not the still forest prepare drew into it), and
  // whether they are to be drawn again this frame.
  bool holds_rays_ = false;
  bool due_ = true;
};

}  // namespace mossvale
