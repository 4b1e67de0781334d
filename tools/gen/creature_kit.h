#pragma once
// Shared pieces of the creature models: limbs along joint chains, texture
// atlas regions, and animation sets sampled from a pose function so that
// every set moves every joint and loops without a jump.
#include <functional>
#include <string>
#include <vector>

#include "tools/gen/model.h"

namespace mossvale::gen {

// A tapering tube through the given points (model space).
Mesh limb_mesh(const std::vector<Vec3>& points, float r0, float r1, int sides, int samples);

// Maps a mesh's texture coordinates (0..1) into the rectangle u0..u1, v0..v1.
Mesh in_region(Mesh mesh, float u0, float v0, float u1, float v1);

// Gives every face of the mesh the single material m.
Mesh with_material(Mesh mesh, const Material& m);

// Texture coordinates by projection from above: u along x over [x0, x1],
// v across over [y0, y1].
void planar_uv(Mesh& mesh, float x0, float x1, float y0, float y1);

// Rotation of one joint at a phase 0..1 of the loop (row-vector matrix).
using PoseFn = std::function<Mat4(size_t joint, float phase)>;

// An animation set of `keys` evenly spaced rotation keys over `length_ticks`;
// the last key repeats the first, so the loop is seamless.
AnimationSet sample_set(const std::string& name, const std::vector<std::string>& joints, int length_ticks, int keys,
                        const PoseFn& pose);

// Name prefix of the meshes a model file carries for drawing the model small
// on the screen; the program draws them instead of the others then.
inline constexpr const char* kFarMeshPrefix = "far_";

// The full model with the coarse model's meshes added to its frames of the
// same names, each named kFarMeshPrefix + frame name + number. The coarse
// model is the same builder's output at a lower resolution: the same frames,
// in the same tree.
Model with_far_meshes(Model full, const Model& coarse);

// Standard creature material.
Material creature_material(const std::string& texture, float specular, float power);

}  // namespace mossvale::gen
