#pragma once
// Two large textured rectangles that lay a soft shaft of light over the
// scene, one above and one below the web plane. They brighten and dim, drift
// sideways along x and sway a little about the y axis on a clock of their own.
// step() works out everything a frame needs; drawing (light_rays_draw.cpp)
// only hands it to the device.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

class Device;
class WorkProbe;
struct Image;
class Texture;

// Position, normal, u, v: vertex format 0x112.
struct RayVertex {
  Vec3 position;
  Vec3 normal;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(RayVertex) == 32, "ray vertices are 32 bytes");

// The rectangle is cut into kRayCells x kRayCells cells for set_picture.
inline constexpr int kRayCells = 16;
// A texel of at most this value adds nothing visible: (7/255)^2 < 0.5/255.
inline constexpr std::uint8_t kDarkTexel = 7;

inline constexpr std::uint32_t kRayFvf = 0x112;
// The clock runs modulo 1000 pi so float time keeps its resolution.
inline constexpr float kRaysClockPeriod = 3141.5928f;

class LightRays {
 public:
  explicit LightRays(std::string texture_name = "rays.jpg");
  ~LightRays();
  LightRays(const LightRays&) = delete;
  LightRays& operator=(const LightRays&) = delete;

  void step(float dt);

  // World matrix of pass k (0: the upper shaft, 1: the lower one).
  Matrix4 pass_world(int k) const;
  // Brightness of pass k: the lower shaft has two thirds of the upper one's.
  float pass_brightness(int k) const { return k == 0 ? brightness : brightness / 1.5f; }

  // Where the ray picture is black the rays add nothing (the blend adds the
  // square of the picture's colour): only the cells of the rectangle whose
  // part of the picture has some light are drawn. Without a picture (empty
  // image) the whole rectangle is one cell.
  void set_picture(const Image& picture);
  // The triangles drawn in each pass (a triangle list in the rectangle's plane).
  const std::vector<RayVertex>& lit_cells() const { return lit_cells_; }

  // Device side (light_rays_draw.cpp). A null texture: the rays are not drawn.
  void create_device_resources(Device& device, std::shared_ptr<Texture> texture);
  void release_device_resources();
  // `probe` (when given) is told after each pass drawn. With `only` 0 or 1,
  // that pass alone.
  void draw(WorkProbe* probe = nullptr, int only = -1);

  // The pass whose rectangle lies between `eye` and `inside` (a point within
  // the scene, such as the web's centre), or -1 when neither does. Seen from
  // the eye, what lies beyond that rectangle takes its light, while the
  // other pass's rectangle lies behind the web and lights only what is
  // further away.
  int pass_between(const Vec3& eye, const Vec3& inside) const;

  std::string texture_name;
  std::array<RayVertex, 6> quad{};
  float height = 150.0f;
  float width = 150.0f;
  float sway = 0.0f;
  float time = 0.0f;
  float offset = 0.0f;
  float brightness = 0.0f;

  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  std::shared_ptr<Texture> texture_;
  Device* device_ = nullptr;
  std::vector<RayVertex> lit_cells_;
};

}  // namespace mossvale
