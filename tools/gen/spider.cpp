// "spider.X": an orb weaver facing +y with z up. The body parts are rigid
// frames; the eight legs are one skinned mesh bound to two bones per leg (at
// the hip and at the knee), so that the legs bend smoothly as they walk.
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "tools/gen/creature_kit.h"
#include "tools/gen/creatures.h"
#include "tools/gen/media.h"
#include "tools/gen/shapes.h"
#include "tools/gen/xfile.h"

namespace mossvale::gen {

namespace {

struct SpiderLeg {
  std::string upper, lower;  // bone frame names
  Vec3 hip, knee;            // model space
  Vec3 outward;              // horizontal direction from the hip to the foot
  float side;                // +1 right (+x), -1 left
  int pair;                  // 0 front .. 3 hind
};

struct Spider {
  Model model;
  std::vector<SpiderLeg> legs;
  std::vector<std::string> joints;
};

Spider build() {
  Spider sp;
  Material skin = creature_material("spider01.jpg", 0.35f, 25);
  Frame root{"spider", Mat4{}, {}, {}};

  Mesh cephalothorax = make_ellipsoid({0, 1.4f, 2.1f}, {1.75f, 2.2f, 1.05f}, 16, 10);
  planar_uv(cephalothorax, -1.8f, 1.8f, 3.7f, -0.9f);
  root.meshes.push_back(with_material(in_region(cephalothorax, 0, 0.62f, 0.5f, 1.0f), skin));
  Mesh fangs = limb_mesh({{0.45f, 3.3f, 1.7f}, {0.4f, 3.9f, 1.1f}, {0.2f, 4.0f, 0.7f}}, 0.32f, 0.12f, 6, 6);
  fangs.append(limb_mesh({{-0.45f, 3.3f, 1.7f}, {-0.4f, 3.9f, 1.1f}, {-0.2f, 4.0f, 0.7f}}, 0.32f, 0.12f, 6, 6));
  root.meshes.push_back(with_material(in_region(fangs, 0.5f, 0.62f, 1.0f, 0.7f), skin));
  Material eye;
  eye.diffuse = {0.02f, 0.02f, 0.02f, 1};
  eye.specular = {0.9f, 0.9f, 0.9f};
  eye.power = 60;
  Mesh eyes;
  for (Vec3 e : {Vec3{0.35f, 3.25f, 2.75f}, Vec3{-0.35f, 3.25f, 2.75f}, Vec3{0.8f, 3.0f, 2.6f}, Vec3{-0.8f, 3.0f, 2.6f}})
    eyes.append(make_ellipsoid(e, {0.2f, 0.2f, 0.2f}, 8, 5));
  root.meshes.push_back(with_material(eyes, eye));
  // Pedipalps, short feelers beside the fangs.
  Mesh palps = limb_mesh({{0.8f, 3.0f, 1.6f}, {1.2f, 3.9f, 2.3f}, {1.0f, 4.7f, 1.3f}}, 0.2f, 0.14f, 5, 8);
  palps.append(limb_mesh({{-0.8f, 3.0f, 1.6f}, {-1.2f, 3.9f, 2.3f}, {-1.0f, 4.7f, 1.3f}}, 0.2f, 0.14f, 5, 8));
  root.meshes.push_back(with_material(in_region(palps, 0.5f, 0.7f, 1.0f, 1.0f), skin));

  // The abdomen hangs from a frame of its own so that it can breathe and sway.
  const Vec3 waist{0, -0.6f, 2.3f};
  Mesh abdomen = make_ellipsoid({0, -3.7f, 3.0f}, {2.9f, 3.6f, 2.5f}, 20, 14);
  planar_uv(abdomen, -3.0f, 3.0f, 0.0f, -7.4f);
  abdomen.transform(translation(-waist));
  Frame& abd = root.add_child("abdomen", translation(waist));
  abd.meshes.push_back(with_material(in_region(abdomen, 0, 0, 1, 0.6f), skin));
  sp.joints.push_back("abdomen");

  // Legs: hips round the cephalothorax, knees high, feet far out.
  struct LegShape {
    float hip_y, angle, reach, knee_height;  // angle of the leg from +x towards +y
  };
  const LegShape shapes[4] = {{2.4f, 1.05f, 9.0f, 3.6f}, {1.8f, 0.45f, 8.0f, 3.3f}, {1.1f, -0.3f, 6.8f, 3.0f},
                              {0.5f, -0.9f, 8.6f, 3.4f}};
  Mesh legs_mesh;
  std::vector<SkinWeights> skin_weights;
  for (int p = 0; p < 4; ++p)
    for (float s : {1.0f, -1.0f}) {
      const LegShape& sh = shapes[p];
      Vec3 outward{s * std::cos(sh.angle), std::sin(sh.angle), 0};
      Vec3 hip{s * 1.3f, sh.hip_y, 1.9f};
      hip = hip + outward * 0.3f;
      Vec3 knee = hip + outward * (sh.reach * 0.38f) + Vec3{0, 0, sh.knee_height};
      Vec3 ankle = hip + outward * (sh.reach * 0.8f) + Vec3{0, 0, 0.9f};
      Vec3 foot = hip + outward * sh.reach + Vec3{0, 0, -1.9f};
      char name[32];
      std::snprintf(name, sizeof name, "leg%d_%s", p + 1, s > 0 ? "right" : "left");
      SpiderLeg leg{std::string(name) + "_upper", std::string(name) + "_lower", hip, knee, outward, s, p};

      // The leg's tube; vertices before the knee follow the upper bone, after
      // it the lower one, blended over a short stretch around the knee.
      Mesh tube = limb_mesh({hip, knee, ankle, foot}, 0.36f, 0.1f, 6, 22);
      int base = int(legs_mesh.positions.size());
      legs_mesh.append(in_region(tube, 0.5f, 0.7f, 1.0f, 1.0f));
      SkinWeights upper{leg.upper, {}, {}, translation(-hip)};
      SkinWeights lower{leg.lower, {}, {}, translation(-knee)};
      float knee_along = length(knee - hip);
      for (size_t i = 0; i < tube.positions.size(); ++i) {
        Vec3 rel = tube.positions[i] - hip;
        float along = dot(rel, outward) * 0 + length(Vec3{rel.x, rel.y, 0}) / std::max(1e-3f, length(Vec3{knee.x - hip.x, knee.y - hip.y, 0}));
        float w_lower = std::clamp((along - 0.85f) / 0.3f, 0.0f, 1.0f);
        (void)knee_along;
        int vi = base + int(i);
        if (w_lower < 1) {
          upper.vertices.push_back(vi);
          upper.weights.push_back(1 - w_lower);
        }
        if (w_lower > 0) {
          lower.vertices.push_back(vi);
          lower.weights.push_back(w_lower);
        }
      }
      skin_weights.push_back(upper);
      skin_weights.push_back(lower);
      Frame& up = root.add_child(leg.upper, translation(hip));
      up.add_child(leg.lower, translation(knee - hip));
      sp.legs.push_back(leg);
      sp.joints.push_back(leg.upper);
      sp.joints.push_back(leg.lower);
    }
  legs_mesh = with_material(legs_mesh, skin);
  legs_mesh.skin = skin_weights;
  legs_mesh.max_weights_per_vertex = 2;
  legs_mesh.max_weights_per_face = 2;
  Frame& legs_frame = root.add_child("legs");
  legs_frame.meshes.push_back(legs_mesh);
  sp.model.frames.push_back(std::move(root));
  return sp;
}

// Leg pose at a phase of its own step: the hip swings the leg forward and
// back about the vertical and lifts it; the knee flexes while lifted.
Mat4 leg_rotation(const SpiderLeg& leg, bool lower, float ph, float swing, float lift, float stance_share) {
  Vec3 lift_axis = normalize(cross(leg.outward, {0, 0, 1}));
  float sw, li = 0;
  if (ph < stance_share) {
    sw = swing * (1 - 2 * ph / stance_share);
  } else {
    float u = (ph - stance_share) / (1 - stance_share);
    sw = swing * (-1 + 2 * u);
    li = std::sin(kPi * u);
  }
  // Forward is +y: on the right side (+x) a positive turn about z moves the
  // foot forward, on the left side a negative one.
  if (lower) return rotation_axis(lift_axis, li * lift * 0.8f);
  return rotation_axis(lift_axis, li * lift) * rotation_axis({0, 0, 1}, leg.side * sw);
}

}  // namespace

Model build_spider_model() {
  Spider sp = build();
  auto joint_leg = [&](size_t j, bool& lower) -> const SpiderLeg* {
    if (j == 0) return nullptr;
    lower = (j - 1) % 2 == 1;
    return &sp.legs[(j - 1) / 2];
  };
  // Walking on wood: alternating groups of four (front-right, second-left,
  // third-right, hind-left step together).
  auto move = [&](size_t j, float phase) {
    bool lower = false;
    const SpiderLeg* leg = joint_leg(j, lower);
    if (!leg) return rotation_axis({1, 0, 0}, 0.04f * std::sin(4 * kPi * phase));
    bool group_a = (leg->pair % 2 == 0) == (leg->side > 0);
    float ph = std::fmod(phase + (group_a ? 0.0f : 0.5f), 1.0f);
    return leg_rotation(*leg, lower, ph, 0.28f, 0.35f, 0.5f);
  };
  // On a thread: a wave running from the hind legs forward, long reaches, the
  // feet hooking over the line one after another.
  auto on_thread = [&](size_t j, float phase) {
    bool lower = false;
    const SpiderLeg* leg = joint_leg(j, lower);
    if (!leg) return rotation_axis({1, 0, 0}, 0.06f * std::sin(2 * kPi * phase));
    float offset = (3 - leg->pair) * 0.25f + (leg->side > 0 ? 0.0f : 0.125f);
    float ph = std::fmod(phase + offset, 1.0f);
    return leg_rotation(*leg, lower, ph, 0.36f, 0.5f, 0.7f);
  };
  // Resting: the abdomen breathes, the front legs feel the threads now and then.
  auto wait = [&](size_t j, float phase) {
    bool lower = false;
    const SpiderLeg* leg = joint_leg(j, lower);
    if (!leg) return rotation_axis({1, 0, 0}, 0.05f * std::sin(2 * kPi * phase));
    if (leg->pair == 0) {
      float tap = std::max(0.0f, std::sin(2 * kPi * (phase * 2 + (leg->side > 0 ? 0 : 0.3f))));
      Vec3 lift_axis = normalize(cross(leg->outward, {0, 0, 1}));
      return rotation_axis(lift_axis, (lower ? 0.3f : 0.25f) * tap * tap);
    }
    return Mat4{};
  };
  sp.model.animation_sets = {
      sample_set("move", sp.joints, 3600, 16, move),
      sample_set("on_thread", sp.joints, 4800, 16, on_thread),
      sample_set("wait", sp.joints, 14400, 16, wait),
  };
  return sp.model;
}

void make_spider_model(MediaSet& media) { media.add_text("assets481/spider.X", write_x_file(build_spider_model())); }

}  // namespace mossvale::gen
