#pragma once
// SpringSystem: the mass-and-spring network of the web with its wind and the
// bindings of attached nodes. One step is a force pass followed by an
// integration pass; neither allocates memory.
#include <cstdint>
#include <vector>

#include "cobweb/web_records.h"
#include "device/math/vec3.h"

namespace mossvale {

class SpringSystem {
 public:
  SpringSystem() = default;
  virtual ~SpringSystem() = default;
  SpringSystem(const SpringSystem&) = default;
  SpringSystem& operator=(const SpringSystem&) = default;

  // Advances the network by dt seconds (no clamping here; see Cobweb::step).
  virtual void step(float dt);

  std::int32_t gravity_enabled = 1;
  std::int32_t damping_enabled = 1;
  std::int32_t wind_enabled = 1;
  float wind_time = 0.0f;
  Vec3 wind_force{0.0f, 0.0f, 0.0f};
  Vec3 gravity{0.0f, 0.0f, -0.3f};
  Vec3 drop_pull{0.0f, 0.0f, -25.0f};
  float damping = 0.5f;
  std::vector<WebLink> links;
  std::vector<WebNode> nodes;
  std::vector<WebAttachment> attachments;

  // Forces from the previous step's positions and velocities.
  void force_pass();
  // Wind update, node integration, then the attached nodes moved along their links.
  void integration_pass(float dt);

 private:
  void update_wind(float dt);
  void move_sliding_node(WebAttachment& at, float dt);
};

}  // namespace mossvale
