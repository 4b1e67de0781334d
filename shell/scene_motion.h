#pragma once
// What the scene driver works out each frame, apart from any device: the
// clamped and smoothed time step, and the camera (fixed, or rocking gently
// with the scene time). Also the projection and the light the scene is drawn
// with.
#include <cstdint>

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

// The projection's vertical field of view on a 4:3 screen and on every
// wider one, radians.
inline constexpr float kSceneFieldOfView = 0.7853982f;
// The shape the scene was composed for (width / height), and the widest and
// the tallest shapes its scenery covers.
inline constexpr float kSceneAspect = 1.3333334f;
inline constexpr float kWidestSceneAspect = 32.0f / 9.0f;
inline constexpr float kTallestSceneAspect = 9.0f / 16.0f;

// Width / height of a picture; 4:3 for an empty or unknown size.
float picture_aspect(std::uint32_t width, std::uint32_t height);
// Vertical field of view for a screen of the given aspect: 45 degrees on a
// 4:3 screen and on wider ones up to 32:9 (they see more sideways); on a
// taller screen the larger angle that keeps the 4:3 screen's width in view
// (it sees more above and below), up to 9:16. Past those the view is as wide
// as 32:9's or as high as 9:16's and narrower the other way, so no screen
// sees past the scenery. Nothing is ever stretched.
float scene_field_of_view(float aspect);
// Right-handed perspective for a screen of the given aspect, near plane 20,
// far plane 600. At 4:3 exactly the fixed picture the scene was composed for.
Matrix4 scene_projection(float aspect = kSceneAspect);
// The picture a screen of the given aspect (width / height) shows from the
// fixed camera, widened by the rocking camera's sway: view x projection.
Matrix4 sight_view_projection(float aspect);
// Every picture the saver draws, from the widest screen (32:9) to the
// tallest (9:16), widened by the sway: what lies outside it is out of the
// picture on every screen.
Matrix4 widest_view_projection();
// One white directional light shining along +y with a soft ambient part.
Light scene_light();

}  // namespace mossvale
