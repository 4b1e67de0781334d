#pragma once
// A small software renderer for looking at the generated models: perspective
// camera, z-buffer, textures with alpha test, one directional light like the
// saver's, frame animation and skinning as the program plays them.
#include <map>
#include <string>
#include <vector>

#include "tools/gen/image.h"
#include "tools/gen/model.h"

namespace mossvale::gen {

struct PreviewCamera {
  Vec3 eye;
  Vec3 forward;  // unit
  Vec3 up;       // roughly up; made perpendicular
  float fov_y = 0.7853982f;
  float aspect = 4.0f / 3.0f;
};

// The screen shapes (width / height) the forest is made for: composed at 4:3,
// seen from the tallest to the widest.
inline constexpr float kComposedAspect = 4.0f / 3.0f;
inline constexpr float kTallestAspect = 9.0f / 16.0f;
inline constexpr float kWidestAspect = 32.0f / 9.0f;

// The saver's fixed camera (world space) on a screen of the given shape: 45
// degrees high at 4:3 and wider, on a taller screen as wide as at 4:3 and
// higher.
PreviewCamera saver_camera(float aspect = kComposedAspect);

class PreviewTarget {
 public:
  PreviewTarget(int width, int height, const Image* background = nullptr);
  Image image;
  std::vector<float> depth;
  // Draws the model under world (row-vector), posed by animation set `set`
  // (-1: rest pose) at `ticks`.
  void draw(const Model& model, const std::map<std::string, Image>& textures, const PreviewCamera& cam,
            const Mat4& world, int set = -1, float ticks = 0, bool alpha_test = true);
  // Draws a world-space polyline (for paths and the web frame).
  void draw_polyline(const std::vector<Vec3>& points, const PreviewCamera& cam, Rgba colour);
};

// Local matrices of every named frame for an animation set at a time in ticks.
std::map<std::string, Mat4> pose_frames(const Model& model, int set, float ticks);
// Length of an animation set in ticks: the last rotation key over its animations.
int animation_length(const AnimationSet& set);

}  // namespace mossvale::gen
