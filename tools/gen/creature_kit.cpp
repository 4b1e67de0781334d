/*
 * Builds shared parts for creature models: tapering limb tubes whose v coordinate runs 0..1 along
 * the limb, helpers that squeeze texture coordinates into an atlas rectangle or project them from
 * positions, and a one-material assignment. It also samples looping animation sets from a pose
 * function, makes a default material, and merges a coarse model's meshes into the same-named
 * frames of a full model under far_ names.
 */
#include "tools/gen/creature_kit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/gen/shapes.h"

namespace mossvale::gen {

Mesh limb_mesh(const std::vector<Vec3>& points, float r0, float r1, int sides, int samples) {
  std::vector<Vec3> spine = catmull_rom(points, samples);
  std::vector<SpinePoint> sp;
  for (size_t i = 0; i < spine.size(); ++i) {
    // t runs from 0 at the first spine sample to 1 at the last, so the radius tapers linearly;
    // with three samples, r0 = 2 and r1 = 1, the radii are 2, 1.5 and 1.
    float t = float(i) / float(spine.size() - 1);
    sp.push_back({spine[i], r0 + (r1 - r0) * t});
  }
  TubeOptions o;
  o.sides = sides;
  o.cap_start = true;
  o.cap_end = true;
  o.v_per_unit = 0.1f;
  Mesh m = make_tube(sp, o);
  // v along the limb from 0 to 1.
  float vmax = 0;
  for (const Vec2& uv : m.uvs) vmax = std::max(vmax, uv.y);
  if (vmax > 0)
    for (Vec2& uv : m.uvs) uv.y /= vmax;
  return m;
}

Mesh in_region(Mesh mesh, float u0, float v0, float u1, float v1) {
  for (Vec2& uv : mesh.uvs) {
    // Wraps u into 0..1 by dropping its whole part, so 1.25 becomes 0.25. An exact 1.0 is kept as
    // 1 so that the seam column maps to u1 rather than u0.
    float u = uv.x - std::floor(uv.x == 1.0f ? 0.0f : uv.x);
    uv = {u0 + (u1 - u0) * std::clamp(u, 0.0f, 1.0f), v0 + (v1 - v0) * std::clamp(uv.y, 0.0f, 1.0f)};
  }
  return mesh;
}

Mesh with_material(Mesh mesh, const Material& m) {
  mesh.materials = {m};
  mesh.face_materials.assign(mesh.faces.size(), 0);
  return mesh;
}

void planar_uv(Mesh& mesh, float x0, float x1, float y0, float y1) {
  // Each u is the position's share of x0..x1; with x0 = -10 and x1 = 10, x = 5 gives u = 0.75.
  for (size_t i = 0; i < mesh.positions.size(); ++i)
    mesh.uvs[i] = {(mesh.positions[i].x - x0) / (x1 - x0), (mesh.positions[i].y - y0) / (y1 - y0)};
}

AnimationSet sample_set(const std::string& name, const std::vector<std::string>& joints, int length_ticks, int keys,
                        const PoseFn& pose) {
  AnimationSet set{name, {}};
  for (size_t j = 0; j < joints.size(); ++j) {
    Animation a{joints[j], {}, {}, {}};
    for (int k = 0; k <= keys; ++k) {
      // There are keys + 1 keys, and k % keys gives the last key phase 0, so it repeats the first
      // pose. With keys = 4 and length_ticks = 100, the times are 0, 25, 50, 75, 100 and the
      // phases 0, 0.25, 0.5, 0.75, 0.
      float phase = float(k % keys) / float(keys);
      a.rotations.push_back({length_ticks * k / keys, quat_from_matrix(pose(j, phase))});
    }
    set.animations.push_back(a);
  }
  return set;
}

Material creature_material(const std::string& texture, float specular, float power) {
  Material m;
  m.diffuse = {1, 1, 1, 1};
  m.specular = {specular, specular, specular};
  m.power = power;
  m.texture = texture;
  return m;
}

namespace {

// Copies each coarse mesh under a name numbered from 0 within the frame, then recurses into
// children matched by name. A coarse child with no same-named full child adds nothing.
void add_far_frame(Frame& full, const Frame& coarse) {
  int n = 0;
  for (const Mesh& m : coarse.meshes) {
    Mesh far = m;
    far.name = std::string(kFarMeshPrefix) + coarse.name + "_" + std::to_string(n++);
    full.meshes.push_back(std::move(far));
  }
  for (const Frame& child : coarse.children)
    for (Frame& mine : full.children)
      if (mine.name == child.name) add_far_frame(mine, child);
}

}  // namespace

Model with_far_meshes(Model full, const Model& coarse) {
  // Only top-level frames with equal names are paired; deeper frames are paired inside
  // add_far_frame.
  for (const Frame& frame : coarse.frames)
    for (Frame& mine : full.frames)
      if (mine.name == frame.name) add_far_frame(mine, frame);
  return full;
}

}  // namespace mossvale::gen
