// "ant.X", "bug.X" and "ladybird.X": six-legged walkers facing -x with z up.
// Each body part that moves is a frame of its own (legs at the hip, antennae,
// and for the ladybird the wing cases and the wings); the animation sets move
// every such frame so that switching sets never leaves a part stranded.
#include <algorithm>
#include <cmath>

#include "tools/gen/creature_kit.h"
#include "tools/gen/creatures.h"
#include "tools/gen/media.h"
#include "tools/gen/shapes.h"
#include "tools/gen/xfile.h"

namespace mossvale::gen {

namespace {

struct LegSpec {
  Vec3 hip, knee, foot;  // right-hand side (+y); the left side mirrors y
  float r0, r1;
};

struct Insect {
  Model model;
  std::vector<std::string> joints;  // animated frames, in a fixed order
  std::vector<float> side;          // +1 right, -1 left, 0 centre, per joint
  std::vector<int> kind;            // 0 leg, 1 antenna, 2 wing case, 3 wing
  std::vector<int> pair;            // leg pair 0 front .. 2 hind
};

Vec3 mirror(Vec3 p, float s) { return {p.x, p.y * s, p.z}; }

// Mesh resolution: 1 for the full model, 2 for the coarse twin drawn while
// the insect is small on the screen (every count of sides, samples, slices
// and stacks halved, never below what keeps the shape closed).
int seg(int n, int coarse, int least = 3) { return std::max(least, n / coarse); }

void add_joint(Insect& in, Frame& parent, const std::string& name, Vec3 at, Mesh mesh, float side, int kind,
               int pair = 0) {
  mesh.transform(translation(-at));
  Frame& f = parent.add_child(name, translation(at));
  f.meshes.push_back(std::move(mesh));
  in.joints.push_back(name);
  in.side.push_back(side);
  in.kind.push_back(kind);
  in.pair.push_back(pair);
}

void add_legs(Insect& in, Frame& body, const LegSpec (&legs)[3], const Material& m, int coarse) {
  const char* names[3] = {"front", "middle", "hind"};
  for (int p = 0; p < 3; ++p)
    for (float s : {1.0f, -1.0f}) {
      const LegSpec& l = legs[p];
      Vec3 tarsus = mirror(l.foot, s) + Vec3{p == 0 ? -0.6f : (p == 2 ? 0.8f : 0.2f), s * 0.4f, 0};
      Mesh leg = limb_mesh({mirror(l.hip, s), mirror(l.knee, s), mirror(l.foot, s), tarsus}, l.r0, l.r1, seg(6, coarse),
                           seg(14, coarse));
      std::string name = std::string("leg_") + names[p] + (s > 0 ? "_right" : "_left");
      add_joint(in, body, name, mirror(l.hip, s), with_material(leg, m), s, 0, p);
    }
}

void add_antennae(Insect& in, Frame& body, Vec3 base, Vec3 elbow, Vec3 tip, float r, const Material& m,
                  int coarse) {
  for (float s : {1.0f, -1.0f}) {
    Mesh a = limb_mesh({mirror(base, s), mirror(elbow, s), mirror(tip, s)}, r, r * 0.6f, seg(5, coarse),
                       seg(10, coarse));
    add_joint(in, body, s > 0 ? "antenna_right" : "antenna_left", mirror(base, s), with_material(a, m), s, 1);
  }
}

// Pose of a walking joint: tripod gait for legs, a gentle sweep of antennae.
Mat4 walk_pose(const Insect& in, size_t j, float phase, float swing, float lift) {
  float s = in.side[j];
  if (in.kind[j] == 0) {
    // Legs front-right, middle-left and hind-right step together.
    bool group_a = (in.pair[j] % 2 == 0) == (s > 0);
    float ph = std::fmod(phase + (group_a ? 0.0f : 0.5f), 1.0f);
    float sw, li = 0;
    if (ph < 0.5f) {
      sw = swing * (1 - 4 * ph);  // stance: the foot pushes back
    } else {
      float u = (ph - 0.5f) * 2;  // swing: lift and reach forward
      sw = swing * (-1 + 2 * u);
      li = lift * std::sin(kPi * u);
    }
    return rotation_axis({1, 0, 0}, s * li) * rotation_axis({0, 0, 1}, s * sw);
  }
  if (in.kind[j] == 1) return rotation_axis({0, 0, 1}, s * 0.12f * std::sin(2 * kPi * phase + s));
  return Mat4{};
}

// Pose at rest: legs still, antennae feeling about.
Mat4 wait_pose(const Insect& in, size_t j, float phase) {
  float s = in.side[j];
  if (in.kind[j] == 1)
    return rotation_axis({0, 1, 0}, 0.15f * std::sin(2 * kPi * phase * 2 + s)) *
           rotation_axis({0, 0, 1}, s * 0.25f * std::sin(2 * kPi * phase + (s > 0 ? 0 : 1.7f)));
  if (in.kind[j] == 0 && in.pair[j] == 0)
    return rotation_axis({1, 0, 0}, s * 0.06f * std::max(0.0f, std::sin(2 * kPi * phase * 3)));
  return Mat4{};
}

Insect build_ant(int coarse) {
  Insect in;
  Material skin = creature_material("ant01.jpg", 0.45f, 30);
  Frame body{"ant", Mat4{}, {}, {}};
  auto part = [&](Vec3 c, Vec3 r, float u0, float u1) {
    body.meshes.push_back(with_material(in_region(make_ellipsoid(c, r, seg(14, coarse), seg(10, coarse)), u0, 0, u1, 1), skin));
  };
  part({-4.2f, 0, 1.9f}, {1.2f, 1.05f, 0.95f}, 0.0f, 0.25f);   // head
  part({-1.7f, 0, 1.8f}, {1.6f, 0.72f, 0.7f}, 0.25f, 0.5f);    // thorax
  part({0.4f, 0, 1.55f}, {0.45f, 0.35f, 0.45f}, 0.25f, 0.5f);  // waist node
  part({2.9f, 0, 2.0f}, {2.2f, 1.6f, 1.45f}, 0.5f, 1.0f);      // gaster
  const int jaw_sides = seg(4, coarse), jaw_samples = seg(6, coarse);
  Mesh jaws = limb_mesh({{-5.2f, 0.45f, 1.5f}, {-5.9f, 0.2f, 1.3f}, {-6.0f, -0.2f, 1.25f}}, 0.18f, 0.08f, jaw_sides,
                        jaw_samples);
  jaws.append(limb_mesh({{-5.2f, -0.45f, 1.5f}, {-5.9f, -0.2f, 1.3f}, {-6.0f, 0.2f, 1.25f}}, 0.18f, 0.08f, jaw_sides,
                        jaw_samples));
  body.meshes.push_back(with_material(in_region(jaws, 0, 0, 0.25f, 1), skin));
  const LegSpec legs[3] = {{{-2.5f, 0.5f, 1.4f}, {-3.6f, 2.6f, 2.6f}, {-4.6f, 4.2f, 0.0f}, 0.22f, 0.1f},
                           {{-1.7f, 0.55f, 1.3f}, {-1.4f, 3.0f, 2.5f}, {-0.6f, 4.6f, 0.0f}, 0.22f, 0.1f},
                           {{-0.9f, 0.5f, 1.3f}, {0.6f, 3.0f, 2.6f}, {2.6f, 4.5f, 0.0f}, 0.22f, 0.1f}};
  add_legs(in, body, legs, with_material(Mesh{}, skin).materials[0], coarse);
  add_antennae(in, body, {-4.9f, 0.45f, 2.5f}, {-5.3f, 1.1f, 4.0f}, {-7.0f, 1.9f, 3.0f}, 0.12f, skin, coarse);
  in.model.frames.push_back(std::move(body));
  in.model.animation_sets = {
      sample_set("move", in.joints, 1700, 12, [&](size_t j, float p) { return walk_pose(in, j, p, 0.38f, 0.35f); }),
      sample_set("wait", in.joints, 9600, 12, [&](size_t j, float p) { return wait_pose(in, j, p); }),
  };
  return in;
}

Insect build_bug(int coarse) {
  Insect in;
  Material skin = creature_material("bug.jpg", 0.3f, 20);
  Frame body{"bug", Mat4{}, {}, {}};
  // A shield bug: a flat shield-shaped back over a rounder belly.
  Mesh back = make_ellipsoid({0.3f, 0, 2.0f}, {4.6f, 3.3f, 1.3f}, seg(20, coarse), seg(12, coarse));
  for (Vec3& p : back.positions) {
    // Widest at the shoulders, pointed at the tail.
    float t = (p.x + 4.3f) / 9.2f;
    p.y *= 1.05f - 0.35f * std::max(0.0f, t - 0.3f);
  }
  compute_normals(back);
  planar_uv(back, -4.4f, 5.0f, -3.4f, 3.4f);
  body.meshes.push_back(with_material(in_region(back, 0, 0, 1, 0.75f), skin));
  body.meshes.push_back(with_material(in_region(make_ellipsoid({0.4f, 0, 1.5f}, {4.0f, 2.8f, 0.9f}, seg(14, coarse), seg(8, coarse)), 0, 0.75f, 0.5f, 1), skin));
  body.meshes.push_back(with_material(in_region(make_ellipsoid({-4.9f, 0, 1.9f}, {1.1f, 0.9f, 0.6f}, seg(12, coarse), seg(8, coarse)), 0.5f, 0.75f, 1, 1), skin));
  const LegSpec legs[3] = {{{-2.6f, 1.0f, 1.2f}, {-3.6f, 3.2f, 2.0f}, {-4.6f, 4.6f, 0.0f}, 0.25f, 0.12f},
                           {{-1.0f, 1.2f, 1.1f}, {-0.6f, 3.8f, 2.0f}, {0.0f, 5.2f, 0.0f}, 0.25f, 0.12f},
                           {{0.6f, 1.1f, 1.1f}, {2.4f, 3.8f, 2.1f}, {3.8f, 5.0f, 0.0f}, 0.25f, 0.12f}};
  Material legs_material = skin;
  add_legs(in, body, legs, legs_material, coarse);
  add_antennae(in, body, {-5.6f, 0.4f, 2.1f}, {-6.8f, 1.2f, 2.9f}, {-8.2f, 2.4f, 2.4f}, 0.12f, skin, coarse);
  // Legs and antennae take the dark band of the picture.
  for (Frame& f : body.children)
    for (Mesh& m : f.meshes) m = in_region(m, 0.5f, 0.78f, 1.0f, 0.98f);
  in.model.frames.push_back(std::move(body));
  in.model.animation_sets = {
      sample_set("move", in.joints, 2400, 12, [&](size_t j, float p) { return walk_pose(in, j, p, 0.32f, 0.3f); }),
      sample_set("wait", in.joints, 12000, 12, [&](size_t j, float p) { return wait_pose(in, j, p); }),
  };
  return in;
}

Insect build_ladybird(int coarse) {
  Insect in;
  Material shell = creature_material("ladybirdWings01.jpg", 0.8f, 40);
  Material black;
  black.diffuse = {0.06f, 0.05f, 0.05f, 1};
  black.specular = {0.4f, 0.4f, 0.4f};
  black.power = 30;
  Material membrane;
  membrane.diffuse = {0.45f, 0.4f, 0.36f, 1};
  membrane.specular = {0.3f, 0.3f, 0.3f};
  membrane.power = 20;

  Frame body{"ladybird", Mat4{}, {}, {}};
  body.meshes.push_back(with_material(make_ellipsoid({0.2f, 0, 1.5f}, {3.6f, 3.0f, 1.2f}, seg(16, coarse), seg(8, coarse)), black));  // belly
  // Pronotum: black with two pale patches (painted in the picture's corner).
  Mesh pronotum = make_ellipsoid({-3.2f, 0, 2.0f}, {1.3f, 2.2f, 1.0f}, seg(14, coarse), seg(8, coarse));
  planar_uv(pronotum, -4.5f, -1.9f, -2.2f, 2.2f);
  body.meshes.push_back(with_material(in_region(pronotum, 0.75f, 0.75f, 1.0f, 1.0f), shell));
  body.meshes.push_back(with_material(make_ellipsoid({-4.5f, 0, 1.6f}, {0.8f, 1.2f, 0.7f}, seg(12, coarse), seg(8, coarse)), black));  // head

  // Wing cases: each one half of the dome, hinged at the front of the seam.
  const Vec3 hinge{-2.2f, 0, 3.2f};
  for (float s : {1.0f, -1.0f}) {
    Mesh shell_half;
    const int nu = seg(16, coarse), nv = seg(10, coarse);
    for (int i = 0; i <= nu; ++i)
      for (int k = 0; k <= nv; ++k) {
        float phi = 0.12f + (kPi - 0.2f) * i / nu;             // front to back
        float psi = kPi / 2 - (kPi / 2 + 0.25f) * k / nv;       // seam to below the rim
        Vec3 unit{-std::cos(phi), std::sin(phi) * std::cos(psi), std::sin(phi) * std::sin(psi)};
        Vec3 p{0.6f + 3.9f * unit.x, s * 3.25f * unit.y, 1.4f + 2.3f * std::max(unit.z, -0.25f)};
        shell_half.add_vertex(p, normalize({unit.x / 3.9f, s * unit.y / 3.25f, unit.z / 2.3f}),
                              {float(i) / nu, float(k) / nv});
      }
    for (int i = 0; i < nu; ++i)
      for (int k = 0; k < nv; ++k) {
        int a = i * (nv + 1) + k, b = a + 1, c = a + nv + 1, d = c + 1;
        if (s > 0) {
          shell_half.faces.push_back({a, c, b});
          shell_half.faces.push_back({b, c, d});
        } else {
          shell_half.faces.push_back({a, b, c});
          shell_half.faces.push_back({b, d, c});
        }
      }
    // Spots are painted for u along the body and v from the seam outwards.
    add_joint(in, body, s > 0 ? "wing_case_right" : "wing_case_left", mirror(hinge, s),
              with_material(in_region(shell_half, 0, 0, 1, 0.72f), shell), s, 2);
  }
  // Hind wings folded under the cases, pointing back.
  for (float s : {1.0f, -1.0f}) {
    Mesh wing;
    const int n = seg(12, coarse);
    int centre = wing.add_vertex({0, 0, 0}, {0, 0, 1}, {});
    for (int i = 0; i <= n; ++i) {
      float a = kPi * i / n;
      wing.add_vertex({5.2f * std::sin(a) * 1.0f, s * 1.4f * (1 - std::cos(a)) * 0.5f, 0.05f * std::sin(a)},
                      {0, 0, 1}, {});
    }
    for (int i = 1; i <= n; ++i) wing.faces.push_back(s > 0 ? std::array<int, 3>{centre, i + 1, i} : std::array<int, 3>{centre, i, i + 1});
    wing.transform(translation({-1.8f, s * 0.5f, 2.9f}));
    add_joint(in, body, s > 0 ? "wing_right" : "wing_left", {-1.8f, s * 0.5f, 2.9f}, with_material(wing, membrane),
              s, 3);
  }
  const LegSpec legs[3] = {{{-2.6f, 0.8f, 1.0f}, {-3.3f, 2.6f, 1.6f}, {-4.0f, 3.6f, 0.0f}, 0.2f, 0.1f},
                           {{-1.0f, 1.0f, 0.9f}, {-0.8f, 3.2f, 1.6f}, {-0.4f, 4.1f, 0.0f}, 0.2f, 0.1f},
                           {{0.6f, 0.9f, 0.9f}, {1.9f, 3.1f, 1.7f}, {2.8f, 3.9f, 0.0f}, 0.2f, 0.1f}};
  add_legs(in, body, legs, black, coarse);
  add_antennae(in, body, {-5.0f, 0.5f, 1.9f}, {-5.7f, 0.9f, 2.4f}, {-6.3f, 1.3f, 2.3f}, 0.08f, black, coarse);
  in.model.frames.push_back(std::move(body));

  // Wing cases open up and out, lifting their back ends; wings spread sideways.
  auto open_pose = [&](size_t j, float open, float flap) {
    float s = in.side[j];
    if (in.kind[j] == 2)
      return rotation_axis({1, 0, 0}, s * 1.15f * open) * rotation_axis({0, 1, 0}, -0.35f * open);
    if (in.kind[j] == 3)
      return rotation_axis({0, 0, 1}, s * 1.45f * open) * rotation_axis({0, 1, 0}, -0.2f * open) *
             rotation_axis({1, 0, 0}, s * flap);
    if (in.kind[j] == 0)  // legs drawn in while flying
      return rotation_axis({1, 0, 0}, s * 0.5f * open) * rotation_axis({0, 0, 1}, s * 0.1f * open);
    return rotation_axis({0, 0, 1}, s * 0.2f * open);
  };
  in.model.animation_sets = {
      sample_set("move", in.joints, 2000, 12, [&](size_t j, float p) { return walk_pose(in, j, p, 0.34f, 0.32f); }),
      sample_set("wait", in.joints, 9600, 12, [&](size_t j, float p) { return wait_pose(in, j, p); }),
      // Played once: the phase runs 0..1 over the keys; the last key is fully open.
      [&] {
        AnimationSet set = sample_set("to_fly", in.joints, 4800, 12, [&](size_t j, float p) {
          float open = 0.5f - 0.5f * std::cos(kPi * std::min(1.0f, p * 1.25f));
          return open_pose(j, open, 0);
        });
        for (size_t j = 0; j < in.joints.size(); ++j)
          set.animations[j].rotations.back().value = quat_from_matrix(open_pose(j, 1, 0));
        return set;
      }(),
      // Six wing beats per loop.
      sample_set("fly", in.joints, 4800, 48, [&](size_t j, float p) {
        return open_pose(j, 1, 0.9f * std::sin(2 * kPi * 6 * p));
      }),
  };
  return in;
}

}  // namespace

Model build_ant_model() { return build_ant(1).model; }
Model build_bug_model() { return build_bug(1).model; }
Model build_ladybird_model() { return build_ladybird(1).model; }

void make_insect_models(MediaSet& media) {
  // Each file carries its model's coarse twin for drawing at a distance.
  media.add_text("assets481/ant.X", write_x_file(with_far_meshes(build_ant_model(), build_ant(2).model)));
  media.add_text("assets481/bug.X", write_x_file(with_far_meshes(build_bug_model(), build_bug(2).model)));
  media.add_text("assets481/ladybird.X",
                 write_x_file(with_far_meshes(build_ladybird_model(), build_ladybird(2).model)));
}

}  // namespace mossvale::gen
