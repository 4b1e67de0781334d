// Drawing a creature population: every individual through the shared model,
// posed with its own animation state and placed by its own world matrix.
#include "creatures/creature.h"
#include "device/device.h"

namespace mossvale {

void Creature::draw() {
  Device* device = model.device();
  if (device == nullptr) return;
  Matrix4 saved;
  device->get_transform(D3DTS_WORLD, saved);
  for (CreatureInstance& instance : instances) {
    // The step has already moved the individual's animation on; posing the
    // frames for it changes no simulation state.
    model.play(instance.animation);
    model.advance(0.0f);
    device->set_transform(D3DTS_WORLD, instance.world);
    model.draw();
  }
  device->set_transform(D3DTS_WORLD, saved);
}

}  // namespace mossvale
