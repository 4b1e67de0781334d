/*
 * Writes small .X models into the media set as text under assets481/. The forest is one "tree"
 * frame whose named children hold a textured branch tube, untextured ribbons tracing a ring and
 * several paths, and a leaf blade used three times. Each creature is a single textured ellipsoid
 * under a frame named "body", with one animation set per given name. Every such set is the same
 * slow turn about z.
 */
#include <cmath>

#include "tools/gen/media.h"
#include "tools/gen/shapes.h"
#include "tools/gen/xfile.h"

namespace mossvale::gen {

namespace {

// The mesh comes by value, so the caller's mesh stays without this material; the shared leaf blade
// is copied once per textured use.
Mesh textured(Mesh m, const std::string& texture) {
  Material mat;
  mat.texture = texture;
  m.materials.push_back(mat);
  return m;
}

// Three rotation keys about z: 0 at tick 0, 0.1 rad at 2400, back to 0 at 4800. The loop therefore
// ends where it starts, and its length read from the last key is 4800.
AnimationSet spin_set(const std::string& name, const std::string& frame) {
  AnimationSet set{name, {}};
  Animation a{frame, {}, {}, {}};
  a.rotations.push_back({0, quat_axis({0, 0, 1}, 0)});
  a.rotations.push_back({2400, quat_axis({0, 0, 1}, 0.1f)});
  a.rotations.push_back({4800, quat_axis({0, 0, 1}, 0)});
  set.animations.push_back(a);
  return set;
}

// size is the x semi-axis, with y and z at 0.6 and 0.4 of it; size 5 gives 5 x 3 x 2.
void creature(MediaSet& media, const std::string& file, const std::string& texture,
              const std::vector<std::string>& sets, float size) {
  Model m;
  Frame root{"body", Mat4{}, {}, {}};
  root.meshes.push_back(textured(make_ellipsoid({0, 0, 0}, {size, size * 0.6f, size * 0.4f}, 12, 8), texture));
  m.frames.push_back(root);
  for (const std::string& s : sets) m.animation_sets.push_back(spin_set(s, "body"));
  media.add_text("assets481/" + file, write_x_file(m));
}

}  // namespace

void make_forest_model(MediaSet& media) {
  Model m;
  Frame tree{"tree", Mat4{}, {}, {}};
  Frame& branch = tree.add_child("tree_branch01");
  branch.meshes.push_back(textured(make_tube({{{-150, 0, 60}, 8}, {{150, 0, 70}, 6}}, TubeOptions{}), "Tree_big.jpg"));
  Frame& proto = tree.add_child("proto_frame");
  std::vector<Vec3> ring;
  // Eight points on a radius-100 circle in the z = 0 plane, one every 45 degrees.
  for (int i = 0; i < 8; ++i) ring.push_back({100 * std::cos(i * kPi / 4), 100 * std::sin(i * kPi / 4), 0});
  proto.meshes.push_back(make_polyline_ribbon(ring, {0, 0, 1}));
  for (int i = 0; i < 3; ++i) {
    Frame& p = tree.add_child("path0" + std::to_string(i));
    // Each path starts one unit further along x (-100, -99, -98), so the three are not identical.
    p.meshes.push_back(make_polyline_ribbon({{-100.0f + i, 0, 66}, {0, 0, 68}, {100, 0, 70}}, {0, 0, 1}));
  }
  Frame& fly = tree.add_child("fly_path00");
  fly.meshes.push_back(make_polyline_ribbon(bezier({-100, 0, 66}, {0, -40, 120}, {100, 0, 70}, 8), {0, 0, 1}));
  Frame& drops = tree.add_child("drops_path00");
  drops.meshes.push_back(make_polyline_ribbon({{-20, 0, 68}, {0, 0, 60}, {10, 0, 40}}, {0, 0, 1}));
  Frame& leaf_path = tree.add_child("leaf_path");
  leaf_path.meshes.push_back(make_polyline_ribbon({{0, -21, 0}, {-8, 0, 0}, {0, 21, 0}, {8, 0, 0}}, {0, 0, 1}));
  Frame& leaf_tri = tree.add_child("leaf_triangles");
  Mesh blade = make_leaf_blade(42, [](float t) { return 10 * std::sin(kPi * t); }, 6, 0);
  // The shift by -21 in y lines the blade up with leaf_path, whose ends lie at y = -21 and 21.
  blade.transform(translation({0, -21, 0}));
  leaf_tri.meshes.push_back(blade);
  // Leaves00 and Branch00 carry copies of the same blade at their own offsets, each with a
  // different texture.
  Frame& leaves = tree.add_child("Leaves00", translation({60, -5, 50}));
  leaves.meshes.push_back(textured(blade, "Leaves.dds"));
  Frame& twig = tree.add_child("Branch00", translation({-60, -5, 60}));
  twig.meshes.push_back(textured(blade, "Leaves_brunch.dds"));
  m.frames.push_back(tree);
  media.add_text("assets481/forest.X", write_x_file(m));
}

void make_spider_model(MediaSet& media) {
  creature(media, "spider.X", "spider01.jpg", {"move", "on_thread", "wait"}, 5);
}

void make_insect_models(MediaSet& media) {
  creature(media, "ant.X", "ant01.jpg", {"move", "wait"}, 3);
  creature(media, "bug.X", "bug.jpg", {"move", "wait"}, 4);
  creature(media, "ladybird.X", "ladybirdWings01.jpg", {"move", "wait", "to_fly", "fly"}, 3);
}

}  // namespace mossvale::gen
