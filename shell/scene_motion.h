#pragma once
// What the scene driver works out each frame, apart from any device: the
// clamped and smoothed time step, and the camera (fixed, or rocking gently
// with the scene time). Also the projection and the light the scene is drawn
// with.
#include "device/d3d_types.h"
#include "device/math/matrix4.h"
#include "device/math/vec3.h"

namespace mossvale {

inline constexpr float kMaxFrameStep = 0.08f;

// Raw frame time to 0 ... 0.08 s (negative and not-a-number give 0).
float clamp_frame_time(double raw_seconds);

// The two previous smoothed steps, newer first.
struct StepHistory {
  float h1 = 0.0f;
  float h2 = 0.0f;
};

// s = ((h2 + h1) / 2 + dt) / 2; the history moves on by one. dt must already be clamped.
float smooth_step(StepHistory& history, float dt);

struct CameraPose {
  Vec3 eye;
  Vec3 look_at;
  Vec3 up;
};

// The fixed eye and the look direction tilted down a little.
inline constexpr Vec3 kSceneEye{-10.0f, -138.308f, -14.0f};

// Sway angles of the rocking camera at scene time t: about the y axis
// (around (0, 0, 200)) and about the x axis (around (0, 0, 120)).
struct RockingAngles {
  float about_y = 0.0f;
  float about_x = 0.0f;
};
RockingAngles rocking_angles(float scene_time);

CameraPose scene_camera(float scene_time, bool rocking);

// Right-handed perspective, 45 degrees high, 4:3 whatever the screen, 20 ... 600.
Matrix4 scene_projection();
// The projection's vertical field of view, radians.
inline constexpr float kSceneFieldOfView = 0.7853982f;
// The widest picture the saver draws (a 32:9 screen), as seen from the fixed
// camera, widened by the rocking camera's sway: view x projection. What
// lies outside it is out of the picture on every screen. With another
// aspect (width / height): the picture on such a screen.
inline constexpr float kWidestSceneAspect = 32.0f / 9.0f;
Matrix4 widest_view_projection(float aspect = kWidestSceneAspect);
// One white directional light shining along +y with a soft ambient part.
Light scene_light();

}  // namespace mossvale
