// Drawing the spider: the model at its placement (the thread being laid is
// drawn from the ribbon the step built).
#include "device/device.h"
#include "spider/spider.h"

namespace mossvale {

void Spider::draw() {
  Device* device = model.device();
  if (device == nullptr) return;
  Matrix4 saved;
  device->get_transform(D3DTS_WORLD, saved);
  device->set_transform(D3DTS_WORLD, world);
  SceneObject::draw();
  device->set_transform(D3DTS_WORLD, saved);
}

}  // namespace mossvale
