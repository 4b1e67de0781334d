#pragma once
// The base of everything in the scene drawn from one loaded, animated model:
// the spider and the insect populations. It owns its model and a uniform
// scale (base_matrix) that brings the model to the wanted display radius.
#include <string>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"
#include "models/model.h"
#include "models/model_batch.h"
#include "platform/status.h"

namespace mossvale {

class Device;

// Models whose display radius covers fewer pixels than this on the screen
// are drawn from their coarse twin (kFarMeshPrefix), where the model file
// has one: its facets are then less than a pixel off the full model's
// surface.
inline constexpr float kFarDetailPixels = 40.0f;

// The radius in pixels that a sphere at `centre` (world space) shows on a
// viewport of that height; 0 at or behind the eye.
float on_screen_radius(const Vec3& centre, float radius, const Matrix4& view_projection, const Matrix4& projection,
                       float viewport_height);

class SceneObject {
 public:
  explicit SceneObject(std::string model_file_name);
  virtual ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  virtual Status create_device_resources(Device& device);
  virtual void release_meshes();
  virtual void release_device_resources();
  // Draws the model under the device's current world transform, in one draw
  // per material (models/model_batch.h).
  virtual void draw();
  // Advances the model's animation.
  virtual void step(float dt);

  // display_radius = r; base_matrix = uniform scale r / the model's bounding
  // radius (scale 1 while the model has no size, e.g. nothing is loaded yet).
  void set_display_radius(float r);

  float display_radius = 0.0f;
  Matrix4 base_matrix;  // identity until set_display_radius
  Model model;

 protected:
  // The posed model's faces gathered by look for drawing; kept between
  // frames so that drawing does not allocate.
  ModelBatch batch;
  // Draws the whole model posed by `world` through the batch.
  void draw_posed(Device& device, const Matrix4& world);
};

}  // namespace mossvale
