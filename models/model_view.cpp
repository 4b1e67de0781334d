/*
 * Sets up the device so a model centred on the origin fills the view: an identity world matrix, a
 * camera on a fixed diagonal at a distance derived from the bounding radius, a depth range that
 * brackets the sphere, and one white directional light with ambient fill.
 */
#include "models/model_view.h"

#include <algorithm>

#include "device/math/elementary.h"
#include "device/math/matrix_builders.h"

namespace mossvale {

void set_model_view(Device& device, float bounding_radius, std::uint32_t width, std::uint32_t height) {
  // A zero or tiny radius is raised to 1e-3 so the distance and both depth planes stay positive.
  const float r = std::max(bounding_radius, 1e-3f);
  const float fov = kQuarterPi;
  // Distance at which the sphere fits the vertical field of view, with a margin.
  const float distance = 1.15f * r / float_sin(fov / 2);
  device.set_transform(D3DTS_WORLD, Matrix4{});
  device.set_transform(D3DTS_VIEW,
                       matrix_look_at_lh(vec_normalized(Vec3(-0.35f, 0.35f, -1.0f)) * distance, Vec3(0, 0, 0), Vec3(0, 1, 0)));
  // A zero height falls back to a square aspect instead of dividing by zero.
  const float aspect = height ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  // The near plane lies 2r in front of the centre but never closer than 1% of the distance, so it
  // stays positive; the far plane lies 2r behind the centre.
  device.set_transform(D3DTS_PROJECTION,
                       matrix_perspective_fov_lh(fov, aspect, std::max(distance - 2 * r, distance * 0.01f),
                                                 distance + 2 * r));
  Light light;
  light.type = D3DLIGHT_DIRECTIONAL;
  light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.specular = {1.0f, 1.0f, 1.0f, 1.0f};
  light.direction = vec_normalized(Vec3(0.4f, -0.5f, 1.0f));
  device.set_light(0, light);
  device.light_enable(0, true);
  device.set_render_state(D3DRS_LIGHTING, 1);
  device.set_render_state(D3DRS_AMBIENT, 0xFF404040u);
  device.set_render_state(D3DRS_ZENABLE, D3DZB_TRUE);
  device.set_render_state(D3DRS_NORMALIZENORMALS, 1);
}

}  // namespace mossvale
