#pragma once
// Device side of the dew drops: the drop material, the environment texture
// ("env.jpg") mirrored on the surface through a sphere map, and the drawing of
// the polygonised surface with its states.
#include <vector>

#include "device/device.h"
#include "device/math/matrix4.h"
#include "drops/metaball_surface.h"
#include "platform/log_sink.h"

namespace mossvale {

struct DropDrawResources {
  Device* device = nullptr;
  Material material;
  TexturePtr environment;  // null: drawn untextured
  LogSink* log = nullptr;
  bool missing_logged = false;
};

// The drops' material: lit evenly, with a small sharp highlight.
Material drop_material();

// Texture coordinates (0.5 + 0.5 nx, 0.5 - 0.5 ny) from the camera-space
// normal, as the texture transform of stage 0.
Matrix4 sphere_map_matrix();

// Draws the surface triangles placed by `placing` with the drop material, the
// environment texture (when there is one) and the blending that lets the
// picture behind show through, then restores what it changed.
void draw_drop_surface(Device& device, const Matrix4& placing, const std::vector<SurfaceVertex>& vertices,
                       const DropDrawResources& resources);

}  // namespace mossvale
