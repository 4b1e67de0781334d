// Drawing a creature population: every individual in sight posed with its
// own animation state and placed by its own world matrix, all of them
// gathered into one batch and drawn in one draw per material. An individual
// small on the screen is drawn from its model's coarse twin.
#include <cmath>

#include "creatures/creature.h"
#include "device/device.h"
#include "device/math/geometry.h"

namespace mossvale {

namespace {

// How far a posed individual may reach beyond its display radius: the
// ladybird's open wings and the legs stretched in a stride.
constexpr float kPoseReach = 2.0f;

}  // namespace

void Creature::draw() {
  Device* device = model.device();
  if (device == nullptr) return;
  Matrix4 view, projection;
  device->get_transform(D3DTS_VIEW, view);
  device->get_transform(D3DTS_PROJECTION, projection);
  Viewport viewport;
  device->get_viewport(viewport);
  const Matrix4 view_projection = view * projection;
  const ViewVolume sight(view_projection);
  // Without a usable view or size every individual is drawn, in full.
  const bool cull = !sight.empty() && display_radius > 0.0f;
  batch.clear();
  for (CreatureInstance& instance : instances) {
    const Vec3 centre = transform_point(Vec3(), instance.world);
    if (cull && !sight.sees(centre, display_radius * kPoseReach)) continue;
    const bool far = cull && on_screen_radius(centre, display_radius, view_projection, projection,
                                              static_cast<float>(viewport.height)) < kFarDetailPixels;
    // The step has already moved the individual's animation on; posing the
    // frames for it changes no simulation state.
    model.play(instance.animation);
    model.advance(0.0f);
    model.add_to_batch(batch, instance.world, far);
  }
  batch.draw(*device);
}

}  // namespace mossvale
