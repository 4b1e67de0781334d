// Drawing a scene object's model: posed into the object's batch, one draw
// per material.
#include "creatures/scene_object.h"
#include "device/device.h"

namespace mossvale {

void SceneObject::draw() {
  Device* device = model.device();
  if (device == nullptr) return;
  Matrix4 world;
  device->get_transform(D3DTS_WORLD, world);
  draw_posed(*device, world);
}

void SceneObject::draw_posed(Device& device, const Matrix4& world) {
  batch.clear();
  model.add_to_batch(batch, world);
  batch.draw(device);
}

}  // namespace mossvale
