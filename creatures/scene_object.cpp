/*
 * Forwards a scene object's load, release and animation calls to its one model, and derives two
 * sizes: the uniform scale that brings the model to its display radius, and the pixel radius a
 * sphere shows on screen, used to choose coarse drawing.
 */
#include "creatures/scene_object.h"

#include <cmath>

#include "device/math/matrix_builders.h"

namespace mossvale {

SceneObject::SceneObject(std::string model_file_name) : model(std::move(model_file_name)) {}

SceneObject::~SceneObject() = default;

Status SceneObject::create_device_resources(Device& device) { return model.load(device); }

void SceneObject::release_meshes() { model.release_meshes(); }

void SceneObject::release_device_resources() { model.release_device_resources(); }

void SceneObject::step(float dt) { model.advance(dt); }

float on_screen_radius(const Vec3& centre, float radius, const Matrix4& view_projection, const Matrix4& projection,
                       float viewport_height) {
  const float w = centre.x * view_projection(0, 3) + centre.y * view_projection(1, 3) +
                  centre.z * view_projection(2, 3) + view_projection(3, 3);
  // w is the centre's clip w (the point times the fourth column); zero, negative or NaN means at
  // or behind the eye.
  if (!(w > 0.0f)) return 0.0f;
  // Example: radius 1, projection(1,1) 2, height 600, w 10 gives 1·2·0.5·600/10 = 60 pixels.
  return radius * std::abs(projection(1, 1)) * 0.5f * viewport_height / w;
}

void SceneObject::set_display_radius(float r) {
  display_radius = r;
  const float radius = model.bounding_radius();
  // Example: r 4 against bounding radius 20 gives scale 0.2.
  const float scale = (radius > 0.0f && std::isfinite(radius)) ? r / radius : 1.0f;
  base_matrix = matrix_scaling(scale, scale, scale);
}

}  // namespace mossvale
