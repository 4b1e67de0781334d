#pragma once
// Drawing the web's ribbons: the radius and spiral textures, the three thread
// materials, and the draw calls. The ribbons themselves are built while
// stepping (cobweb/ribbons.h); this only hands them to the device. The
// spider draws the thread it is laying with draw_ribbon_buffer and the same
// textures and materials.
#include "cobweb/cobweb.h"
#include "cobweb/ribbons.h"
#include "device/device.h"

namespace mossvale {

Material radii_material();
Material spiral_material();
Material frame_material();

// A thread material with its diffuse colour times brightness (drawn_brightness
// of the ribbon it is drawn with).
Material dimmed(Material material, float brightness);

class WebDraw {
 public:
  // Textures made by the caller from "radii.jpg" and "spirals.jpg"; a null
  // texture draws those ribbons untextured.
  void create_device_resources(Device& device, TexturePtr radii, TexturePtr spiral);
  void release_device_resources();

  // Under the web's placing matrix, blended by colour, without depth writes.
  void draw(const Cobweb& web, const WebRibbons& ribbons);

  Device* device() const { return device_; }
  const TexturePtr& radii_texture() const { return radii_texture_; }
  const TexturePtr& spiral_texture() const { return spiral_texture_; }

 private:
  Device* device_ = nullptr;
  TexturePtr radii_texture_;
  TexturePtr spiral_texture_;
};

// One indexed triangle-list call from client memory; an empty buffer draws nothing.
void draw_ribbon_buffer(Device& device, const RibbonBuffer& buffer);

}  // namespace mossvale
